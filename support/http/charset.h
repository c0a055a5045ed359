#pragma once
// Turning an HTTP answer's body into the program's UTF-8 text, once, where it enters.

#include <string>
#include <string_view>

namespace pricewren {

// The charset parameter of a Content-Type value, lower-cased and unquoted; empty when none.
std::string charsetOf(std::string_view contentType);

// Decodes the body from the charset to UTF-8. No charset, "utf-8" or a charset that is not
// known mean UTF-8. A leading UTF-8 byte-order mark is dropped; bytes that are not valid in the
// charset each become U+FFFD.
std::string decodeToUtf8(std::string_view body, std::string_view charset);

} // namespace pricewren
