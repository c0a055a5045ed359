#include "listui/name_keys.h"

#include "support/core/texts.h"
#include "support/core/utf8.h"

#include <array>

namespace pricewren {

namespace {

constexpr std::array<std::string_view, 8> searchDeletions = {" ",  ":", "：", "《",
                                                             "》", "-", "'",  "‘"};
constexpr std::array<std::string_view, 8> nameSortDeletions = {" ",  ":", "：", "《",
                                                               "》", "-", "'",  "’"};

constexpr std::string_view nameAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

template <std::size_t N>
std::string deleteEach(std::string_view text, const std::array<std::string_view, N>& list) {
    std::string out(text);
    for (std::string_view what : list) {
        // Most names hold none of them: skip the copy then.
        if (out.find(what) != std::string::npos) {
            out = removeAll(out, what);
        }
    }
    return out;
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether a character starts at pos: anything but a byte inside a valid multi-byte sequence.
// Bytes of invalid parts each count as a character of their own.
bool startsCharacter(std::string_view text, std::size_t pos) {
    if (!isContinuationByte(text[pos])) {
        return true;
    }
    for (std::size_t back = 1; back <= 3 && back <= pos; ++back) {
        if (!isContinuationByte(text[pos - back])) {
            const int length = utf8SequenceAt(text, pos - back);
            return length <= static_cast<int>(back);
        }
    }
    return true;
}

} // namespace

std::string normaliseForSearch(std::string_view text) {
    return deleteEach(text, searchDeletions);
}

std::string normaliseForNameSort(std::string_view text) {
    return deleteEach(text, nameSortDeletions);
}

int nameInitialKey(std::string_view simplifiedName) {
    if (simplifiedName.empty()) {
        return 1;
    }
    // Only the first character decides; its initial is the first byte of the whole name's.
    int length = utf8SequenceAt(simplifiedName, 0);
    length = length < 0 ? -length : length;
    const std::string initials =
        asciiLower(pinyinInitials(simplifiedName.substr(0, static_cast<std::size_t>(length))));
    if (initials.empty()) {
        return 1;
    }
    const std::size_t at = nameAlphabet.find(initials.front());
    return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

std::string nameTieKey(std::string_view simplifiedName) {
    const std::string initials = asciiLower(pinyinInitials(simplifiedName));
    std::string key;
    key.reserve(initials.size() * 2 + 1 + simplifiedName.size());
    for (const char c : initials) {
        const std::size_t at = nameAlphabet.find(c);
        if (at == std::string_view::npos) {
            // Other characters come first, among themselves by their bytes.
            key.push_back('\x01');
            key.push_back(c);
        } else {
            key.push_back(static_cast<char>(0x02 + at));
        }
    }
    // The end of the initials sorts before any of them: a shorter run of initials comes first.
    key.push_back('\0');
    key += asciiLower(simplifiedName);
    return key;
}

bool containsAtCharacter(std::string_view lowerText, std::string_view lowerNeedle) {
    if (lowerNeedle.empty()) {
        return !lowerText.empty();
    }
    for (std::size_t from = 0;;) {
        const std::size_t at = lowerText.find(lowerNeedle, from);
        if (at == std::string_view::npos) {
            return false;
        }
        if (startsCharacter(lowerText, at)) {
            return true;
        }
        from = at + 1;
    }
}

bool searchNameMatches(std::string_view searchName, std::string_view simplifiedSearchName,
                       std::string_view lowerNeedle) {
    if (containsAtCharacter(searchName, lowerNeedle)) {
        return true;
    }
    return !simplifiedSearchName.empty() && containsAtCharacter(simplifiedSearchName, lowerNeedle);
}

} // namespace pricewren
