#pragma once
// Delivering a check's alerts after its transaction: the alerts it raised and the waiting ones of
// earlier checks that it found true again, read from the alert log. Each is marked sent as the
// notification service takes it; what no service takes keeps waiting in the log for the next
// check, which judges it again before sending it.

#include "watch/watch_check.h"
#include "watch/watch_store.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pricewren {

struct AlertDelivery {
    int delivered = 0;
    int waiting = 0; // kept for the next check
};

// More alerts than this at once go out as one notification listing them all.
inline constexpr std::size_t kMaxSeparateAlerts = 3;

// The title of a notification: "降价提醒", or with the count when it lists several games
// ("降价提醒（5 个游戏）").
std::string alertTitleFor(std::size_t games);

// send shows one notification (title and text) and says whether a service took it; it is not
// called again after it fails once in the same delivery (the service is gone for now). Up to
// kMaxSeparateAlerts alerts get a notification each; more get one together, one line each, and
// are delivered or kept waiting together. The states of result's alerts are updated.
// onStage, when given, is called with "sent" after the service took a notification and before
// the log says so, and with "marked" after.
AlertDelivery
deliverAlerts(WatchStore& store, WatchCheckResult& result,
              const std::function<bool(const std::string& title, const std::string& text)>& send,
              const std::function<void(std::string_view stage)>& onStage = nullptr);

} // namespace pricewren
