#include "watch/alert_delivery.h"

#include <unordered_map>
#include <vector>

namespace pricewren {

AlertDelivery deliverAlerts(WatchStore& store, const WatchCheckResult& result,
                            const std::function<bool(const std::string& text)>& send) {
    // Waiting alerts first, in the order they came; a game alerting again now says it anew.
    std::vector<PendingAlert> alerts;
    std::unordered_map<std::string, std::size_t> placeOf;
    for (PendingAlert& waiting : store.pendingAlerts()) {
        placeOf.emplace(waiting.offerId, alerts.size());
        alerts.push_back(std::move(waiting));
    }
    for (const CheckedGame& game : result.games) {
        if (game.verdict.alert == AlertReason::None) {
            continue;
        }
        PendingAlert now{game.item.offerId, alertText(game)};
        if (const auto found = placeOf.find(now.offerId); found != placeOf.end()) {
            alerts[found->second] = std::move(now);
        } else {
            placeOf.emplace(now.offerId, alerts.size());
            alerts.push_back(std::move(now));
        }
    }
    AlertDelivery delivery;
    bool serviceThere = static_cast<bool>(send);
    for (const PendingAlert& alert : alerts) {
        if (serviceThere && send(alert.text)) {
            ++delivery.delivered;
            store.dropPendingAlert(alert.offerId);
            continue;
        }
        serviceThere = false;
        ++delivery.waiting;
        store.keepPendingAlert(alert);
    }
    return delivery;
}

} // namespace pricewren
