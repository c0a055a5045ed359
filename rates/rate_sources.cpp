#include "rates/rate_sources.h"

#include "rates/rate_site_forms.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"

namespace pricewren {

using rate_detail::site;

namespace {

constexpr std::string_view userAgent84 =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/84.0.4147.89 Safari/537.36";
constexpr std::string_view userAgent74 =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/74.0.3729.108 Safari/537.36";

} // namespace

std::optional<RateSource> rateSourceAt(int selectorIndex) {
    if (selectorIndex < 0 || selectorIndex >= kRateSourceCount) {
        return std::nullopt;
    }
    return kRateSources[static_cast<std::size_t>(selectorIndex)];
}

std::string_view rateSourceName(RateSource source) {
    return site(source).name;
}

std::string rateProgressText(std::string_view code) {
    return concatTexts({"正在查询 ", code, " 的汇率"});
}

RateEndpoints configuredRateEndpoints() {
    RateEndpoints endpoints;
    for (RateSource source : kRateSources) {
        endpoints[static_cast<std::size_t>(source)] = endpoint(site(source).service);
    }
    return endpoints;
}

RateRequest rateRequest(RateSource source, std::string_view code, const Endpoint& where) {
    const std::string root = concatTexts({where.scheme, "://", where.host});
    RateRequest request;
    request.method = "GET";
    switch (source) {
    case RateSource::Cha123:
        request.address = where.url(concatTexts({"/hl/?from=CNY&to=", code, "&q=1"}));
        request.headers = {{"Host", where.host},
                           {"User-Agent", std::string(userAgent84)},
                           {"Accept", "*/*"},
                           {"Connection", "keep-alive"}};
        break;
    case RateSource::Ip138:
        request.address = where.url(concatTexts({"/hl.asp?from=CNY&to=", code, "&q=1"}));
        request.headers = {{"Host", where.host},
                           {"User-Agent", std::string(userAgent74)},
                           {"Accept", "*/*"},
                           {"Connection", "keep-alive"}};
        break;
    case RateSource::Guzhi91:
        request.address = where.url(concatTexts({"/CNY_", code, "/1"}));
        request.headers = {{"Host", where.host},
                           {"User-Agent", std::string(userAgent74)},
                           {"Accept", "*/*"},
                           {"Referer", root + "/"},
                           {"Connection", "keep-alive"}};
        break;
    case RateSource::Cha55:
        request.method = "POST";
        request.address = where.url("/");
        request.headers = {{"Host", where.host},
                           {"User-Agent", std::string(userAgent74)},
                           {"Accept", "*/*"},
                           {"Referer", root + "/"},
                           {"Origin", root},
                           {"Connection", "keep-alive"},
                           {"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = concatTexts({"from=CNY&to=", code, "&num=1"});
        break;
    }
    return request;
}

RateAnswer fetchRateFrom(RateSource source, std::string_view code, const Endpoint& where,
                         const RateAsking& asking, std::stop_token stop) {
    RateAnswer answer;
    if (stop.stop_requested()) {
        return answer;
    }
    const RateRequest form = rateRequest(source, code, where);
    HttpRequest request;
    request.setStopToken(stop);
    request.open(form.method, form.address, false);
    for (const auto& [name, value] : form.headers) {
        request.setRequestHeader(name, value);
    }
    if (asking) {
        asking(code);
    }
    if (form.method == "POST") {
        request.send(form.body);
    } else {
        request.send();
    }
    answer.status = request.status();
    if (answer.status == 200) {
        answer.rate = extractRate(source, request.responseText(), code);
    }
    return answer;
}

std::string fetchRate(std::optional<RateSource> chosen, std::string_view code,
                      const RateEndpoints& endpoints, const RateAsking& asking,
                      std::stop_token stop) {
    if (!chosen) {
        return std::string(noRate);
    }
    return fetchRateFrom(*chosen, code, endpoints[static_cast<std::size_t>(*chosen)], asking, stop)
        .rate;
}

} // namespace pricewren
