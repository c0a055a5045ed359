#pragma once
// Display names arrive as UTF-8 bytes and the program's text is UTF-8 too, so converting them
// "to local text" keeps every character; only what is not valid UTF-8 comes out as "?".

#include <string>
#include <string_view>

namespace pricewren {

// Valid UTF-8 sequences are copied unchanged. Each maximal invalid part (a stray continuation
// byte, a truncated sequence, an overlong form, a surrogate, a value above U+10FFFF, the bytes
// C0, C1 and F5 to FF) becomes one "?".
std::string utf8ToLocal(std::string_view bytes);

} // namespace pricewren
