#pragma once
// Interned node names: every distinct key text is kept once and known by a small id, so that
// nodes hold 4 bytes for their name and the path index compares ids.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren::json {

class NameTable {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    NameTable(); // id 0 is the empty name
    std::uint32_t intern(std::string_view text);
    // The id of a text interned before, `none` otherwise.
    std::uint32_t find(std::string_view text) const;
    std::string_view text(std::uint32_t id) const {
        return std::string_view(chars_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    std::size_t memoryBytes() const;

private:
    std::size_t slotOf(std::string_view text) const;
    void grow();

    std::string chars_;                // all names, back to back
    std::vector<std::size_t> starts_;  // id -> start in chars_; one more entry closes the last
    std::vector<std::uint32_t> slots_; // id + 1, 0 for an empty slot
};

} // namespace pricewren::json
