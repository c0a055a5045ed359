#include "support/http/charset.h"

#include "support/core/texts.h"
#include "support/core/utf8.h"

#include <cerrno>
#include <iconv.h>

namespace pricewren {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Pages that say gb2312 are written in its superset in practice.
std::string iconvName(const std::string& charset) {
    if (charset == "gb2312" || charset == "gbk" || charset == "x-gbk" || charset == "cp936") {
        return "GB18030";
    }
    if (charset == "big5") {
        return "BIG5-HKSCS";
    }
    return asciiUpper(charset);
}

bool isUtf8Name(const std::string& charset) {
    return charset.empty() || charset == "utf-8" || charset == "utf8";
}

// Only plain charset names reach iconv: the C library folds and skips other bytes in a name,
// so "utf\xAC8" would open some converter nobody asked for.
bool isPlainCharsetName(const std::string& charset) {
    for (char c : charset) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == ':';
        if (!plain) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string charsetOf(std::string_view contentType) {
    std::string lower = asciiLower(contentType);
    size_t pos = lower.find("charset=");
    if (pos == std::string::npos) {
        return {};
    }
    std::string_view value = std::string_view(lower).substr(pos + 8);
    size_t end = value.find_first_of(";, \t");
    value = value.substr(0, end);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::string decodeToUtf8(std::string_view body, std::string_view charsetName) {
    std::string charset = asciiLower(trimSpaces(charsetName));
    if (isUtf8Name(charset) || !isPlainCharsetName(charset)) {
        if (startsWith(body, "\xEF\xBB\xBF")) {
            body.remove_prefix(3);
        }
        return replaceInvalidUtf8(body, kReplacement);
    }
    iconv_t cd = iconv_open("UTF-8", iconvName(charset).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return decodeToUtf8(body, "utf-8");
    }
    std::string out;
    out.reserve(body.size() * 3 / 2 + 16);
    char buffer[4096];
    std::string input(body);
    char* in = input.data();
    size_t inLeft = input.size();
    while (true) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(cd, inLeft > 0 ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (result != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any state the decoder still holds.
                outPtr = buffer;
                outLeft = sizeof buffer;
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
                out.append(buffer, sizeof buffer - outLeft);
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        // An invalid or cut-off sequence: one replacement character, then go on after it.
        out += kReplacement;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (inLeft == 0) {
            break;
        }
    }
    iconv_close(cd);
    // Whatever a converter let through, the program's text is valid UTF-8.
    return replaceInvalidUtf8(out, kReplacement);
}

} // namespace pricewren
