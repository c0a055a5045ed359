// Cookie parsing over arbitrary response header text: storing into a jar, reading the jar back
// as a Cookie header, looking one cookie up and listing the Set-Cookie lines.
#include "support/http/cookie_headers.h"
#include "support/ini/ini_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line, when there is one, names the host and the cookie to look up.
    std::string_view host = "shop.test";
    std::string_view name = "a";
    size_t newline = input.find('\n');
    if (newline != std::string_view::npos && newline < 64) {
        std::string_view first = input.substr(0, newline);
        size_t space = first.find(' ');
        host = first.substr(0, space);
        name = space == std::string_view::npos ? std::string_view() : first.substr(space + 1);
        input.remove_prefix(newline + 1);
    }

    pricewren::IniText jar;
    bool stored = pricewren::storeSetCookies(jar, host, input);
    std::string header = pricewren::cookieHeaderFor(jar, host);
    if (!stored && !header.empty()) {
        __builtin_trap(); // nothing stored, yet something would be sent
    }
    std::string value = pricewren::responseCookieIn(input, name);
    if (value.find(';') != std::string::npos) {
        __builtin_trap(); // a value ends at the first ";"
    }
    std::string lines = pricewren::setCookieLinesIn(input);
    if (lines.size() > input.size() + 2) {
        __builtin_trap(); // whole input lines; only the last may gain a CR LF
    }
    return 0;
}
