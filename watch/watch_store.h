#pragma once
// The watch list: the games the user asked to be told about, kept in a `watch` table of the
// price history's database (prices.sqlite in the data folder) through a connection of its own.
// The table lives beside the history's tables and never touches them or the history's schema
// version, so a history file of any version keeps every run.

#include "prices/price_run_report.h"
#include "watch/alert_log.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace pricewren {

// No amount of a watched game (a target, an alerted amount) reaches this: beyond it a value
// is no price but a slip or hostile data.
inline constexpr double kMaxWatchAmount = 1e9;

struct WatchItem {
    std::string offerId;
    std::string dataRegion;       // the catalog's data region code when the game was added
    std::string nameLanguage;     // the catalog's name language then
    std::string name;             // the game's name as the list showed it then
    std::optional<double> target; // in targetCurrency; none: no target
    // The currency the target was set in: the target keeps its meaning whatever currency the
    // user later reads prices in.
    std::string targetCurrency = "CNY";
    std::int64_t addedMs = 0;
    std::optional<double> lastAlerted;         // the amount the game last alerted at ...
    std::string lastAlertedCurrency = "CNY";   // ... in this currency (what the buyer paid in)
    std::optional<std::int64_t> lastCheckedMs; // the time of the last check that priced it
    // The time of the last check that reached the store and asked for the game, whether or not
    // any region sold it then; none when no check has asked for it since it was added.
    std::optional<std::int64_t> lastAskedMs;
    // Whether the target alerts at its next crossing: false from a target alert until a check
    // sees the cheapest above the target again.
    bool targetArmed = true;

    bool operator==(const WatchItem&) const = default;
};

struct WatchCheckRecord {
    std::string offerId;
    std::int64_t checkMs = 0;
    std::optional<double> alerted;
    // False when the check asked for the game and no region priced it: only the time it was
    // asked is kept then.
    bool priced = true;
    // When set, the rules' state as the check left it replaces the kept one (an alerted amount
    // that was cleared is cleared); otherwise only a new alerted amount is written.
    bool keepsRuleState = false;
    bool targetArmed = true;
    std::string alertedCurrency = "CNY"; // the currency of `alerted`
};

// Everything one check concluded, kept in one transaction by WatchStore::commitCheck.
struct WatchCheckCommit {
    // The check's price runs for the price history (one per batch); empty when the check keeps
    // no history.
    std::vector<PriceRunReport> reports;
    std::vector<WatchCheckRecord> records;
    // The alerts the check raised; written as waiting for delivery. Their ids are filled in.
    std::vector<LoggedAlert> alerts;
    // Waiting alerts of earlier checks judged again: found true again at `checkMs` (judged) or
    // no longer true (expired).
    std::vector<std::int64_t> judgedAgain;
    std::vector<std::int64_t> expired;
    std::int64_t checkMs = 0;
};

class WatchStore {
public:
    // Opens (creating when asked) folder/prices.sqlite and the watch table.
    explicit WatchStore(const std::string& folder, bool create = true);
    ~WatchStore();
    WatchStore(const WatchStore&) = delete;
    WatchStore& operator=(const WatchStore&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    // In the order they were added. A row whose offer id is not of the store's form is left
    // out, and a target that is no usable amount counts as none; notes, when given, receives
    // a line for each.
    std::vector<WatchItem> items(std::vector<std::string>* notes = nullptr) const;
    bool contains(std::string_view offerId) const;
    // Adds a game; a game already watched keeps its entry. False when it could not be written
    // or its offer id is not of the store's form.
    bool add(const WatchItem& item);
    bool remove(std::string_view offerId);
    // False, and nothing changed, for a target that is not a finite amount from 0 up to
    // kMaxWatchAmount, or a currency that is not three capital letters. A target in yuan is
    // kept where every copy of the program reads it; one in another currency in a table of its
    // own, so that a copy that knows no currencies sees no target rather than a wrong one.
    bool setTarget(std::string_view offerId, std::optional<double> target,
                   std::string_view currency = "CNY");
    // A check priced the game at checkMs (so it was asked then too); alerted, when given, is
    // the amount it alerted at.
    bool recordCheck(std::string_view offerId, std::int64_t checkMs, std::optional<double> alerted);
    // Alerts no notification service took yet, oldest first.
    std::vector<LoggedAlert> pendingAlerts() const;
    // The alert log, newest first, at most `limit` rows.
    std::vector<LoggedAlert> alertLog(std::size_t limit = 1000) const;
    // Marks logged alerts delivered or expired at `ms`. A row no longer waiting keeps its state.
    bool markAlerts(const std::vector<std::int64_t>& ids, AlertDeliveryState state,
                    std::int64_t ms);
    // A check's prices, the watched games' rule state and its alerts: all are kept, or none
    // (false). The history's tables must be in the file when reports are given (the price
    // history opened it). `beforeCommit`, when given, is called inside the transaction just
    // before it is committed.
    bool commitCheck(WatchCheckCommit& commit, const std::function<void()>& beforeCommit = nullptr);
    // New games with their targets in one transaction: all are added, or none (false). A game
    // already watched keeps its entry and target; an offer id not of the store's form or a
    // target that setTarget would refuse adds none of them. (watch_store_batch.cpp)
    bool addAll(const std::vector<WatchItem>& items);
    // Several games of one check in one transaction: all are kept, or none (false). A record
    // that was not priced keeps only its time as lastAskedMs.
    bool recordChecks(const std::vector<WatchCheckRecord>& records);

private:
    const std::string path_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    // Whether the watch table has the column of the times asked (a file that could not be
    // brought up to date has not).
    bool askedColumn_ = false;
    // The same for the column of the target's arming.
    bool armedColumn_ = false;
    // The same for the currency of the last alerted amount.
    bool alertedCurrencyColumn_ = false;

    // Writes the records inside a transaction already begun.
    bool writeRecords(const std::vector<WatchCheckRecord>& records);
};

} // namespace pricewren
