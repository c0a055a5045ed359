#pragma once
// Answers "does this text occur anywhere in that text?" for many needles against one haystack
// in O(needle length × log haystack length) each, with the exact answers of a plain substring
// search. The catalog listing asks it once per listed offer against the paths of every offer
// on sale, which a plain search would scan in full each time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

class SubstringIndex {
public:
    SubstringIndex() = default;
    explicit SubstringIndex(std::string haystack);

    // True when needle occurs in the haystack; the empty needle occurs in every text.
    bool contains(std::string_view needle) const;

private:
    std::string haystack_;
    std::vector<std::uint32_t> suffixes_; // suffix start positions in lexicographic order
};

} // namespace pricewren
