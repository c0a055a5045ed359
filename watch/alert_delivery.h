#pragma once
// Delivering a check's alerts: the ones waiting from earlier checks (no notification service
// took them) and the check's own. What is delivered is sent once; what cannot be delivered waits
// in the watch list for the next check that can deliver it. A game's newer alert replaces the
// one it had waiting.

#include "watch/watch_check.h"
#include "watch/watch_store.h"

#include <cstddef>
#include <functional>
#include <string>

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
// kMaxSeparateAlerts games get a notification each; more get one together, one line each, and
// are delivered or kept waiting together.
AlertDelivery
deliverAlerts(WatchStore& store, const WatchCheckResult& result,
              const std::function<bool(const std::string& title, const std::string& text)>& send);

} // namespace pricewren
