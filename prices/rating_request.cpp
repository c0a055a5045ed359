/*
 * Builds the rating request for one region. Each text value is percent-encoded byte by byte unless
 * it is printable ASCII outside a small set of separators. Offer ids are encoded one by one and
 * joined with commas. ratingRequest puts that list into the path and adds the store API endpoint
 * and three headers, so the list must come from offerIdList.
 */
#include "prices/rating_request.h"

#include "support/core/texts.h"
#include "support/http/endpoints.h"

namespace pricewren {

namespace {

// Bytes up to 0x20 (space and controls) and from 0x7F (DEL and every byte of a multi-byte UTF-8
// character) are escaped, as are the separators listed below.
bool travelsAsItIs(unsigned char byte) {
    if (byte <= 0x20 || byte >= 0x7F) {
        return false;
    }
    switch (byte) {
    case '&':
    case '=':
    case '#':
    case '+':
    case '%':
    case ',':
    case ';':
        return false;
    default:
        return true;
    }
}

} // namespace

std::string queryValueText(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // This is only a lower bound: each escaped byte adds two characters, so the output can grow to
    // three times the input.
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (travelsAsItIs(byte)) {
            out += c;
        } else {
            // High nibble, then low nibble, in upper-case hex: ',' (0x2C) gives "%2C", and a
            // three-byte UTF-8 character gives nine characters.
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

std::string offerIdList(const std::vector<std::string>& offerIds) {
    std::string list;
    for (std::size_t i = 0; i < offerIds.size(); ++i) {
        if (i > 0) {
            // The separator is added outside queryValueText, so it stays a literal comma while a
            // comma inside an id travels as "%2C".
            list += ',';
        }
        list += queryValueText(offerIds[i]);
    }
    return list;
}

std::string ratingPath(std::string_view country, std::string_view currency,
                       std::string_view offerIds) {
    // offerIds is not encoded again: it already is, and a second pass would turn each "%" into
    // "%25".
    return concatTexts({"/supercarp/rating/offers/anonymous?country=", queryValueText(country),
                        "&ifSubscriber=false&locale=zh_TW&pid=", "&currency=",
                        queryValueText(currency), "&offerIds=", offerIds});
}

BatchRequest ratingRequest(const Region& region, std::string_view offerIds) {
    const Endpoint store = endpoint(Service::StoreApi);
    BatchRequest request;
    request.address = store.url(ratingPath(region.countryCode, region.currencyCode, offerIds));
    request.headers = {
        {"Host", store.host},
        {"User-Agent", std::string(ratingUserAgent)},
        {"X-Origin-Platform", "PCWIN"},
    };
    return request;
}

} // namespace pricewren
