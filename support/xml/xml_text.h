#pragma once
// Internal to the XML reader: bytes of the input become program texts, which end at their
// first NUL byte.

#include <string>
#include <string_view>

namespace pricewren::xml_detail {

inline std::string_view untilNul(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

inline std::string asText(std::string_view bytes) {
    return std::string(untilNul(bytes));
}

} // namespace pricewren::xml_detail
