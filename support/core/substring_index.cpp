#include "support/core/substring_index.h"

#include <algorithm>
#include <numeric>

namespace pricewren {

SubstringIndex::SubstringIndex(std::string haystack) : haystack_(std::move(haystack)) {
    suffixes_.resize(haystack_.size());
    std::iota(suffixes_.begin(), suffixes_.end(), 0u);
    const std::string_view text = haystack_;
    // std::string_view compares as unsigned bytes, as the search must.
    std::sort(suffixes_.begin(), suffixes_.end(),
              [text](std::uint32_t a, std::uint32_t b) { return text.substr(a) < text.substr(b); });
}

bool SubstringIndex::contains(std::string_view needle) const {
    if (needle.empty()) {
        return true;
    }
    const std::string_view text = haystack_;
    // The first suffix not below the needle starts with it exactly when the needle occurs.
    const auto first =
        std::partition_point(suffixes_.begin(), suffixes_.end(), [&](std::uint32_t start) {
            return text.substr(start, needle.size()) < needle;
        });
    return first != suffixes_.end() && text.substr(*first, needle.size()) == needle;
}

} // namespace pricewren
