#include "watch/alert_delivery.h"

#include <unordered_map>
#include <vector>

namespace pricewren {

std::string alertTitleFor(std::size_t games) {
    std::string title = "降价提醒";
    if (games > 1) {
        title += "（" + std::to_string(games) + " 个游戏）";
    }
    return title;
}

AlertDelivery
deliverAlerts(WatchStore& store, const WatchCheckResult& result,
              const std::function<bool(const std::string& title, const std::string& text)>& send) {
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
    if (alerts.size() > kMaxSeparateAlerts) {
        // One notification instead of a flood: every game on a line of its own.
        std::string text;
        for (const PendingAlert& alert : alerts) {
            text += (text.empty() ? "" : "\n") + alert.text;
        }
        const bool sent = serviceThere && send(alertTitleFor(alerts.size()), text);
        for (const PendingAlert& alert : alerts) {
            if (sent) {
                ++delivery.delivered;
                store.dropPendingAlert(alert.offerId);
            } else {
                ++delivery.waiting;
                store.keepPendingAlert(alert);
            }
        }
        return delivery;
    }
    for (const PendingAlert& alert : alerts) {
        if (serviceThere && send(alertTitleFor(1), alert.text)) {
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
