/*
 * Checks and rewrites texts before they reach the wire; each function works in a single pass and
 * keeps no state.
 */
#include "support/http/wire_text.h"

#include "support/core/texts.h"

namespace pricewren::wire {

bool sameHeaderName(std::string_view a, std::string_view b) {
    return asciiLower(a) == asciiLower(b);
}

bool isSendableHeader(std::string_view name, std::string_view value) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == ':') {
            return false;
        }
    }
    // The length 3 keeps NUL in the set; a view built from the literal alone would end before it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string escapeUnsafeBytes(std::string_view address) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (char c : address) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F) {
            out += '%';
            // Each unsafe byte becomes three characters, high nibble first: a space (0x20) goes
            // out as %20.
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace pricewren::wire
