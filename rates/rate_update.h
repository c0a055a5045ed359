#pragma once
// The rate update run: every currency of the region table from the chosen site, as a value. The
// run shows nothing itself: whoever starts it is told of each request and each rate as they come
// (to show them) and gets the whole result at the end (to keep it).

#include "rates/rate_sources.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::string_view rateUpdateDoneText =
    "汇率查询完成,已保存方便下次使用! (长时间不更新可能微小有误差)";

// "汇率来源:IP138": the tool tip of a field whose rate came from that site.
std::string rateOriginText(RateSource source);

struct SourcedRate {
    std::string rate{noRate};
    std::optional<RateSource> source; // none when no site had a rate
};

// One run's view of the sites. A site that gave no answer at all (no connection, a time-out)
// is down for the rest of the run and not asked again, so a dead site costs one time-out
// instead of one per currency. When the chosen site has no rate for a currency the others are
// asked, in selector order.
class RateSourceRun {
public:
    // chosen: the source of the rate-source selector, none when nothing is selected.
    RateSourceRun(std::optional<RateSource> chosen, RateEndpoints endpoints, RateAsking asking = {},
                  std::stop_token stop = {});

    // The rate of one currency, with the site it came from. With nothing chosen, "0" without any
    // request.
    SourcedRate rateFor(std::string_view code);

    bool isDown(RateSource source) const { return down_[static_cast<std::size_t>(source)]; }

private:
    std::optional<RateSource> chosen_;
    RateEndpoints endpoints_;
    RateAsking asking_;
    std::stop_token stop_;
    std::array<bool, kRateSourceCount> down_{};
};

struct RateUpdateInput {
    std::optional<RateSource> chosen; // none: nothing selected
    RateEndpoints endpoints;
};

// What a run gives: the rate of every currency in region-table order ("0" and no source where
// no site had one), and the sites that gave no answer at all during the run, in selector order.
struct RateUpdateResult {
    std::array<SourcedRate, 23> rates;
    std::vector<RateSource> failedSources;
    bool stopped = false; // the run was asked to stop before it had every currency
};

struct RateUpdateProgress {
    RateAsking asking;                                                   // before each request
    std::function<void(std::size_t index, const SourcedRate& rate)> got; // region index - 1
};

// The run itself: each currency of the region table in order, whatever each one gives ("0"
// too). A stop ends it before the next request; the currencies not reached keep "0".
RateUpdateResult updateRates(const RateUpdateInput& input, const RateUpdateProgress& progress = {},
                             std::stop_token stop = {});

} // namespace pricewren
