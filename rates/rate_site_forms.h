#pragma once
// Internal to the rate code: how each page site shows a rate, and which service asks it.

#include "rates/rate_sources.h"
#include "support/http/endpoints.h"

#include <array>
#include <string_view>

namespace pricewren::rate_detail {

struct SiteForm {
    std::string_view name;
    Service service;
    // The match's whole text is read, not the group: the literals around the amount are
    // deleted afterwards, in this order.
    std::string_view pattern;
    std::array<std::string_view, 2> literals;
};

// In selector order; the euro reference rates file has no page form.
inline constexpr std::array<SiteForm, kRatePageSites.size()> kSites{{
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

// The form of a page site; never asked for the euro reference rates, which have none.
inline const SiteForm& site(RateSource source) {
    return kSites[static_cast<std::size_t>(source)];
}

} // namespace pricewren::rate_detail
