#pragma once
// The rating service's request for one region: the address with every selected offer and the
// three headers the store's download manager sends.

#include "support/http/request_batch.h"

#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view ratingUserAgent =
    "Mozilla/5.0 EA Download Manager Origin/10.0.1.16631";

// The offer ids joined with "," (empty for none).
std::string offerIdList(const std::vector<std::string>& offerIds);

// Path and query of the rating request; nothing in it is percent-encoded.
std::string ratingPath(std::string_view country, std::string_view currency,
                       std::string_view offerIds);

// Makes region k the current query region and gives its request on the store API host: the
// address and the headers Host, User-Agent and X-Origin-Platform, in that order.
BatchRequest ratingRequest(int k, std::string_view offerIds);

} // namespace pricewren
