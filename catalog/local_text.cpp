#include "catalog/local_text.h"

namespace pricewren {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid sequence that starts at `at`, or the number of bytes that form the
// maximal invalid part there (returned negated).
int sequenceAt(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0; // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        if (at + k >= bytes.size()) {
            return -k;
        }
        const auto byte = static_cast<unsigned char>(bytes[at + k]);
        const bool ok = k == 1 ? (byte >= low && byte <= high) : isContinuation(byte);
        if (!ok) {
            return -k;
        }
    }
    return length;
}

} // namespace

std::string utf8ToLocal(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int n = sequenceAt(bytes, at);
        if (n > 0) {
            out.append(bytes.substr(at, static_cast<std::size_t>(n)));
            at += static_cast<std::size_t>(n);
        } else {
            out.push_back('?');
            at += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

} // namespace pricewren
