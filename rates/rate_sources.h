#pragma once
// The four exchange-rate sites: how each one is asked for the rate of a currency against the
// yuan, and how the rate is read out of its page. A rate text is the number of units of the
// currency that one yuan buys, to six significant digits ("0.128336", "4.5213", "3456.79");
// "0" means no rate.

#include "support/http/endpoints.h"

#include <array>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren {

// In the order of the rate-source selector's items.
enum class RateSource { Cha123 = 0, Ip138 = 1, Guzhi91 = 2, Cha55 = 3 };

inline constexpr int kRateSourceCount = 4;
inline constexpr std::array<RateSource, kRateSourceCount> kRateSources{
    RateSource::Cha123, RateSource::Ip138, RateSource::Guzhi91, RateSource::Cha55};

inline constexpr std::string_view noRate = "0";

// The source for a selector index; none when the index names none (nothing selected).
std::optional<RateSource> rateSourceAt(int selectorIndex);
// The site's name as the selector shows it after "汇率接口:" ("123CHA", "IP138", ...).
std::string_view rateSourceName(RateSource source);

// "正在查询 " + code + " 的汇率", shown in the status line before each request.
std::string rateProgressText(std::string_view code);

// Where each site is asked, in selector order. Taken once for a run, so that the run does not
// depend on the program-wide endpoints changing under it.
using RateEndpoints = std::array<Endpoint, kRateSourceCount>;
// The sites' endpoints as configured now (defaults, or the endpoints file's).
RateEndpoints configuredRateEndpoints();

// Told the currency code just before each request goes out.
using RateAsking = std::function<void(std::string_view code)>;

// One request to a rate site, exactly as it goes out.
struct RateRequest {
    std::string method;
    std::string address;
    std::vector<std::pair<std::string, std::string>> headers; // in the order they are sent
    std::string body;                                         // sent only with POST
};

// The request for the rate of `code` (CNY to code) at the site's endpoint `where`.
RateRequest rateRequest(RateSource source, std::string_view code, const Endpoint& where);

// The rate text read out of a site's page: the first match of the site's pattern, with the
// site's literals, the code and spaces deleted, thousands commas deleted and decimal commas read
// as points, read as a double and rounded half away from zero at the sixth significant digit
// (never coarser than two decimals), written without trailing zeros. "0" when the page holds no
// usable rate (no match, a value of zero or below, one that is not finite).
std::string extractRate(RateSource source, std::string_view page, std::string_view code);

struct RateAnswer {
    std::string rate{noRate};
    int status = 0; // the HTTP status; 0 when no answer came at all (no connection, time-out)
};

// Asks one site, at `where`, for the rate of `code`; `asking` (may be empty) is told just before
// the request goes out. A stop ends the exchange at once (status 0).
RateAnswer fetchRateFrom(RateSource source, std::string_view code, const Endpoint& where,
                         const RateAsking& asking = {}, std::stop_token stop = {});

// Asks the chosen site (none: nothing selected). With nothing chosen it gives "0" at once: no
// request, `asking` not called.
std::string fetchRate(std::optional<RateSource> chosen, std::string_view code,
                      const RateEndpoints& endpoints, const RateAsking& asking = {},
                      std::stop_token stop = {});

} // namespace pricewren
