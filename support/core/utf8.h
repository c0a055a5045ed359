#pragma once
// UTF-8 helpers shared by every place where outside text enters the program.

#include <string>
#include <string_view>

namespace pricewren {

// At `at`: the length of the valid UTF-8 sequence that starts there (1 to 4), or, negated, the
// length of the maximal invalid part there (overlong forms, surrogates and code points above
// U+10FFFF are invalid; a sequence cut off by the end of the text is one invalid part).
int utf8SequenceAt(std::string_view bytes, std::size_t at);

// The text with each maximal invalid part replaced by `replacement`.
std::string replaceInvalidUtf8(std::string_view bytes, std::string_view replacement);

// Appends a code point (at most U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, char32_t code);

// The value of a hexadecimal digit of either case, -1 for any other character.
int hexDigitValue(char c);

} // namespace pricewren
