#pragma once
// The alert log: every alert a check raised, with the amounts it was raised over (each with its
// currency), when it was raised and how far its delivery got. A check writes its alerts in the
// same transaction as its prices and the games' rule state; delivery reads them back afterwards
// and marks each as the notification service answers. An alert still waiting at the next check
// is judged again against that check's prices and sent only while it still holds.

#include "prices/history_entry.h"
#include "watch/watch_rules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

struct CheckedGame;

enum class AlertDeliveryState {
    Pending, // "待发送": not yet taken by a notification service
    Sent,    // "已发送": a notification service took it
    Expired, // "已过期": a later check no longer found it true (or a newer alert replaced it)
};

// "待发送", "已发送", "已过期".
std::string_view deliveryStateText(AlertDeliveryState state);
// The word kept in the log's table ("pending", "sent", "expired") and back; none for a word
// this program does not know.
std::string_view deliveryStateKey(AlertDeliveryState state);
std::optional<AlertDeliveryState> deliveryStateOfKey(std::string_view key);

// The kind kept in the log's table ("target", "low", "drop", "free") and back.
std::string_view alertKindKey(AlertReason reason);
AlertReason alertKindOfKey(std::string_view key);

struct LoggedAlert {
    std::int64_t id = 0; // the row's number in the log; 0 before it is written
    std::string offerId;
    std::string name; // the game's name when the alert was raised
    AlertReason kind = AlertReason::None;
    int region = 0; // 1..23: where the price was found
    std::string shopPrice;
    std::string shopCurrency;
    double amount = 0; // what the buyer pays, in amountCurrency
    std::string amountCurrency;
    // The low this alert beat (a new low), with its region and the time it was recorded.
    std::optional<double> previousLow;
    int previousLowRegion = 0;
    std::optional<std::int64_t> previousLowMs;
    std::int64_t raisedMs = 0;
    // The last check that found the alert true: the one that raised it, or a later one that
    // judged it again while it waited.
    std::int64_t judgedMs = 0;
    std::string text; // the notification's line: "name: 新史低 …"
    AlertDeliveryState state = AlertDeliveryState::Pending;
    std::int64_t stateMs = 0; // when the state last changed

    bool operator==(const LoggedAlert&) const = default;
};

// The log's row for a game that alerts at a check (its verdict names the alert).
LoggedAlert loggedAlertOf(const CheckedGame& game, std::int64_t checkMs);

// Whether a waiting alert still holds at a later check of its game. `current` are the rows
// that check received for the game; `priced` says whether any region priced it. Unknown when
// the check received nothing from the alert's region while other regions priced the game: the
// alert keeps waiting for a check that sees its region.
enum class AlertStillHolds { Yes, No, Unknown };
AlertStillHolds alertStillHolds(const LoggedAlert& alert, const std::vector<HistoryEntry>& current,
                                bool priced);

} // namespace pricewren
