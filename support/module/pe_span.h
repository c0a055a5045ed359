#pragma once
// Bounded little-endian access to a byte block: the source image or a mapped module. Every read
// and write names an offset (an image-relative address) and a width and fails, instead of
// touching memory, when the bytes do not all lie inside the block. Offsets are 64-bit so that
// adding a 32-bit address and a 32-bit size can never wrap.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace pricewren {

template <typename Byte> class BasicPeSpan {
public:
    BasicPeSpan(Byte* data, std::uint64_t size) : data_(data), size_(data ? size : 0) {}

    // A mutable span reads like a constant one.
    operator BasicPeSpan<const Byte>() const requires(!std::is_const_v<Byte>) {
        return BasicPeSpan<const Byte>(data_, size_);
    }

    Byte* data() const { return data_; }
    std::uint64_t size() const { return size_; }

    bool contains(std::uint64_t offset, std::uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }

    std::optional<std::uint16_t> u16(std::uint64_t offset) const {
        if (!contains(offset, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(byteAt(offset) | byteAt(offset + 1) << 8);
    }

    std::optional<std::uint32_t> u32(std::uint64_t offset) const {
        if (!contains(offset, 4))
            return std::nullopt;
        return byteAt(offset) | byteAt(offset + 1) << 8 | byteAt(offset + 2) << 16 |
               byteAt(offset + 3) << 24;
    }

    // A zero-terminated name that starts at `offset` and whose terminator lies in the block.
    std::optional<std::string_view> zeroTerminated(std::uint64_t offset) const {
        if (offset >= size_)
            return std::nullopt;
        const void* start = data_ + offset;
        const void* end = std::memchr(start, 0, static_cast<std::size_t>(size_ - offset));
        if (!end)
            return std::nullopt;
        return std::string_view(static_cast<const char*>(start),
                                static_cast<std::size_t>(static_cast<const Byte*>(end) -
                                                         static_cast<const Byte*>(start)));
    }

    bool putU32(std::uint64_t offset, std::uint32_t value) const requires(!std::is_const_v<Byte>) {
        if (!contains(offset, 4))
            return false;
        for (int i = 0; i < 4; ++i)
            data_[offset + i] = static_cast<Byte>((value >> (8 * i)) & 0xFFu);
        return true;
    }

private:
    std::uint32_t byteAt(std::uint64_t offset) const {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(data_[offset]));
    }

    Byte* data_;
    std::uint64_t size_;
};

using PeSpan = BasicPeSpan<const std::byte>;
using PeMutableSpan = BasicPeSpan<std::byte>;

} // namespace pricewren
