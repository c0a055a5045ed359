// An HTTP answer's Content-Type and body as they arrive: the charset is picked out of the first
// line and the rest is decoded with it. Whatever the bytes, the result must be valid UTF-8.
#include "support/core/utf8.h"
#include "support/http/charset.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view contentType;
    const size_t newline = input.find('\n');
    if (newline != std::string_view::npos) {
        contentType = input.substr(0, newline);
        input.remove_prefix(newline + 1);
    }
    const std::string charset = pricewren::charsetOf(contentType);
    const std::string text = pricewren::decodeToUtf8(input, charset);
    if (pricewren::replaceInvalidUtf8(text, "") != text) {
        __builtin_trap(); // the program's text must be valid UTF-8
    }
    return 0;
}
