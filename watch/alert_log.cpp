/*
 * Converts alert states and kinds to and from their display texts and stored keys, builds a log
 * row from a checked game's verdict, and judges a waiting alert again against a later check's
 * prices. The key readers search the same switches that produce the keys, so a key reads back only
 * if writing could produce it; an unknown key gives none, or AlertReason::None.
 */
#include "watch/alert_log.h"

#include "prices/price_cells.h"
#include "watch/watch_check.h"

namespace pricewren {

std::string_view deliveryStateText(AlertDeliveryState state) {
    switch (state) {
    case AlertDeliveryState::Pending:
        return "待发送";
    case AlertDeliveryState::Sent:
        return "已发送";
    case AlertDeliveryState::Expired:
        return "已过期";
    }
    // Reached only for a value outside the enum's named states; the text is then empty.
    return {};
}

std::string_view deliveryStateKey(AlertDeliveryState state) {
    switch (state) {
    case AlertDeliveryState::Pending:
        return "pending";
    case AlertDeliveryState::Sent:
        return "sent";
    case AlertDeliveryState::Expired:
        return "expired";
    }
    return {};
}

std::optional<AlertDeliveryState> deliveryStateOfKey(std::string_view key) {
    for (const AlertDeliveryState state :
         {AlertDeliveryState::Pending, AlertDeliveryState::Sent, AlertDeliveryState::Expired}) {
        if (deliveryStateKey(state) == key) {
            return state;
        }
    }
    return std::nullopt;
}

std::string_view alertKindKey(AlertReason reason) {
    switch (reason) {
    case AlertReason::TargetMet:
        return "target";
    case AlertReason::NewLow:
        return "low";
    case AlertReason::Drop:
        return "drop";
    case AlertReason::Free:
        return "free";
    case AlertReason::None:
        // None has no key of its own: an empty or unknown key reads back as None only through the
        // fallback in alertKindOfKey.
        break;
    }
    return {};
}

AlertReason alertKindOfKey(std::string_view key) {
    for (const AlertReason reason :
         {AlertReason::TargetMet, AlertReason::NewLow, AlertReason::Drop, AlertReason::Free}) {
        if (alertKindKey(reason) == key) {
            return reason;
        }
    }
    return AlertReason::None;
}

LoggedAlert loggedAlertOf(const CheckedGame& game, std::int64_t checkMs) {
    const WatchVerdict& verdict = game.verdict;
    LoggedAlert alert;
    alert.offerId = game.item.offerId;
    alert.name = game.item.name;
    alert.kind = verdict.alert;
    if (const auto& now = verdict.cheapestNow) {
        alert.region = now->region;
        alert.shopPrice = now->priceText;
        alert.shopCurrency = now->currency;
        alert.amount = now->cost;
    }
    alert.amountCurrency = verdict.costCurrency;
    // The beaten low is kept only for a new-low alert, and only when the verdict had an earlier
    // low; other kinds leave these fields empty.
    if (verdict.alert == AlertReason::NewLow && verdict.previousLow) {
        alert.previousLow = verdict.previousLow->cost;
        alert.previousLowRegion = verdict.previousLow->region;
        alert.previousLowMs = verdict.previousLow->timeMs;
    }
    alert.raisedMs = checkMs;
    // A fresh alert counts as judged by the check that raised it, which is the time deliverAlerts
    // matches to pick it up.
    alert.judgedMs = checkMs;
    alert.text = alertText(game);
    alert.state = AlertDeliveryState::Pending;
    alert.stateMs = checkMs;
    return alert;
}

AlertStillHolds alertStillHolds(const LoggedAlert& alert, const std::vector<HistoryEntry>& current,
                                bool priced) {
    if (!priced) {
        return AlertStillHolds::No; // no region sells the game now
    }
    const HistoryEntry* seen = nullptr;
    for (const HistoryEntry& row : current) {
        // Among the rows of the alert's region the highest run wins; with equal runs the later row
        // in `current` wins because of >=.
        if (row.region == alert.region && (seen == nullptr || row.run >= seen->run)) {
            seen = &row;
        }
    }
    if (seen == nullptr) {
        return AlertStillHolds::Unknown;
    }
    // The shop's own price decides, in the shop's own currency: what the buyer's money or the
    // rates did since does not make an alert about that shop true or false.
    const std::optional<double> then = priceAmount(alert.shopPrice);
    const std::optional<double> now = priceAmount(seen->priceText);
    // A price text that does not parse, or a shop currency that changed, makes the alert false
    // rather than unknown.
    if (!then || !now || seen->currency != alert.shopCurrency) {
        return AlertStillHolds::No;
    }
    // The alert holds while the shop's price now is at or below the one it was raised over, both
    // compared through cents(); e.g. raised at "87.40", a price now of "87.40" or "80" holds and
    // "88" does not.
    return cents(*now) <= cents(*then) ? AlertStillHolds::Yes : AlertStillHolds::No;
}

} // namespace pricewren
