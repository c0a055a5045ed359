/*
 * Maps each rate source to its selector index, display name and settings key, builds its HTTP
 * request, and performs the exchanges. fetchRate picks the source's endpoint and calls
 * fetchRateFrom. For a page site, that sends the request and passes a 200 body to extractRate; for
 * the euro file, it goes through fetchEuroRates and readEuroRatesAnswer. Every exchange goes
 * through one helper, which sets the stop token and the body limit and calls the asking callback
 * before sending. No state is kept between calls; endpoints arrive as arguments.
 */
#include "rates/rate_sources.h"

#include "rates/euro_reference_rates.h"
#include "rates/rate_site_forms.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"

namespace pricewren {

using rate_detail::site;

namespace {

// rateRequest fixes which of these two User-Agent values each source sends.
constexpr std::string_view userAgent84 =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/84.0.4147.89 Safari/537.36";
constexpr std::string_view userAgent74 =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/74.0.3729.108 Safari/537.36";

} // namespace

std::optional<RateSource> rateSourceAt(int selectorIndex) {
    // Indexes outside 0..kRateSourceCount-1 give none instead of reading past kRateSources.
    if (selectorIndex < 0 || selectorIndex >= kRateSourceCount) {
        return std::nullopt;
    }
    return kRateSources[static_cast<std::size_t>(selectorIndex)];
}

std::string_view rateSourceName(RateSource source) {
    switch (source) {
    case RateSource::Cha123:
    case RateSource::Ip138:
    case RateSource::Guzhi91:
    case RateSource::Cha55:
        // A page site takes its name from its SiteForm, so that name is kept in one place. Only
        // the euro file has its name here.
        return site(source).name;
    case RateSource::Ecb:
        return "欧洲央行";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast; it gives an
    // empty text.
    return {};
}

std::string_view rateSourceKey(RateSource source) {
    switch (source) {
    case RateSource::Cha123:
        return "123cha";
    case RateSource::Ip138:
        return "ip138";
    case RateSource::Guzhi91:
        return "91guzhi";
    case RateSource::Cha55:
        return "55cha";
    case RateSource::Ecb:
        return "ecb";
    }
    return {};
}

std::optional<RateSource> rateSourceFromKey(std::string_view key) {
    // A linear scan that compares keys exactly, so "ECB" or " ecb" give none.
    for (RateSource source : kRateSources) {
        if (rateSourceKey(source) == key) {
            return source;
        }
    }
    return std::nullopt;
}

std::string rateProgressText(std::string_view code) {
    return concatTexts({"正在查询 ", code, " 的汇率"});
}

RateEndpoints configuredRateEndpoints() {
    RateEndpoints endpoints;
    for (RateSource source : kRatePageSites) {
        // A page site's enum value is its slot index. The euro file's slot is filled separately
        // because it has no SiteForm.
        endpoints[static_cast<std::size_t>(source)] = endpoint(site(source).service);
    }
    endpoints[static_cast<std::size_t>(RateSource::Ecb)] = endpoint(Service::RateEcb);
    return endpoints;
}

RateRequest rateRequest(RateSource source, std::string_view code, const Endpoint& where) {
    // root is the scheme and host with no path; it is used for Referer and Origin where a source
    // sends them.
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
        // The one POST source. The code travels in a form-encoded body rather than in the address,
        // and Content-Type says so.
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
    case RateSource::Ecb:
        // code plays no part here: the same whole file is asked for, whatever the currency.
        request.address = where.url(std::string(euroRatesPath));
        request.headers = {{"Host", where.host},
                           {"User-Agent", std::string(userAgent84)},
                           {"Accept", "application/xml, text/xml, */*"},
                           {"Connection", "keep-alive"}};
        break;
    }
    return request;
}

EuroRatesAnswer readEuroRatesAnswer(std::string_view file, const std::vector<std::string>& wanted) {
    EuroRatesAnswer answer;
    EuroFileFault fault = EuroFileFault::NotRatesFile;
    const std::optional<EuroReferenceRates> rates = readEuroReferenceRates(file, &fault);
    if (!rates) {
        // A file whose only fault is its date still counts as readable, flagged badDate. Any other
        // failure leaves both false and no date.
        answer.readable = fault == EuroFileFault::BadDate;
        answer.badDate = fault == EuroFileFault::BadDate;
        return answer;
    }
    answer.readable = true;
    answer.date = rates->date;
    // Without a CNY rate, hasYuan stays false and perYuan and unusable stay empty, while readable
    // and date are still set.
    if (auto perYuan = ratesPerYuan(*rates, wanted, &answer.unusable)) {
        answer.hasYuan = true;
        answer.perYuan = std::move(*perYuan);
    }
    return answer;
}

namespace {

// One exchange with a source, exactly as rateRequest forms it: the status and the body text.
std::pair<int, std::string> exchange(const RateRequest& form, std::string_view code,
                                     const RateAsking& asking, std::stop_token stop) {
    HttpRequest request;
    // The stop token and the body limit are set before open and send, so a stop or an oversized
    // body can end this exchange.
    request.setStopToken(stop);
    request.setMaxBody(maxRateAnswerBytes);
    request.open(form.method, form.address, false);
    for (const auto& [name, value] : form.headers) {
        request.setRequestHeader(name, value);
    }
    // asking is called after the headers are set and right before send, so the code is reported
    // only when the request is about to go out.
    if (asking) {
        asking(code);
    }
    if (form.method == "POST") {
        request.send(form.body);
    } else {
        request.send();
    }
    const int status = request.status();
    // Any status other than 200 drops the body, so rates are read only from successful answers.
    return {status, status == 200 ? request.responseText() : std::string()};
}

} // namespace

EuroRatesAnswer fetchEuroRates(const Endpoint& where, const std::vector<std::string>& wanted,
                               std::string_view askedFor, const RateAsking& asking,
                               std::stop_token stop) {
    // An early stop returns a default answer: status 0, readable false, no request made and asking
    // not called.
    if (stop.stop_requested()) {
        return {};
    }
    const auto [status, body] =
        exchange(rateRequest(RateSource::Ecb, askedFor, where), askedFor, asking, stop);
    EuroRatesAnswer answer;
    // Only a 200 body is read. Status is set afterwards because readEuroRatesAnswer leaves it at
    // 0.
    if (status == 200) {
        answer = readEuroRatesAnswer(body, wanted);
    }
    answer.status = status;
    return answer;
}

RateAnswer fetchRateFrom(RateSource source, std::string_view code, const Endpoint& where,
                         const RateAsking& asking, std::stop_token stop) {
    RateAnswer answer;
    if (stop.stop_requested()) {
        return answer;
    }
    if (source == RateSource::Ecb) {
        // wanted holds only this code, so perYuan can hold at most that one entry, present only
        // when the file carries it at a usable rate.
        const EuroRatesAnswer file = fetchEuroRates(where, {std::string(code)}, code, asking, stop);
        answer.status = file.status;
        // A missing, unusable or badly dated rate leaves rate at "0", while status may still be
        // 200.
        if (const auto found = file.perYuan.find(std::string(code)); found != file.perYuan.end()) {
            answer.rate = found->second;
        }
        return answer;
    }
    const auto [status, body] = exchange(rateRequest(source, code, where), code, asking, stop);
    answer.status = status;
    if (status == 200) {
        // extractRate gives "0" when the page holds no match or no positive number, so a 200 does
        // not promise a rate.
        answer.rate = extractRate(source, body, code);
    }
    return answer;
}

std::string fetchRate(std::optional<RateSource> chosen, std::string_view code,
                      const RateEndpoints& endpoints, const RateAsking& asking,
                      std::stop_token stop) {
    if (!chosen) {
        return std::string(noRate);
    }
    // endpoints is indexed by the source's enum value, the same slots configuredRateEndpoints
    // fills.
    return fetchRateFrom(*chosen, code, endpoints[static_cast<std::size_t>(*chosen)], asking, stop)
        .rate;
}

} // namespace pricewren
