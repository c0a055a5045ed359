/*
 * Prepares outside text for display. plainRemoteText first makes the text valid UTF-8, then walks
 * it one sequence at a time, decoding each code point to decide whether to keep it, turn it into a
 * space or drop it. cutText shortens by code points, and escapeMarkup swaps markup-significant
 * bytes for entities; both work on the bytes as given.
 */
#include "support/core/remote_text.h"

#include "support/core/utf8.h"

namespace pricewren {

namespace {

// Assumes `length` bytes starting at `at` form one valid sequence; the lead's marker bits are
// masked off and each continuation adds six bits, so C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
char32_t decodeAt(std::string_view text, std::size_t at, int length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) |
               (byte(2) & 0x3F);
    default:
        return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
               (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

bool reordersText(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

} // namespace

std::string plainRemoteText(std::string_view text) {
    const std::string valid = replaceInvalidUtf8(text, "\xEF\xBF\xBD");
    std::string out;
    out.reserve(valid.size());
    const std::string_view view(valid);
    for (std::size_t at = 0; at < view.size();) {
        const int length = utf8SequenceAt(view, at);
        const int step = length > 0 ? length : -length;
        const char32_t c = decodeAt(view, at, length > 0 ? length : 1);
        // Tab, line feed and carriage return are tested before isControl, which would otherwise
        // drop them.
        if (c == '\t' || c == '\n' || c == '\r') {
            out += ' ';
        } else if (!isControl(c) && !reordersText(c)) {
            out.append(view.substr(at, static_cast<std::size_t>(step)));
        }
        at += static_cast<std::size_t>(step);
    }
    return out;
}

std::string cutText(std::string_view text, std::size_t maxCharacters) {
    std::size_t at = 0;
    std::size_t characters = 0;
    // An invalid part counts as one character, so a cut never falls inside it; maxCharacters 2 on
    // "héllo" stops after byte 3 and yields "hé…".
    while (at < text.size() && characters < maxCharacters) {
        const int length = utf8SequenceAt(text, at);
        at += static_cast<std::size_t>(length > 0 ? length : -length);
        ++characters;
    }
    if (at >= text.size()) {
        return std::string(text);
    }
    return std::string(text.substr(0, at)) + "…";
}

std::string escapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace pricewren
