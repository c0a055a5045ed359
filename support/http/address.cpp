/*
 * Extracts a lowercase host from an address and adds a default scheme to one that lacks it, using
 * plain prefix and separator searches.
 */
#include "support/core/texts.h"
#include "support/http/http_request.h"

namespace pricewren {

namespace {

// The host part after a scheme prefix of `schemeLength` characters ("https://" or "http://").
std::string_view afterScheme(std::string_view address, size_t schemeLength) {
    if (address.size() <= schemeLength) {
        return {};
    }
    std::string_view rest = address.substr(schemeLength);
    return rest.substr(0, rest.find('/'));
}

} // namespace

std::string hostOf(std::string_view address) {
    std::string_view host;
    if (startsWith(address, "https")) {
        host = afterScheme(address, 8);
    } else if (startsWith(address, "http")) {
        host = afterScheme(address, 7);
    } else {
        host = address.substr(0, address.find('/'));
    }
    host = host.substr(0, host.find(':'));
    return asciiLower(host);
}

std::string withDefaultScheme(std::string_view address) {
    if (startsWith(asciiLower(address.substr(0, 4)), "http")) {
        return std::string(address);
    }
    return concatTexts({"http://", address});
}

} // namespace pricewren
