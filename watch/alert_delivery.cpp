/*
 * Sends a check's alerts through a caller-given send function and records in the store which ones
 * a service took. The alerts are the store's pending rows stamped with this check's time. They go
 * out one notification each or, past kMaxSeparateAlerts, as one combined notification. Each
 * accepted send marks its rows sent in the store and copies that state into the result's alert
 * lists.
 */
#include "watch/alert_delivery.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace pricewren {

namespace {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::string alertTitleFor(std::size_t games) {
    std::string title = "降价提醒";
    if (games > 1) {
        title += "（" + std::to_string(games) + " 个游戏）";
    }
    return title;
}

AlertDelivery
deliverAlerts(WatchStore& store, WatchCheckResult& result,
              const std::function<bool(const std::string& title, const std::string& text)>& send,
              const std::function<void(std::string_view stage)>& onStage) {
    AlertDelivery delivery;
    // A check whose transaction was not written has no log rows of its own, so nothing is read or
    // sent.
    if (!result.written) {
        return delivery;
    }
    // What the log holds as waiting and this check found true: its own alerts and the earlier
    // ones it judged again, oldest first. A row another check has sent meanwhile is not here.
    std::vector<LoggedAlert> alerts;
    for (LoggedAlert& alert : store.pendingAlerts()) {
        // Matching judgedMs to the check's time picks the alerts this check raised or judged
        // again; pending rows stamped by other checks stay in the log for them.
        if (alert.judgedMs == result.timeMs) {
            alerts.push_back(std::move(alert));
        }
    }
    if (alerts.empty()) {
        return delivery;
    }
    const auto mark = [&](const std::vector<std::int64_t>& ids) {
        if (onStage) {
            onStage("sent");
        }
        const std::int64_t at = nowMs();
        // When the store cannot record the sent state, the result's lists keep their old states
        // and "marked" is not reported.
        if (!store.markAlerts(ids, AlertDeliveryState::Sent, at)) {
            return false;
        }
        for (std::vector<LoggedAlert>* list : {&result.alerts, &result.stillWaiting}) {
            for (LoggedAlert& alert : *list) {
                if (std::find(ids.begin(), ids.end(), alert.id) != ids.end()) {
                    alert.state = AlertDeliveryState::Sent;
                    alert.stateMs = at;
                }
            }
        }
        if (onStage) {
            onStage("marked");
        }
        return true;
    };
    bool serviceThere = static_cast<bool>(send);
    if (alerts.size() > kMaxSeparateAlerts) {
        // One notification instead of a flood: every game on a line of its own.
        std::string text;
        std::vector<std::int64_t> ids;
        for (const LoggedAlert& alert : alerts) {
            text += (text.empty() ? "" : "\n") + alert.text;
            ids.push_back(alert.id);
        }
        if (serviceThere && send(alertTitleFor(alerts.size()), text)) {
            mark(ids);
            delivery.delivered = static_cast<int>(alerts.size());
        } else {
            delivery.waiting = static_cast<int>(alerts.size());
        }
        return delivery;
    }
    for (const LoggedAlert& alert : alerts) {
        if (serviceThere && send(alertTitleFor(1), alert.text)) {
            mark({alert.id});
            ++delivery.delivered;
            continue;
        }
        // After one failed send the service counts as gone: every later alert of this delivery is
        // counted as waiting without calling send again.
        serviceThere = false;
        ++delivery.waiting;
    }
    return delivery;
}

} // namespace pricewren
