#pragma once
// A pattern compiled by PCRE2 in the dialect the program's patterns are written for, and the
// loop that walks its matches over a text. Used by RegexMatcher only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pricewren {

// Offset of a capture group that took no part in a match.
inline constexpr std::size_t kUnsetOffset = ~std::size_t{0};

// Start and end offsets of the whole match (pair 0) and of every capture group (pairs 1..n).
struct MatchOffsets {
    const std::size_t* pairs;
    int pairCount;

    std::size_t start(int pair) const { return pairs[2 * pair]; }
    std::size_t end(int pair) const { return pairs[2 * pair + 1]; }
    bool isSet(int pair) const {
        return pair >= 0 && pair < pairCount && pairs[2 * pair] != kUnsetOffset &&
               pairs[2 * pair + 1] >= pairs[2 * pair];
    }
};

class CompiledPattern {
public:
    // Null when the pattern compiles in neither UTF-8 nor byte mode.
    static std::shared_ptr<const CompiledPattern> make(std::string_view pattern, bool ignoreCase,
                                                       bool multiline);
    ~CompiledPattern();
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    const std::string& pattern() const { return pattern_; }
    int groupCount() const { return groupCount_; }

    // Calls onMatch for every match from left to right (only the first when global is off).
    // A match that is empty moves the search on by one character. When the work limit is
    // reached or anything else goes wrong, the walk simply stops: the matches found so far
    // stand. Valid UTF-8 texts are matched by character, any other text byte by byte.
    void forEachMatch(std::string_view text, bool global,
                      const std::function<void(const MatchOffsets&)>& onMatch) const;

private:
    struct Code;
    CompiledPattern() = default;

    std::string pattern_;
    int groupCount_ = 0;
    std::unique_ptr<Code> utf8_;
    std::unique_ptr<Code> bytes_;
};

} // namespace pricewren
