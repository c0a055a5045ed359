#pragma once
// Text rules of the JSON reader that do not depend on the node list: how a query path splits
// into parts, which bare values count as numbers, and how escapes in a string value decode.

#include <string>
#include <string_view>
#include <vector>

namespace pricewren::json {

// "offers[3].softwareLocales[0]" gives offers, [3], softwareLocales, [0]: a part ends at every
// "." and before every "["; a leading empty part is dropped, other empty parts stay.
void splitPath(std::string_view path, std::vector<std::string_view>& parts);

// A bare value is a number when reading it as a number and writing it back ("%.13g") gives the
// same text: 10 and -2.5 are numbers, 1e3 and 0.50 are not.
bool isNumberText(std::string_view text);

// Replaces the escape sequences of a raw string value; \uXXXX becomes UTF-8, a valid surrogate
// pair one character, a lone surrogate "?". A \u without four hex digits stays as written.
std::string decodeStringValue(std::string_view raw);

} // namespace pricewren::json
