#pragma once
// The rate sources: four exchange-rate sites, asked once per currency, whose pages are read
// for the rate of that currency against the yuan; and the euro reference rates file, one file
// for every currency it carries. A rate text is the number of units of the currency that one
// yuan buys, to six significant digits ("0.128336", "4.5213", "3456.79"); "0" means no rate.

#include "support/http/endpoints.h"

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren {

// In the order of the rate-source selector's items.
enum class RateSource { Cha123 = 0, Ip138 = 1, Guzhi91 = 2, Cha55 = 3, Ecb = 4 };

inline constexpr int kRateSourceCount = 5;
inline constexpr std::array<RateSource, kRateSourceCount> kRateSources{
    RateSource::Cha123, RateSource::Ip138, RateSource::Guzhi91, RateSource::Cha55, RateSource::Ecb};
// The sites whose pages are read, one request per currency.
inline constexpr std::array<RateSource, 4> kRatePageSites{RateSource::Cha123, RateSource::Ip138,
                                                          RateSource::Guzhi91, RateSource::Cha55};

inline constexpr std::string_view noRate = "0";

// The largest answer a rate source may give: a site's page or the rates file is a few dozen
// kilobytes; a longer body is refused as no answer (status 0) before it is read further.
inline constexpr std::size_t maxRateAnswerBytes = std::size_t{1024} * 1024;

// Where the euro reference rates file lies on its host.
inline constexpr std::string_view euroRatesPath = "/stats/eurofxref/eurofxref-daily.xml";

// The source for a selector index; none when the index names none (nothing selected).
std::optional<RateSource> rateSourceAt(int selectorIndex);
// The source's name as the selector shows it after "汇率接口:" ("123CHA", "IP138", ...,
// "欧洲央行").
std::string_view rateSourceName(RateSource source);
// The source's word in the settings file ("123cha", "ip138", "91guzhi", "55cha", "ecb"), and
// back; none for a word that names no source.
std::string_view rateSourceKey(RateSource source);
std::optional<RateSource> rateSourceFromKey(std::string_view key);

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

// The request for the rate of `code` (CNY to code) at the site's endpoint `where`. For the euro
// reference rates the request is the same for every currency: the whole file.
RateRequest rateRequest(RateSource source, std::string_view code, const Endpoint& where);

// The rate text read out of a site's page: the first match of the site's pattern, with the
// site's literals, the code and spaces deleted, thousands commas deleted and decimal commas read
// as points, read as a double and rounded half away from zero at the sixth significant digit
// (never coarser than two decimals), written without trailing zeros. "0" when the page holds no
// usable rate (no match, a value of zero or below, one that is not finite). The euro reference
// rates file is no page: for it, see readEuroRatesAnswer.
std::string extractRate(RateSource source, std::string_view page, std::string_view code);

// What the euro reference rates file gave for the wanted currencies.
struct EuroRatesAnswer {
    int status = 0;        // the HTTP status; 0 when no answer came at all
    bool readable = false; // the answer is a rates file
    bool badDate = false;  // ... whose date is no calendar day: none of its rates is taken
    bool hasYuan = false;  // ... with a sound yuan rate, without which no rate can be made
    std::string date;      // the file's date, a calendar day "YYYY-MM-DD"
    std::map<std::string, std::string> perYuan; // code -> rate text, only the currencies carried
    // Wanted currencies the file carries at a rate per yuan that no field would use (a yuan rate
    // of 1e-12 makes them all so): none of them is taken.
    std::vector<std::string> unusable;
};

// The rates of a file's text, for the wanted currencies (status left at 0).
EuroRatesAnswer readEuroRatesAnswer(std::string_view file, const std::vector<std::string>& wanted);

// Fetches the euro reference rates file at `where` once and reads the wanted currencies out of
// it; `asking` (may be empty) is told `askedFor` just before the request goes out.
EuroRatesAnswer fetchEuroRates(const Endpoint& where, const std::vector<std::string>& wanted,
                               std::string_view askedFor = {}, const RateAsking& asking = {},
                               std::stop_token stop = {});

struct RateAnswer {
    std::string rate{noRate};
    int status = 0; // the HTTP status; 0 when no answer came at all (no connection, time-out)
};

// Asks one source, at `where`, for the rate of `code`; `asking` (may be empty) is told just
// before the request goes out. A stop ends the exchange at once (status 0). The euro reference
// rates are fetched whole for the one currency: a run over many currencies fetches the file once
// with fetchEuroRates instead.
RateAnswer fetchRateFrom(RateSource source, std::string_view code, const Endpoint& where,
                         const RateAsking& asking = {}, std::stop_token stop = {});

// Asks the chosen site (none: nothing selected). With nothing chosen it gives "0" at once: no
// request, `asking` not called.
std::string fetchRate(std::optional<RateSource> chosen, std::string_view code,
                      const RateEndpoints& endpoints, const RateAsking& asking = {},
                      std::stop_token stop = {});

} // namespace pricewren
