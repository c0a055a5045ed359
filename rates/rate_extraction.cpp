#include "rates/rate_site_forms.h"
#include "rates/rate_sources.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"
#include "support/regex/regex_matcher.h"

#include <cmath>

// Reading a rate out of a page needs no network: it stands apart so that it can be fuzzed alone.

namespace pricewren {

using rate_detail::site;
using rate_detail::SiteForm;

namespace {
constexpr int rateDigits = 6;
constexpr int rateMinDecimals = 2;
} // namespace

std::string extractRate(RateSource source, std::string_view page, std::string_view code) {
    if (source == RateSource::Ecb) {
        return std::string(noRate); // a file of every currency, not a page of one
    }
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
    // Sites group thousands ("3,412.5" dong to the yuan) and some write a decimal comma
    // ("4,52"): only a comma followed by exactly three digits groups thousands.
    text = resolveNumberCommas(text);
    // The figure as the site gives it, to six significant digits: two decimals moved the yuan
    // amounts of the currencies near 0.1 by several per cent. Larger rates keep two decimals.
    const double rounded = roundSignificant(leadingNumber(text), rateDigits, rateMinDecimals);
    // A rate is a positive amount; anything else is no rate at all rather than a price
    // converter's poison.
    if (!std::isfinite(rounded) || rounded <= 0) {
        return std::string(noRate);
    }
    return formatNumber(rounded);
}

} // namespace pricewren
