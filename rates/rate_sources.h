#pragma once
// The four exchange-rate sites: how each one is asked for the rate of a currency against the
// yuan, and how the rate is read out of its page. A rate text is the number of units of the
// currency that one yuan buys, to six significant digits ("0.128336", "4.5213", "3456.79");
// "0" means no rate.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren {

class WindowOps;

// In the order of the rate-source selector's items.
enum class RateSource { Cha123 = 0, Ip138 = 1, Guzhi91 = 2, Cha55 = 3 };

inline constexpr int kRateSourceCount = 4;
inline constexpr std::array<RateSource, kRateSourceCount> kRateSources{
    RateSource::Cha123, RateSource::Ip138, RateSource::Guzhi91, RateSource::Cha55};

// The designer names of the controls the rate code reads and writes.
inline constexpr std::string_view rateSourceSelector = "ex_";
inline constexpr std::string_view rateUpdateButton = "按钮2";
inline constexpr std::string_view statusLine = "status";

inline constexpr std::string_view noRate = "0";

// The source for a selector index; none when the index names none (nothing selected).
std::optional<RateSource> rateSourceAt(int selectorIndex);
// The site's name as the selector shows it after "汇率接口:" ("123CHA", "IP138", ...).
std::string_view rateSourceName(RateSource source);

// "正在查询 " + code + " 的汇率", written into the status line before each request.
std::string rateProgressText(std::string_view code);

// One request to a rate site, exactly as it goes out.
struct RateRequest {
    std::string method;
    std::string address;
    std::vector<std::pair<std::string, std::string>> headers; // in the order they are sent
    std::string body;                                         // sent only with POST
};

// The request for the rate of `code` (CNY to code) at the site's configured endpoint.
RateRequest rateRequest(RateSource source, std::string_view code);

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

// Asks one site for the rate of `code`, writing the progress text into the status line just
// before the request goes out.
RateAnswer fetchRateFrom(WindowOps& window, RateSource source, std::string_view code);

// Asks the site chosen in the rate-source selector (read at the call). With nothing selected it
// gives "0" at once: no request, the status line untouched.
std::string fetchRate(WindowOps& window, std::string_view code);

} // namespace pricewren
