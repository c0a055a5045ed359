#include "rates/rate_sources.h"

#include "platform/window_ops.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "support/regex/regex_matcher.h"

#include <cmath>

namespace pricewren {

namespace {

constexpr std::string_view userAgent84 =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/84.0.4147.89 Safari/537.36";
constexpr std::string_view userAgent74 =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/74.0.3729.108 Safari/537.36";

struct SiteForm {
    std::string_view name;
    Service service;
    // The match's whole text is read, not the group: the literals around the amount are
    // deleted afterwards, in this order.
    std::string_view pattern;
    std::array<std::string_view, 2> literals;
};

constexpr std::array<SiteForm, kRateSourceCount> kSites{{
    {"123CHA",
     Service::Rate123Cha,
     "<td>1</td><td>(.*?)</td><td>",
     {"<td>1</td><td>", "</td><td>"}},
    {"IP138",
     Service::RateIp138,
     "<tr><td><p>1<p></td><td><p>(.*?)</p></td><td><p>",
     {"<tr><td><p>1<p></td><td><p>", "</p></td><td>"}},
    {"91guzhi",
     Service::Rate91Guzhi,
     "<strong>(.*?)</strong> </span></div>",
     {"<strong>", "</strong> </span></div>"}},
    {"55cha",
     Service::Rate55Cha,
     "</span>CNY<span class=\"gray\">=</span><span class=\"pink\">(.*?)</span>",
     {"</span>CNY<span class=\"gray\">=</span><span class=\"pink\">", "</span>"}},
}};

const SiteForm& site(RateSource source) {
    return kSites[static_cast<std::size_t>(source)];
}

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

RateRequest rateRequest(RateSource source, std::string_view code) {
    const Endpoint where = endpoint(site(source).service);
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

std::string extractRate(RateSource source, std::string_view page, std::string_view code) {
    const SiteForm& form = site(source);
    RegexMatcher matcher;
    matcher.compile(form.pattern);
    matcher.execute(page);
    std::string text = matcher.matchText(1);
    for (std::string_view literal : form.literals) {
        text = removeAll(text, literal);
    }
    if (!code.empty()) {
        text = removeAll(text, code);
    }
    text = removeAll(text, " ");
    // Every site may group thousands ("3,412.5" dong to the yuan); read with the comma the
    // number would end there, a thousand times too small.
    text = removeAll(text, ",");
    const double rounded = roundHalfAway(static_cast<double>(leadingNumberSingle(text)), 2);
    // A rate is a positive amount; anything else (a negative figure, one too large for single
    // precision) is no rate at all rather than a price converter's poison.
    if (!std::isfinite(rounded) || rounded <= 0) {
        return std::string(noRate);
    }
    return formatNumber(rounded);
}

RateAnswer fetchRateFrom(WindowOps& window, RateSource source, std::string_view code) {
    const RateRequest form = rateRequest(source, code);
    HttpRequest request;
    request.open(form.method, form.address, false);
    for (const auto& [name, value] : form.headers) {
        request.setRequestHeader(name, value);
    }
    window.setControlText(statusLine, rateProgressText(code));
    if (form.method == "POST") {
        request.send(form.body);
    } else {
        request.send();
    }
    RateAnswer answer;
    answer.status = request.status();
    if (answer.status == 200) {
        answer.rate = extractRate(source, request.responseText(), code);
    }
    return answer;
}

std::string fetchRate(WindowOps& window, std::string_view code) {
    const std::optional<RateSource> source = rateSourceAt(window.selectedItem(rateSourceSelector));
    if (!source) {
        return std::string(noRate);
    }
    return fetchRateFrom(window, *source, code).rate;
}

} // namespace pricewren
