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

} // namespace pricewren
