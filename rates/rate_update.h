#pragma once
// The rate update run: every currency of the region table from the chosen site, into the rate
// fields and the settings file.

#include "rates/rate_sources.h"

#include <optional>
#include <string>
#include <string_view>

namespace pricewren {

class WindowOps;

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
    explicit RateSourceRun(WindowOps& window) : window_(window) {}

    // The rate of one currency, with the site it came from. With nothing selected in the
    // rate-source selector, "0" without any request.
    SourcedRate rateFor(std::string_view code);

    bool isDown(RateSource source) const { return down_[static_cast<std::size_t>(source)]; }

private:
    WindowOps& window_;
    std::array<bool, kRateSourceCount> down_{};
};

// The run itself (on the rate thread): fills the 23 rate fields in region order, whatever each
// fetch gave ("0" too), enables the button and the selector again, saves the rates and shows the
// completion text in the status line.
void updateRates(WindowOps& window);

// The rate update button's click (GUI thread): disables the button and the selector, so that no
// second run starts and the site cannot change, and starts updateRates on a worker thread.
void startRateUpdate(WindowOps& window);

} // namespace pricewren
