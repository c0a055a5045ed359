#include "prices/price_run.h"

#include "catalog/game_row.h"
#include "prices/price_age.h"
#include "prices/price_cells.h"
#include "prices/rating_answer.h"
#include "prices/run_price_table.h"
#include "prices/store_prices.h"
#include "support/core/numbers.h"
#include "support/core/texts.h"

#include <algorithm>
#include <unordered_set>

namespace pricewren {

namespace {

// How many region names a progress text lists before it counts the rest.
constexpr std::size_t kNamedAwaitedRegions = 5;

// "1.2": seconds with one decimal, without a trailing zero; below a second two decimals ("0.04"),
// so that a quick run is not said to have taken no time.
std::string secondsText(std::chrono::milliseconds took) {
    const double seconds = static_cast<double>(took.count()) / 1000.0;
    return formatNumber(roundHalfAway(seconds, seconds < 1.0 ? 2 : 1));
}

std::size_t slotOf(int k) {
    return static_cast<std::size_t>(k - 1);
}

// One run: the offers it asks for, the table it fills and what each region brought.
class PriceRun {
public:
    explicit PriceRun(PriceRunInput&& input)
        : input_(std::move(input)), started_(std::chrono::steady_clock::now()),
          table_(input_.table, std::chrono::system_clock::now()) {
        for (std::size_t k = 0; k < rates_.size(); ++k) {
            rates_[k] = readRate(input_.rateTexts[k]);
        }
    }

    PriceRunResult run(const PriceRunProgressSink& onProgress);

private:
    void onAnswer(RegionPrices&& prices);
    void showArrived(const PriceRunProgressSink& onProgress);
    std::optional<PriceCells> cellsOf(const std::vector<int>& regionsOf,
                                      const std::vector<std::string>& offers,
                                      const std::vector<int>& regionsForAll) const;
    std::vector<int> awaitedRegions() const;
    PriceRunReport makeReport() const;

    bool olderPricesShown() const;

    PriceRunInput input_;
    std::chrono::steady_clock::time_point started_;
    RunPriceTable table_;
    std::array<double, kRegionCount> rates_{};
    std::array<std::vector<RatingResult>, kRegionCount> received_;
    std::array<bool, kRegionCount> finished_{};
    std::array<bool, kRegionCount> givenUp_{};
    std::array<bool, kRegionCount> answered_{};  // an answer with a body was read
    std::array<bool, kRegionCount> unshown_{};   // answered, cells not shown yet
    std::array<bool, kRegionCount> rated_{};     // that answer was the rating service's
    std::array<bool, kRegionCount> failed_{};    // no rating answer, neither given up nor stopped
    std::array<bool, kRegionCount> connected_{}; // the exchange got as far as a status
    std::vector<std::string> madeUnshown_;       // offers whose records were made since
    int invalidPrices_ = 0;                      // results whose amount was no price
};

std::vector<int> PriceRun::awaitedRegions() const {
    std::vector<int> regions;
    for (int k = 1; k <= kRegionCount; ++k) {
        if (!finished_[slotOf(k)]) {
            regions.push_back(k);
        }
    }
    return regions;
}

// The cells of the regions in regionsForAll for every asked offer with a record, and for the
// offers of `offers` also those of regionsOf.
std::optional<PriceCells> PriceRun::cellsOf(const std::vector<int>& regionsOf,
                                            const std::vector<std::string>& offers,
                                            const std::vector<int>& regionsForAll) const {
    if (!input_.mode) {
        return std::nullopt;
    }
    PriceCells cells;
    cells.mode = *input_.mode;
    cells.rates = rates_;
    auto add = [&](const std::string& id, const std::vector<int>& regions) {
        if (const PriceRecord* record = table_.find(id)) {
            CellTexts more = cellsOfRecord(*record, regions, cells.mode, rates_);
            CellTexts& texts = cells.byOffer[id];
            texts.insert(texts.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
        }
    };
    for (const std::string& id : input_.offerIds) {
        if (!cells.byOffer.contains(id)) { // an offer selected in two rows is done once
            add(id, regionsForAll);
        }
    }
    for (const std::string& id : offers) {
        add(id, regionsOf);
    }
    return cells;
}

void PriceRun::onAnswer(RegionPrices&& prices) {
    const std::size_t slot = slotOf(prices.region);
    finished_[slot] = true;
    if (prices.givenUp) {
        // No word in time: nothing of it goes into the table, the cells or the history.
        givenUp_[slot] = true;
        return;
    }
    answered_[slot] = prices.answered;
    rated_[slot] = prices.answered && prices.ratingAnswer;
    failed_[slot] = !prices.stopped && !rated_[slot];
    connected_[slot] = prices.status != 0;
    received_[slot] = std::move(prices.results);
    for (const RatingResult& result : received_[slot]) {
        // Kept as received (the history keeps it out of its amounts), counted for the report.
        if (!result.amount.empty() && result.amount != "0" && !priceAmount(result.amount)) {
            ++invalidPrices_;
        }
    }
    for (std::string& id : table_.apply(prices.region, received_[slot])) {
        madeUnshown_.push_back(std::move(id));
    }
    unshown_[slot] = true;
}

void PriceRun::showArrived(const PriceRunProgressSink& onProgress) {
    // The arrived regions' cells for every offer with a record, and for the offers whose
    // records were made since the last showing, the cells of the regions shown before.
    std::vector<int> arrived;
    std::vector<int> shownBefore;
    for (int k = 1; k <= kRegionCount; ++k) {
        const std::size_t slot = slotOf(k);
        if (unshown_[slot]) {
            arrived.push_back(k);
        } else if (finished_[slot] && !givenUp_[slot]) {
            shownBefore.push_back(k);
        }
    }
    if (arrived.empty()) {
        return;
    }
    PriceRunProgress progress;
    progress.awaited = awaitedRegions();
    progress.cells = cellsOf(shownBefore, madeUnshown_, arrived);
    progress.table = &input_.table;
    unshown_ = {};
    madeUnshown_.clear();
    if (onProgress) {
        onProgress(progress);
    }
}

bool PriceRun::olderPricesShown() const {
    for (const std::string& id : input_.offerIds) {
        if (const PriceRecord* record = table_.find(id)) {
            for (int k = 1; k <= kRegionCount; ++k) {
                if (olderPriceTime(*record, k)) {
                    return true;
                }
            }
        }
    }
    return false;
}

PriceRunReport PriceRun::makeReport() const {
    // In region order, then answer order, whatever order the answers came in.
    PriceRunReport report;
    report.time = std::chrono::system_clock::now();
    for (std::size_t slot = 0; slot < received_.size(); ++slot) {
        for (const RatingResult& result : received_[slot]) {
            report.received.push_back(
                {result.offerId, static_cast<int>(slot) + 1, result.amount, result.regular});
        }
    }
    report.rateTexts = input_.rateTexts;
    // What the history needs to tell "unchanged" from "not asked" and "no answer".
    report.askedOfferIds = input_.offerIds;
    report.regionAnswered = answered_;
    report.dataRegion = input_.dataRegion;
    return report;
}

PriceRunResult PriceRun::run(const PriceRunProgressSink& onProgress) {
    PriceRunResult result;
    BatchOptions options = input_.batch;
    // Only stragglers are given up: while most regions are still out, the service is slow for
    // everyone and the requests' own deadline decides.
    options.giveUpAfterMs =
        static_cast<long>(std::max<long long>(1, input_.lateRegionGiveUp.count()));
    options.giveUpOnceFinished = kRegionCount / 2 + 1;
    const StorePricesStats asked = askStorePrices(
        input_.offerIds, allRegionIndexes(), options,
        [this](RegionPrices&& prices) { onAnswer(std::move(prices)); },
        [this, &onProgress] { showArrived(onProgress); });

    result.stats.connections = asked.connections;
    result.stats.answerCap = asked.answerCap;
    result.stats.largestBodyRead = asked.largestBodyRead;
    result.stats.answersTooLarge = asked.answersTooLarge;
    result.stats.invalidPrices = invalidPrices_;
    bool anyConnected = false;
    for (int k = 1; k <= kRegionCount; ++k) {
        const std::size_t slot = slotOf(k);
        if (givenUp_[slot]) {
            result.stats.givenUpRegions.push_back(k);
        } else if (failed_[slot]) {
            result.stats.failedRegions.push_back(k);
            anyConnected = anyConnected || connected_[slot];
        } else if (rated_[slot]) {
            ++result.stats.answeredRegions;
        }
        // Neither: the run was stopped before the region came.
    }
    result.stats.storeUnreachable =
        result.stats.failedRegions.size() == static_cast<std::size_t>(kRegionCount) &&
        !anyConnected;
    result.stopped = input_.batch.stop.stop_requested();
    result.report = makeReport();
    // The offers asked now have been asked at this run's time: a price of theirs that this run
    // did not bring is an older one from here on.
    table_.markAsked(input_.offerIds);
    // A region whose rating answer left an asked offer out does not sell it.
    for (int k = 1; k <= kRegionCount; ++k) {
        const std::size_t slot = slotOf(k);
        if (!rated_[slot]) {
            continue;
        }
        std::unordered_set<std::string_view> named;
        for (const RatingResult& result : received_[slot]) {
            named.insert(result.offerId);
        }
        std::vector<std::string> unnamed;
        for (const std::string& id : input_.offerIds) {
            if (!named.contains(id)) {
                unnamed.push_back(id);
            }
        }
        table_.markNotSold(k, unnamed);
    }

    // Every cell of the selected rows in one batch; a region given up keeps the texts its
    // cells had.
    std::vector<int> shown;
    for (int k = 1; k <= kRegionCount; ++k) {
        if (!givenUp_[slotOf(k)]) {
            shown.push_back(k);
        }
    }
    result.cells = cellsOf({}, {}, shown);
    result.stats.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started_);
    // The run's progress leaves the status line with it; what failed stays named there.
    result.statusText =
        runEndText(result.stats, input_.offerIds.size(), result.stopped, olderPricesShown());
    result.table = std::move(input_.table);
    return result;
}

} // namespace

PriceRunRefusal checkPriceRun(const std::array<std::string, kRegionCount>& rateTexts,
                              std::size_t selectedRows) {
    for (const std::string& rate : rateTexts) {
        if (rate.empty()) {
            return PriceRunRefusal::MissingRate;
        }
    }
    if (selectedRows > kMaxSelectedRows) {
        return PriceRunRefusal::TooManyRows;
    }
    return PriceRunRefusal::None;
}

std::string_view refusalText(PriceRunRefusal refusal) {
    switch (refusal) {
    case PriceRunRefusal::MissingRate:
        return "请先更新/手动输入汇率! ";
    case PriceRunRefusal::TooManyRows:
        return "一次性选中游戏数量请不要大于300!";
    case PriceRunRefusal::None:
        break;
    }
    return {};
}

std::string regionNames(const std::vector<int>& regions) {
    std::string names;
    for (int k : regions) {
        if (const Region* region = regionAt(k)) {
            names += names.empty() ? "" : "、";
            names += region->priceColumnName;
        }
    }
    return names;
}

std::string awaitedRegionsText(const std::vector<int>& regions) {
    if (regions.size() <= kNamedAwaitedRegions) {
        return concatTexts({"正在查询 ", regionNames(regions), " 区域的价格"});
    }
    const std::vector<int> first(
        regions.begin(), regions.begin() + static_cast<std::ptrdiff_t>(kNamedAwaitedRegions));
    return concatTexts({"正在查询 ", regionNames(first), " 等 ",
                        formatInteger(static_cast<long long>(regions.size())), " 个区域的价格"});
}

std::string givenUpRegionsText(const std::vector<int>& regions) {
    return concatTexts({"已放弃等待 ", regionNames(regions), " 区域的价格"});
}

std::string runEndText(const PriceRunStats& stats, std::size_t games, bool stopped,
                       bool olderPricesShown) {
    std::vector<std::string> parts;
    if (stopped) {
        parts.emplace_back("价格查询已取消");
    } else if (stats.answeredRegions == 0 && stats.storeUnreachable) {
        parts.emplace_back("价格查询失败: 无法连接商店");
    } else if (stats.answeredRegions == 0 && !stats.failedRegions.empty() &&
               stats.givenUpRegions.empty()) {
        parts.emplace_back("价格查询失败: 商店没有给出价格");
    } else if (!stats.failedRegions.empty()) {
        parts.push_back(
            concatTexts({"价格查询失败: ", regionNames(stats.failedRegions), " 区域没有回应"}));
    }
    if (!stopped && !stats.givenUpRegions.empty()) {
        parts.push_back(givenUpRegionsText(stats.givenUpRegions));
    }
    if (stats.answeredRegions > 0) {
        parts.push_back(concatTexts({"已查询 ", formatInteger(static_cast<long long>(games)),
                                     " 个游戏 · ", formatInteger(stats.answeredRegions),
                                     " 区 · 用时 ", secondsText(stats.took), " 秒"}));
    }
    if (olderPricesShown) {
        parts.emplace_back("灰色为旧价格");
    }
    if (stats.invalidPrices > 0) {
        parts.push_back(formatInteger(stats.invalidPrices) + " 个价格无效,未计入");
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : " · ") + part;
    }
    return text;
}

CellTexts cellsOfRecord(const PriceRecord& record, const std::vector<int>& regions,
                        DisplayMode mode, const std::array<double, kRegionCount>& rates) {
    CellTexts cells;
    cells.reserve(regions.size());
    for (int k : regions) {
        if (k < 1 || k > kRegionCount) {
            continue;
        }
        const std::size_t slot = slotOf(k);
        cells.emplace_back(column::firstPrice + k - 1,
                           isNotSold(record, k)
                               ? std::string(notSoldText)
                               : priceCellText(mode, record.prices[slot], rates[slot]));
    }
    return cells;
}

PriceRunResult runPrices(PriceRunInput input, const PriceRunProgressSink& onProgress) {
    return PriceRun(std::move(input)).run(onProgress);
}

} // namespace pricewren
