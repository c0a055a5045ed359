/*
 * Small byte-wise text helpers over std::string_view input: joining, comparing, replacing, ASCII
 * case folding, trimming, and prefix or substring tests. Each returns either a new string or a
 * view into the caller's text, as its signature shows.
 */
#include "texts.h"

namespace pricewren {

std::string concatTexts(std::initializer_list<std::string_view> parts) {
    // Summing the sizes first lets the result be reserved once before any append.
    std::size_t total = 0;
    for (auto part : parts) {
        total += part.size();
    }
    std::string joined;
    joined.reserve(total);
    for (auto part : parts) {
        joined.append(part);
    }
    return joined;
}

int compareTexts(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // When all common bytes are equal the shorter text sorts first, so "ab" against "abc" gives
    // -1.
    return a.size() < b.size() ? -1 : 1;
}

Bytes concatBytes(std::initializer_list<std::string_view> parts) {
    return concatTexts(parts);
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would be found at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
        pos = hit + from.size();
    }
}

std::string removeAll(std::string_view text, std::string_view what) {
    return replaceAll(text, what, {});
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

namespace {

// Returns a view into `text`, which must outlive it; a text made only of blanks gives an empty
// view.
std::string_view trimAny(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

std::string_view trimSpaces(std::string_view text) {
    return trimAny(text, " ");
}

std::string_view trimBlanks(std::string_view text) {
    return trimAny(text, " \t");
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's size, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace pricewren
