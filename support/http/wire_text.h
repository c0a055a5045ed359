#pragma once
// Rules for the texts that go onto the wire, shared by the single request and the batch.

#include <string>
#include <string_view>

namespace pricewren::wire {

// Header names match without regard to ASCII case.
bool sameHeaderName(std::string_view a, std::string_view b);
// A header that can be sent as set: a token name, and a value without CR, LF or NUL (which
// would add header lines of their own).
bool isSendableHeader(std::string_view name, std::string_view value);
// curl refuses spaces and raw bytes in a URL; they go out percent-encoded, as a browser sends
// them. Everything else of the address is left exactly as given.
std::string escapeUnsafeBytes(std::string_view address);

} // namespace pricewren::wire
