#pragma once
// LargeText: a text of up to tens of megabytes (a catalog) that is written once at its end as it
// grows and then read whole.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pricewren {

// Where the system allows, the text lives in address space reserved for its largest size
// beforehand and backed by large pages (past its first 2 MiB, unless it is expected to be
// large): it never moves while it grows, and its memory costs one fault per 2 MiB instead of one
// per 4 KiB (in a virtual machine, faulting a catalog's text in 4 KiB pages cost several times
// the inflating). Elsewhere it is an ordinary string that doubles.
class LargeText {
public:
    LargeText() = default;
    // Takes over a text read whole (a file, a test's fixture).
    LargeText(std::string text) : owned_(std::move(text)), size_(owned_.size()) {}
    LargeText& operator=(std::string text);
    LargeText(LargeText&& other) noexcept;
    LargeText& operator=(LargeText&& other) noexcept;
    LargeText(const LargeText&) = delete;
    LargeText& operator=(const LargeText&) = delete;
    ~LargeText();

    std::string_view view() const;
    operator std::string_view() const { return view(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Empties the text and prepares it to grow up to maxBytes; expectedBytes, when known, is
    // about the size it will reach.
    void reserve(std::size_t maxBytes, std::size_t expectedBytes = 0);
    // Writable space just past the text, empty once the text has maxBytes; write into it, then
    // call grow with the number of bytes written. Asking again may give a larger space.
    std::span<char> room();
    void grow(std::size_t written);
    // Keeps the first `size` bytes (no more than there are).
    void truncate(std::size_t size);

    // Empties the text and gives its memory back.
    void clear();
    // The text as a string (moved out when it already is one); leaves this text empty.
    std::string release();

private:
    bool mapTo(std::size_t maxBytes, std::size_t expectedBytes);
    void unmap();

    char* mapped_ = nullptr; // the reserved address space, when there is one
    std::size_t mappedBytes_ = 0;
    std::string owned_; // the text otherwise; only its first size_ bytes count
    std::size_t size_ = 0;
    std::size_t maxBytes_ = 0;
};

} // namespace pricewren
