#include "rates/rate_update.h"

#include "platform/platform.h"
#include "platform/window_ops.h"
#include "prices/region_table.h"
#include "rates/rate_store.h"
#include "support/core/texts.h"

#include <vector>

namespace pricewren {

namespace {

void enableRateControls(WindowOps& window, bool enabled) {
    window.setControlEnabled(rateUpdateButton, enabled);
    window.setControlEnabled(rateSourceSelector, enabled);
}

} // namespace

std::string rateOriginText(RateSource source) {
    return concatTexts({"汇率来源:", rateSourceName(source)});
}

SourcedRate RateSourceRun::rateFor(std::string_view code) {
    const std::optional<RateSource> chosen = rateSourceAt(window_.selectedItem(rateSourceSelector));
    if (!chosen) {
        return {};
    }
    std::vector<RateSource> order{*chosen};
    for (RateSource other : kRateSources) {
        if (other != *chosen) {
            order.push_back(other);
        }
    }
    for (RateSource source : order) {
        if (isDown(source)) {
            continue;
        }
        const RateAnswer answer = fetchRateFrom(window_, source, code);
        if (answer.status == 0) {
            down_[static_cast<std::size_t>(source)] = true;
        }
        if (answer.rate != noRate) {
            return {answer.rate, source};
        }
    }
    return {};
}

void updateRates(WindowOps& window) {
    RateSourceRun run(window);
    for (const Region& region : regionTable()) {
        const SourcedRate rate = run.rateFor(region.currencyCode);
        window.setControlText(region.rateFieldName, rate.rate);
        window.setControlToolTip(region.rateFieldName,
                                 rate.source ? rateOriginText(*rate.source) : std::string());
    }
    enableRateControls(window, true);
    saveRates(window);
    window.setControlText(statusLine, rateUpdateDoneText);
}

void startRateUpdate(WindowOps& window) {
    enableRateControls(window, false);
    platform::startThread([&window] { updateRates(window); },
                          [&window](const std::string&) { enableRateControls(window, true); });
}

} // namespace pricewren
