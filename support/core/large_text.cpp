#include "support/core/large_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pricewren {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Larger bounds than this are not reserved as address space (they stand for "no bound").
constexpr std::size_t kMaxReservedBytes = std::size_t{1} << 40;

// An ordinary string starts with this much room and doubles from there.
constexpr std::size_t kFirstRoom = 32 * 1024;

std::size_t roundUp(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

} // namespace

LargeText& LargeText::operator=(std::string text) {
    clear();
    owned_ = std::move(text);
    size_ = owned_.size();
    return *this;
}

LargeText::LargeText(LargeText&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)), owned_(std::move(other.owned_)),
      size_(std::exchange(other.size_, 0)), maxBytes_(std::exchange(other.maxBytes_, 0)) {
    other.owned_.clear();
}

LargeText& LargeText::operator=(LargeText&& other) noexcept {
    if (this != &other) {
        clear();
        mapped_ = std::exchange(other.mapped_, nullptr);
        mappedBytes_ = std::exchange(other.mappedBytes_, 0);
        owned_ = std::move(other.owned_);
        other.owned_.clear();
        size_ = std::exchange(other.size_, 0);
        maxBytes_ = std::exchange(other.maxBytes_, 0);
    }
    return *this;
}

LargeText::~LargeText() {
    unmap();
}

std::string_view LargeText::view() const {
    return {mapped_ != nullptr ? mapped_ : owned_.data(), size_};
}

void LargeText::reserve(std::size_t maxBytes, std::size_t expectedBytes) {
    clear();
    maxBytes_ = maxBytes;
    mapTo(maxBytes, expectedBytes);
}

std::span<char> LargeText::room() {
    if (mapped_ != nullptr) {
        return {mapped_ + size_, std::min(mappedBytes_, maxBytes_) - size_};
    }
    if (size_ == owned_.size() && size_ < maxBytes_) {
        owned_.resize(std::min(std::max(owned_.size() * 2, kFirstRoom), maxBytes_));
    }
    return {owned_.data() + size_, owned_.size() - size_};
}

void LargeText::grow(std::size_t written) {
    size_ += written;
}

void LargeText::truncate(std::size_t size) {
    size_ = std::min(size, size_);
}

void LargeText::clear() {
    unmap();
    std::string().swap(owned_);
    size_ = 0;
    maxBytes_ = 0;
}

std::string LargeText::release() {
    std::string out;
    if (mapped_ != nullptr) {
        out.assign(view());
    } else {
        owned_.resize(size_);
        out = std::move(owned_);
    }
    clear();
    return out;
}

bool LargeText::mapTo([[maybe_unused]] std::size_t maxBytes,
                      [[maybe_unused]] std::size_t expectedBytes) {
#if defined(__linux__) && defined(MAP_NORESERVE)
    if (maxBytes == 0 || maxBytes > kMaxReservedBytes) {
        return false;
    }
    // Address space only: a page takes memory when it is first written. One large page more
    // than needed lets the text start on a large-page boundary; the slack is given back.
    const std::size_t wanted = roundUp(maxBytes, kLargePage);
    const std::size_t reserved = wanted + kLargePage;
    void* area = mmap(nullptr, reserved, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) {
        return false; // the ordinary string will do
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = roundUp(begin, kLargePage);
    if (aligned > begin) {
        munmap(area, aligned - begin);
    }
    const std::uintptr_t end = begin + reserved;
    if (end > aligned + wanted) {
        munmap(reinterpret_cast<void*>(aligned + wanted), end - (aligned + wanted));
    }
    mapped_ = reinterpret_cast<char*>(aligned);
    mappedBytes_ = wanted;
#if defined(MADV_HUGEPAGE)
    // A text not expected to reach a few hundred kilobytes keeps its first 2 MiB in small
    // pages: a large page would cost 2 MiB of memory and their clearing for a text of a few
    // bytes. Declined advice (no large pages on this system) changes nothing.
    const std::size_t smallPart = expectedBytes >= kLargePage / 8 ? 0 : kLargePage;
    if (wanted > smallPart) {
        (void)madvise(mapped_ + smallPart, wanted - smallPart, MADV_HUGEPAGE);
    }
#endif
    return true;
#else
    return false;
#endif
}

void LargeText::unmap() {
#if defined(__linux__) && defined(MAP_NORESERVE)
    if (mapped_ != nullptr) {
        munmap(mapped_, mappedBytes_);
    }
#endif
    mapped_ = nullptr;
    mappedBytes_ = 0;
}

} // namespace pricewren
