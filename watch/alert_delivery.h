#pragma once
// Delivering a check's alerts: the ones waiting from earlier checks (no notification service
// took them) and the check's own. What is delivered is sent once; what cannot be delivered waits
// in the watch list for the next check that can deliver it. A game's newer alert replaces the
// one it had waiting.

#include "watch/watch_check.h"
#include "watch/watch_store.h"

#include <functional>
#include <string>

namespace pricewren {

struct AlertDelivery {
    int delivered = 0;
    int waiting = 0; // kept for the next check
};

// send shows one alert's text and says whether a service took it; it is not called again after
// it fails once in the same delivery (the service is gone for now).
AlertDelivery deliverAlerts(WatchStore& store, const WatchCheckResult& result,
                            const std::function<bool(const std::string& text)>& send);

} // namespace pricewren
