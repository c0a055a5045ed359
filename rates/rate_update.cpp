#include "rates/rate_update.h"

#include "prices/region_table.h"
#include "support/core/texts.h"

#include <utility>

namespace pricewren {

std::string rateOriginText(RateSource source) {
    return concatTexts({"汇率来源:", rateSourceName(source)});
}

RateSourceRun::RateSourceRun(std::optional<RateSource> chosen, RateEndpoints endpoints,
                             RateAsking asking, std::stop_token stop)
    : chosen_(chosen), endpoints_(std::move(endpoints)), asking_(std::move(asking)),
      stop_(std::move(stop)) {}

SourcedRate RateSourceRun::rateFor(std::string_view code) {
    if (!chosen_) {
        return {};
    }
    std::vector<RateSource> order{*chosen_};
    for (RateSource other : kRateSources) {
        if (other != *chosen_) {
            order.push_back(other);
        }
    }
    for (RateSource source : order) {
        if (isDown(source) || stop_.stop_requested()) {
            continue;
        }
        const RateAnswer answer = fetchRateFrom(
            source, code, endpoints_[static_cast<std::size_t>(source)], asking_, stop_);
        // An exchange ended by a stop says nothing about the site.
        if (answer.status == 0 && !stop_.stop_requested()) {
            down_[static_cast<std::size_t>(source)] = true;
        }
        if (answer.rate != noRate) {
            return {answer.rate, source};
        }
    }
    return {};
}

RateUpdateResult updateRates(const RateUpdateInput& input, const RateUpdateProgress& progress,
                             std::stop_token stop) {
    RateUpdateResult result;
    RateSourceRun run(input.chosen, input.endpoints, progress.asking, stop);
    for (const Region& region : regionTable()) {
        if (stop.stop_requested()) {
            result.stopped = true;
            break;
        }
        const auto index = static_cast<std::size_t>(region.index - 1);
        result.rates[index] = run.rateFor(region.currencyCode);
        if (progress.got) {
            progress.got(index, result.rates[index]);
        }
    }
    for (RateSource source : kRateSources) {
        if (run.isDown(source)) {
            result.failedSources.push_back(source);
        }
    }
    return result;
}

} // namespace pricewren
