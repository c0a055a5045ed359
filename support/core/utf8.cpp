/*
 * Validates, repairs and builds UTF-8. utf8SequenceAt classifies the bytes at one position, and
 * replaceInvalidUtf8 walks a text with it, copying valid sequences and writing the replacement
 * once per invalid part.
 */
#include "support/core/utf8.h"

namespace pricewren {

// Requires at < bytes.size(). Continuation bytes, C0, C1 and F5 to FF can never lead a sequence
// and give -1.
int utf8SequenceAt(std::string_view bytes, std::size_t at) {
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
            low = 0x90; // no overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return -1;
    }
    // Only the second byte has a lead-dependent range. A failure at byte k leaves the k bytes
    // before it as one invalid part, so E2 82 41 gives -2 and 41 starts the next sequence.
    for (int k = 1; k < length; ++k) {
        if (at + static_cast<std::size_t>(k) >= bytes.size()) {
            return -k;
        }
        const auto byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
        const bool ok = k == 1 ? (byte >= low && byte <= high) : (byte & 0xC0) == 0x80;
        if (!ok) {
            return -k;
        }
    }
    return length;
}

std::string replaceInvalidUtf8(std::string_view bytes, std::string_view replacement) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int n = utf8SequenceAt(bytes, at);
        if (n > 0) {
            out.append(bytes.substr(at, static_cast<std::size_t>(n)));
            at += static_cast<std::size_t>(n);
        } else {
            out.append(replacement);
            // Every result has a magnitude of at least 1, so the walk always advances and ends.
            at += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

// The code point's bits are split from the top in groups of six, so U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace pricewren
