#include "watch/watch_check.h"

#include "prices/landed_cost.h"
#include "prices/price_cells.h"
#include "prices/region_table.h"
#include "prices/store_prices.h"
#include "support/core/remote_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <unordered_map>

namespace pricewren {

namespace {

std::int64_t millisecondsOf(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::vector<HistoryEntry> recordedRows(const PriceHistory* history, const std::string& offerId) {
    return history != nullptr ? history->entriesFor(offerId) : std::vector<HistoryEntry>{};
}

std::string regionName(const WatchPrice& price) {
    const Region* region = regionAt(price.region);
    return region != nullptr ? std::string(region->priceColumnName) : price.currency;
}

// "英国 £9.99 = ¥92.64(含手续费 2%)": the shop's own price, and what the buyer pays when that
// differs, saying so when it includes the card fee.
std::string priceWords(const WatchPrice& price, std::string_view homeCurrency, double feePercent) {
    std::string text = regionName(price) + " ";
    const std::optional<double> asked = priceAmount(price.priceText);
    if (asked && price.currency != homeCurrency && !price.currency.empty()) {
        text += moneyText(price.currency, *asked) + " = " + moneyText(homeCurrency, price.cost);
        if (const std::string fee = feeIncludedNote(feePercent); !fee.empty()) {
            text += "(" + fee + ")";
        }
        return text;
    }
    return text + moneyText(homeCurrency, price.cost);
}

// The local calendar date of a time: "2026-11-02".
std::string dateText(std::int64_t timeMs) {
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[16];
    const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text, size);
}

// How much lower now is than before, in whole percent ("30%").
std::string lowerBy(double now, double before) {
    const long long percent = before > 0 ? std::llround((before - now) / before * 100) : 0;
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, percent).ptr) + "%";
}

} // namespace

bool WatchCheckResult::anyAlert() const {
    return std::any_of(games.begin(), games.end(), [](const CheckedGame& game) {
        return game.verdict.alert != AlertReason::None;
    });
}

bool droppedByStore(const WatchItem& item) {
    return item.lastAskedMs && (!item.lastCheckedMs || *item.lastAskedMs > *item.lastCheckedMs);
}

void judgeWithdrawn(CheckedGame& game) {
    if (!droppedByStore(game.item)) {
        return;
    }
    WatchVerdict& verdict = game.verdict;
    if (verdict.cheapestNow) {
        verdict.beforeWithdrawn = std::move(verdict.cheapestNow);
        verdict.cheapestNow.reset();
    }
    verdict.changePercent.reset();
    verdict.atHistoricalLow = false;
    verdict.goodPrice = false;
    verdict.targetMet = false;
    verdict.freeEverywhere = false;
    verdict.suspects.clear();
    verdict.alert = AlertReason::None;
}

std::string yuanText(double yuan) {
    const std::int64_t whole = cents(yuan);
    const std::int64_t magnitude = whole < 0 ? -whole : whole;
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 100).ptr;
    std::string text = (whole < 0 ? "-" : "") + std::string(digits, end) + ".";
    const std::int64_t fraction = magnitude % 100;
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

std::string_view alertWord(AlertReason reason) {
    switch (reason) {
    case AlertReason::TargetMet:
        return badgeTargetMet;
    case AlertReason::NewLow:
        return "新史低";
    case AlertReason::Drop:
        return "降价";
    case AlertReason::Free:
        return badgeFree;
    case AlertReason::None:
        break;
    }
    return {};
}

std::string alertText(const CheckedGame& game) {
    return cutText(plainRemoteText(game.item.name.empty() ? game.item.offerId : game.item.name),
                   kShownNameLength) +
           ": " + alertExplanation(game);
}

std::string alertExplanation(const CheckedGame& game) {
    const WatchVerdict& verdict = game.verdict;
    std::string text(alertWord(verdict.alert));
    const auto& now = verdict.cheapestNow;
    if (!now) {
        return text;
    }
    text +=
        (text.empty() ? "" : " ") + priceWords(*now, verdict.costCurrency, verdict.costFeePercent);
    switch (verdict.alert) {
    case AlertReason::TargetMet:
        if (game.item.target) {
            text += "，目标 " + moneyText(game.item.targetCurrency, *game.item.target);
        }
        break;
    case AlertReason::NewLow:
        if (const auto& low = verdict.previousLow) {
            text += "，比此前最低 " + moneyText(verdict.costCurrency, low->cost) + "（" +
                    regionName(*low) + "，" + dateText(low->timeMs) + "）低 " +
                    lowerBy(now->cost, low->cost);
        }
        break;
    case AlertReason::Drop:
        if (verdict.previousCheapest) {
            text += "，比上次 " + moneyText(verdict.costCurrency, *verdict.previousCheapest) +
                    " 低 " + lowerBy(now->cost, *verdict.previousCheapest);
        }
        break;
    case AlertReason::Free:
    case AlertReason::None:
        break;
    }
    return text;
}

namespace {

// The amount a game last alerted at, in the home currency the rules judge in: kept with the
// currency it was alerted in, so that a change of home currency neither silences nor repeats.
std::optional<double> lastAlertedInHome(const WatchItem& item, const CostConversion& costing) {
    return amountInHome(item.lastAlerted, item.lastAlertedCurrency, costing);
}

void reach(const WatchCheckOptions& options, std::string_view stage) {
    if (options.onStage) {
        options.onStage(stage);
    }
}

} // namespace

WatchCheckResult checkWatchList(WatchStore& store, PriceHistory* history,
                                const std::array<std::string, 23>& rateTexts,
                                const WatchCheckOptions& options,
                                std::chrono::system_clock::time_point time) {
    WatchCheckResult result;
    result.timeMs = millisecondsOf(time);
    std::vector<WatchItem> items = store.items();
    if (!options.onlyOffers.empty()) {
        std::erase_if(items, [&](const WatchItem& item) {
            return std::find(options.onlyOffers.begin(), options.onlyOffers.end(), item.offerId) ==
                   options.onlyOffers.end();
        });
    }
    const std::size_t perRequest = std::max<std::size_t>(1, options.offersPerRequest);
    const auto stopped = [&] {
        if (!options.batch.stop.stop_requested()) {
            return false;
        }
        result.stopped = true;
        result.written = false;
        result.games.clear();
        return true;
    };

    // The check's own rows per offer, as the history keeps them.
    std::unordered_map<std::string, std::vector<HistoryEntry>> received;
    // Games whose batch some region's rating service answered: those were checked, priced or
    // not.
    std::vector<bool> answered(items.size(), false);
    WatchCheckCommit commit;
    commit.checkMs = result.timeMs;
    for (std::size_t first = 0; first < items.size(); first += perRequest) {
        const std::size_t last = std::min(items.size(), first + perRequest);
        std::vector<std::string> ids;
        for (std::size_t i = first; i < last; ++i) {
            ids.push_back(items[i].offerId);
        }
        PriceRunReport report;
        report.time = time;
        report.rateTexts = rateTexts;
        // The regions' results in region order, whatever order they answer in: only offers of
        // this batch, from answers no longer than the cap for its size.
        std::array<std::vector<RatingResult>, kRegionCount> byRegion;
        bool batchReached = false;
        const StorePricesStats stats =
            askStorePrices(ids, allRegionIndexes(), options.batch, [&](RegionPrices&& prices) {
                // A page with status 200 that is not the rating service's answer (a
                // maintenance page) has reached nothing.
                if (prices.ratingAnswer) {
                    result.reached = true;
                    batchReached = true;
                }
                byRegion[static_cast<std::size_t>(prices.region - 1)] = std::move(prices.results);
            });
        result.answersTooLarge += stats.answersTooLarge;
        result.largestBodyRead = std::max(result.largestBodyRead, stats.largestBodyRead);
        result.largestAnswerCap = std::max(result.largestAnswerCap, stats.answerCap);
        for (std::size_t slot = 0; slot < byRegion.size(); ++slot) {
            for (const RatingResult& rating : byRegion[slot]) {
                report.received.push_back(
                    {rating.offerId, static_cast<int>(slot) + 1, rating.amount});
            }
        }
        if (stopped()) {
            return result; // asked to stop: a check cut short is no check
        }
        std::fill(answered.begin() + static_cast<std::ptrdiff_t>(first),
                  answered.begin() + static_cast<std::ptrdiff_t>(last), batchReached);
        for (HistoryEntry& row : historyRows(report)) {
            std::string id = row.offerId;
            received[id].push_back(std::move(row));
        }
        if (!report.received.empty()) {
            commit.reports.push_back(std::move(report));
        }
        reach(options, "answered");
        if (stopped()) {
            return result;
        }
    }
    if (!result.reached) {
        return result;
    }
    // The history's tables are where its own opening put them: a history that could not be
    // opened keeps nothing, and then the check may not alert (its alerts would come again).
    if (history != nullptr) {
        history->flush();
        // The runs go into the watch list's own file, in its transaction: a history kept
        // elsewhere cannot share it.
        if (!history->isOpen() || history->path() != store.path()) {
            result.written = false;
        }
    } else {
        commit.reports.clear();
    }

    // Alerts of earlier checks still waiting, by game: judged again against this check.
    std::unordered_map<std::string, std::vector<LoggedAlert>> waiting;
    for (LoggedAlert& alert : store.pendingAlerts()) {
        std::string id = alert.offerId;
        waiting[id].push_back(std::move(alert));
    }

    for (std::size_t i = 0; i < items.size(); ++i) {
        const WatchItem& item = items[i];
        const CostConversion& costing = options.rules.costing;
        WatchCheckPrices prices = splitAtCheck(recordedRows(history, item.offerId), result.timeMs);
        // What this check received decides the current prices, whether or not the history
        // keeps rows for them (it stores only changes).
        prices.current = received[item.offerId];
        const std::optional<double> target =
            amountInHome(item.target, item.targetCurrency, costing);
        const WatchAlertState state{item.targetArmed, lastAlertedInHome(item, costing)};
        CheckedGame game{item, judgeWatchedGame(prices, target, state, options.rules)};
        const WatchAlertState& next = game.verdict.nextState;
        // A game of an answered batch was checked; only one some region sold was priced.
        const bool priced = !prices.current.empty();
        if (priced) {
            game.item.lastAlerted = next.lastAlerted;
            game.item.lastAlertedCurrency = costing.homeCurrency;
            game.item.targetArmed = next.targetArmed;
        } else {
            // Nothing new was seen: earlier prices are no news, and the state stays as it was.
            game.verdict.alert = AlertReason::None;
            game.verdict.nextState = state;
        }
        if (answered[i] || priced) {
            WatchCheckRecord record;
            record.offerId = item.offerId;
            record.checkMs = result.timeMs;
            record.alerted = priced ? next.lastAlerted : std::nullopt;
            record.alertedCurrency = costing.homeCurrency;
            record.priced = priced;
            // The rules' state moves only with prices this check received.
            record.keepsRuleState = priced;
            record.targetArmed = next.targetArmed;
            commit.records.push_back(std::move(record));
            game.item.lastAskedMs = result.timeMs;
            const auto held = waiting.find(item.offerId);
            if (held != waiting.end()) {
                for (LoggedAlert& alert : held->second) {
                    // A new alert of the game says what is true now; the older one is not sent.
                    const AlertStillHolds holds =
                        game.verdict.alert != AlertReason::None
                            ? AlertStillHolds::No
                            : alertStillHolds(alert, prices.current, priced);
                    if (holds == AlertStillHolds::Yes) {
                        alert.judgedMs = result.timeMs;
                        commit.judgedAgain.push_back(alert.id);
                        result.stillWaiting.push_back(alert);
                    } else if (holds == AlertStillHolds::No) {
                        commit.expired.push_back(alert.id);
                    }
                }
            }
        }
        if (priced) {
            game.item.lastCheckedMs = result.timeMs;
        }
        judgeWithdrawn(game);
        if (game.verdict.alert != AlertReason::None) {
            commit.alerts.push_back(loggedAlertOf(game, result.timeMs));
        }
        result.games.push_back(std::move(game));
    }
    reach(options, "judged");
    if (stopped()) {
        return result;
    }
    // The prices, the watch rows and the alerts change together or not at all.
    if (result.written) {
        result.written = store.commitCheck(commit, [&] { reach(options, "writing"); });
    }
    if (!result.written) {
        // Nothing alerts and nothing is marked as alerted: the next check decides afresh.
        for (CheckedGame& game : result.games) {
            game.verdict.alert = AlertReason::None;
        }
        result.stillWaiting.clear();
        return result;
    }
    result.alerts = std::move(commit.alerts);
    reach(options, "committed");
    return result;
}

std::vector<CheckedGame> watchListState(const WatchStore& store, const PriceHistory* history,
                                        const WatchRuleSettings& rules) {
    return watchListState(store.items(), history, rules);
}

std::vector<CheckedGame> watchListState(const std::vector<WatchItem>& items,
                                        const PriceHistory* history,
                                        const WatchRuleSettings& rules) {
    std::vector<CheckedGame> games;
    for (const WatchItem& item : items) {
        const std::vector<HistoryEntry> rows = recordedRows(history, item.offerId);
        std::int64_t at = item.lastCheckedMs.value_or(0);
        for (const HistoryEntry& row : rows) {
            at = std::max(at, row.timeMs);
        }
        // The rows of that time are the check's own; judged without an alert to send.
        WatchVerdict verdict = judgeWatchedGame(
            splitAtCheck(rows, at), amountInHome(item.target, item.targetCurrency, rules.costing),
            WatchAlertState{item.targetArmed, lastAlertedInHome(item, rules.costing)}, rules);
        verdict.alert = AlertReason::None;
        games.push_back({item, std::move(verdict)});
        judgeWithdrawn(games.back());
    }
    return games;
}

} // namespace pricewren
