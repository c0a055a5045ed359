/*
 * Packs texts end to end in one LargeText, keeping in ends_ the offset where each one ends. The
 * block is reserved once, on first use, and a text that does not fit stays an empty entry so
 * indices still line up.
 */
#include "support/core/packed_texts.h"

#include <algorithm>
#include <cstring>

namespace pricewren {

void PackedTexts::reserve(std::size_t texts, std::size_t bytes) {
    if (!reserved_) {
        bytes_.reserve(kMaxBytes, bytes);
        reserved_ = true;
    }
    ends_.reserve(texts);
}

void PackedTexts::push_back(std::string_view text) {
    if (!reserved_) {
        reserve(0, 0);
    }
    std::size_t copied = 0;
    while (copied < text.size()) {
        const std::span<char> room = bytes_.room();
        if (room.empty()) {
            break; // past the bound: what was copied is taken back, the text stays empty
        }
        const std::size_t n = std::min(room.size(), text.size() - copied);
        std::memcpy(room.data(), text.data() + copied, n);
        bytes_.grow(n);
        copied += n;
    }
    if (copied < text.size()) {
        bytes_.truncate(bytes_.size() - copied);
    }
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

std::string_view PackedTexts::operator[](std::size_t index) const {
    if (index >= ends_.size()) {
        return {};
    }
    // Ends 2, 2, 5 give index 2 the range 2 to 5; index 0 starts at 0.
    const std::size_t begin = index == 0 ? 0 : std::size_t{ends_[index - 1]};
    return bytes_.view().substr(begin, ends_[index] - begin);
}

} // namespace pricewren
