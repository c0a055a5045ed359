#pragma once
// A check of the watch list: every watched game priced in all 23 regions through the store's one
// price path (at most 300 offers per request, the batches one after another; each answer capped
// and kept to the offers asked), and each game judged by the watch rules. What the check learnt
// (the answers as price-history runs, every game's rule state and the alerts it raised) is
// written in one transaction at its end: a check stopped or killed before leaves no trace, and
// nothing is marked alerted that is not in the alert log.

#include "prices/price_history.h"
#include "support/http/request_batch.h"
#include "watch/alert_log.h"
#include "watch/watch_rules.h"
#include "watch/watch_store.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

inline constexpr std::size_t kMaxOffersPerRequest = 300;

struct WatchCheckOptions {
    BatchOptions batch;
    WatchRuleSettings rules;
    std::size_t offersPerRequest = kMaxOffersPerRequest;
    // When not empty, only the watched games among these offer ids are checked (a game just
    // added); the others are neither asked for nor recorded.
    std::vector<std::string> onlyOffers;
    // Called at the check's stages ("answered" after each batch's answers, "judged" before the
    // transaction, "writing" inside it just before the commit, "committed" after it), on the
    // check's thread. For tests that stop or end the check at each of them.
    std::function<void(std::string_view stage)> onStage;
};

struct CheckedGame {
    WatchItem item;
    WatchVerdict verdict;
};

struct WatchCheckResult {
    bool reached = false; // at least one region's rating service answered with a rating answer
    bool written = true;  // the check's prices and the watch rows were kept (then it may alert)
    bool stopped = false; // asked to stop before its end: nothing was kept
    std::int64_t timeMs = 0;
    std::vector<CheckedGame> games; // in watch-list order (the games checked)
    // What the store's answers brought: answers refused for passing their cap, the longest body
    // read and the largest cap of a request.
    int answersTooLarge = 0;
    std::size_t largestBodyRead = 0;
    std::size_t largestAnswerCap = 0;
    // The alerts of this check as the log keeps them (in watch-list order), and the waiting
    // alerts of earlier checks that this check found true again; delivery marks their states.
    std::vector<LoggedAlert> alerts;
    std::vector<LoggedAlert> stillWaiting;
    bool anyAlert() const;
};

// Checks every game of the store. rateTexts are the 23 rate texts in region order (the rate
// fields, or Tarn.ini). The history may be null (then no prices are written and the rules see
// only this check). Any thread but the GUI thread: it waits for the network. A stop asked
// through options.batch.stop ends it at once, and nothing of it is kept.
WatchCheckResult
checkWatchList(WatchStore& store, PriceHistory* history,
               const std::array<std::string, 23>& rateTexts, const WatchCheckOptions& options = {},
               std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

// The watch list as the window shows it between checks: each game judged at its last check (or
// its latest recorded price when it was never checked), without alerting anything.
// Reads the history once per game: with a long history, not on the window thread.
std::vector<CheckedGame> watchListState(const WatchStore& store, const PriceHistory* history,
                                        const WatchRuleSettings& rules = {});
// The same for items already read from the store, so the reads can run where the store's
// connection is not needed.
std::vector<CheckedGame> watchListState(const std::vector<WatchItem>& items,
                                        const PriceHistory* history,
                                        const WatchRuleSettings& rules = {});

// Whether the last check that asked the store for the game got no price from any region: the
// store no longer sells it ("商店已下架").
bool droppedByStore(const WatchItem& item);

// A game the store withdrew is no buy: its verdict keeps its history (the low, the state) but
// no current price, change or badge; the last price goes to beforeWithdrawn.
void judgeWithdrawn(CheckedGame& game);

// The text of an amount in yuan with two decimals ("87.40").
std::string yuanText(double yuan);

// The word for why a game alerts ("新史低"); empty for no alert.
std::string_view alertWord(AlertReason reason);

// Why a game alerts, with the region, the shop's own price and what the buyer pays, and for a
// new low the low it beat: "新史低 英国 £9.99 = ¥90.82，比此前最低 ¥129.90（俄罗斯，2026-11-02）
// 低 30%". Without an alert only the cheapest price ("英国 £9.99 = ¥90.82").
std::string alertExplanation(const CheckedGame& game);

// The same after the game's name: "特价游戏: 新史低 英国 £9.99 = ¥90.82，…".
std::string alertText(const CheckedGame& game);

} // namespace pricewren
