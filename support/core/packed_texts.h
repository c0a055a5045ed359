#pragma once
// PackedTexts: many short texts packed one after another in one block of memory and read back
// by index. Copying a long list's cells this way costs one copy of their bytes; a string per
// cell cost an allocation each and, worse, fresh memory page by page.

#include "support/core/large_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pricewren {

class PackedTexts {
public:
    // The most bytes all texts together may take; a text past it is stored empty.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;

    // Prepares room for about `texts` texts of `bytes` bytes in all (a guess is fine).
    void reserve(std::size_t texts, std::size_t bytes);
    void push_back(std::string_view text);

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t index) const;

private:
    LargeText bytes_;
    std::vector<std::uint32_t> ends_; // where each text ends in bytes_ (which is below 4 GiB)
    bool reserved_ = false;
};

} // namespace pricewren
