#pragma once
// Cookie handling over plain header text, apart from any transfer, so that it can be tested and
// fuzzed without a network. The header text is what getAllResponseHeaders gives: header lines,
// each ended by CR LF.

#include <string>
#include <string_view>

namespace pricewren {

class IniText;

// The value of the jar's cookies for a host as one Cookie header: "name=value; " per cookie in
// the jar's order, blank values (spaces only) left out. Empty when nothing is left.
std::string cookieHeaderFor(const IniText& jar, std::string_view host);

// Stores every "Set-Cookie: name=value;" pair of the header text into the jar under the host,
// replacing a cookie of the same name. Returns whether any pair was found.
bool storeSetCookies(IniText& jar, std::string_view host, std::string_view headerText);

// The value of the named cookie in the first matching Set-Cookie line (up to its ";"); empty
// when there is none.
std::string responseCookieIn(std::string_view headerText, std::string_view name);

// Every line that begins with "Set-Cookie:", each followed by CR LF, in order.
std::string setCookieLinesIn(std::string_view headerText);

// The text after the first `left` up to the first `right` after it; empty when either is
// missing. Case-sensitive.
std::string textBetween(std::string_view text, std::string_view left, std::string_view right);

} // namespace pricewren
