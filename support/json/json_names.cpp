#include "support/json/json_names.h"

namespace pricewren::json {

namespace {

std::uint64_t hashText(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325ULL; // FNV-1a
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
    return hash ^ (hash >> 29);
}

} // namespace

NameTable::NameTable() : starts_{0, 0}, slots_(64, 0) {
    slots_[slotOf({})] = 1;
}

std::size_t NameTable::slotOf(std::string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(hashText(text)) & mask;
    while (slots_[at] != 0 && this->text(slots_[at] - 1) != text) {
        at = (at + 1) & mask;
    }
    return at;
}

std::uint32_t NameTable::find(std::string_view text) const {
    const std::uint32_t slot = slots_[slotOf(text)];
    return slot == 0 ? none : slot - 1;
}

std::uint32_t NameTable::intern(std::string_view text) {
    std::size_t at = slotOf(text);
    if (slots_[at] != 0) {
        return slots_[at] - 1;
    }
    const auto id = static_cast<std::uint32_t>(starts_.size() - 1);
    chars_.append(text);
    starts_.push_back(chars_.size());
    if ((starts_.size() - 1) * 2 > slots_.size()) {
        grow();
        at = slotOf(text);
    }
    slots_[at] = id + 1;
    return id;
}

void NameTable::grow() {
    std::vector<std::uint32_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint32_t entry : old) {
        if (entry == 0) {
            continue;
        }
        std::size_t at = static_cast<std::size_t>(hashText(text(entry - 1))) & mask;
        while (slots_[at] != 0) {
            at = (at + 1) & mask;
        }
        slots_[at] = entry;
    }
}

std::size_t NameTable::memoryBytes() const {
    return chars_.capacity() + starts_.capacity() * sizeof(std::size_t) +
           slots_.capacity() * sizeof(std::uint32_t);
}

} // namespace pricewren::json
