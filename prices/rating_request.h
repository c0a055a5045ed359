#pragma once
// The rating service's request for one region: the address with every asked offer and the
// three headers the store's download manager sends.

#include "prices/region_table.h"
#include "support/http/request_batch.h"

#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view ratingUserAgent =
    "Mozilla/5.0 EA Download Manager Origin/10.0.1.16631";

// A text as one value of the query string: the bytes that would end the value, start another
// parameter, split the offer list or be read as an escape ('&', '=', '#', '+', '%', ',', ';',
// the space, control and non-ASCII bytes) are percent-encoded; every other byte goes as it is,
// so ordinary offer ids ("Origin.OFR.50.0001", "OFB-EAST:109552153") travel unchanged.
std::string queryValueText(std::string_view text);

// The offer ids, each as a query value, joined with "," (empty for none).
std::string offerIdList(const std::vector<std::string>& offerIds);

// Path and query of the rating request. Country and currency are encoded as query values;
// offerIds is an offerIdList and goes as it is.
std::string ratingPath(std::string_view country, std::string_view currency,
                       std::string_view offerIds);

// The region's request for the offers (an offerIdList) on the store API host: the address and
// the headers Host, User-Agent and X-Origin-Platform, in that order.
BatchRequest ratingRequest(const Region& region, std::string_view offerIds);

} // namespace pricewren
