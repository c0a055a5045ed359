#include "prices/price_query.h"

#include "platform/platform.h"
#include "platform/window_ops.h"
#include "prices/price_cells.h"
#include "prices/price_run_report.h"
#include "prices/rating_answer.h"
#include "prices/rating_request.h"
#include "prices/region_table.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace pricewren {

namespace {

constexpr std::size_t kMaxSelectedRows = 300;

std::atomic<bool> running{false};
std::atomic<long> lastConnections{0};

std::mutex optionsMutex;
BatchOptions batchOptions;
std::function<void(WindowOps&)> runEndHook;

std::function<void(WindowOps&)> currentRunEndHook() {
    std::lock_guard lock(optionsMutex);
    return runEndHook;
}

BatchOptions currentBatchOptions() {
    std::lock_guard lock(optionsMutex);
    return batchOptions;
}

std::string progressText(int k) {
    const Region* region = regionAt(k);
    return concatTexts({"正在查询 ", region != nullptr ? region->countryCode : "", " 区域的价格"});
}

// The display mode the buttons choose: the first checked of the three, in this order.
std::optional<DisplayMode> checkedDisplayMode(const WindowOps& window) {
    if (window.isChecked("sourceandrmb")) {
        return DisplayMode::SourceAndRmb;
    }
    if (window.isChecked("sourceonly")) {
        return DisplayMode::SourceOnly;
    }
    if (window.isChecked("rmbonly")) {
        return DisplayMode::RmbOnly;
    }
    return std::nullopt;
}

std::vector<PriceRecord>& priceTable() {
    static std::vector<PriceRecord> spare; // only before the program's globals exist (tests)
    return globalsReady() ? globals().priceTable : spare;
}

} // namespace

bool priceQueryRunning() {
    return running.load();
}

void setPriceQueryBatchOptions(const BatchOptions& options) {
    std::lock_guard lock(optionsMutex);
    batchOptions = options;
}

void setPriceRunEndHook(std::function<void(WindowOps&)> hook) {
    std::lock_guard lock(optionsMutex);
    runEndHook = std::move(hook);
}

long lastPriceRunConnections() {
    return lastConnections.load();
}

void queryPrices(WindowOps& window) {
    if (running.load()) {
        return; // the list is disabled during a run; nothing else may start a second one
    }
    for (const Region& region : regionTable()) {
        if (window.controlText(region.rateFieldName).empty()) {
            platform::messageBox("请先更新/手动输入汇率! ", "提示");
            return;
        }
    }
    GameList& list = window.gameList();
    if (list.selectedRows().size() > kMaxSelectedRows) {
        platform::messageBox("一次性选中游戏数量请不要大于300!", "提示");
        return;
    }
    list.setEnabled(false);
    running.store(true);
    // A run that fails on its way (it is logged) must not leave the list disabled for good.
    platform::startThread([&window] { priceQueryRun(window); },
                          [&window](const std::string&) {
                              window.gameList().setEnabled(true);
                              window.gameList().setFocus();
                              running.store(false);
                          });
}

void priceQueryRun(WindowOps& window) {
    running.store(true);
    GameList& list = window.gameList();

    // The rows queryPrices counted (the list is disabled) and their offers, in one trip.
    std::vector<int> rows;
    std::vector<std::string> offerIds;
    platform::runOnGuiThread([&] {
        rows = list.selectedRows();
        offerIds.reserve(rows.size());
        for (int row : rows) {
            offerIds.push_back(list.cell(row, column::offerId));
        }
    });
    const std::string offers = offerIdList(offerIds);

    // All 23 regions at once. The status line names the first region, in table order, whose
    // answer is still awaited.
    std::vector<BatchRequest> requests;
    requests.reserve(kRegionCount);
    for (int k = 1; k <= kRegionCount; ++k) {
        requests.push_back(ratingRequest(k, offers));
    }
    std::vector<bool> answered(requests.size(), false);
    std::size_t firstAwaited = 0;
    window.setControlText("status", progressText(1));
    BatchStats stats;
    std::vector<BatchAnswer> answers = runRequestBatch(
        requests, currentBatchOptions(),
        [&](std::size_t i) {
            answered[i] = true;
            std::size_t next = firstAwaited;
            while (next < answered.size() && answered[next]) {
                ++next;
            }
            if (next != firstAwaited) {
                firstAwaited = next;
                if (next < answered.size()) {
                    window.setControlText("status", progressText(static_cast<int>(next) + 1));
                }
            }
        },
        &stats);
    lastConnections.store(stats.connectionsOpened);

    // Answers go into the price table in region order, as if asked one after the other.
    PriceRunReport report;
    report.time = std::chrono::system_clock::now();
    PriceTableWriter table(priceTable());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        for (const RatingResult& result : readRatingAnswer(answers[i].body)) {
            table.store(k, result);
            report.received.push_back({result.offerId, k, result.amount});
        }
    }
    answers.clear();

    // The rates as the fields hold them now, after the last answer.
    std::array<float, kRegionCount> rates{};
    platform::runOnGuiThread([&] {
        for (const Region& region : regionTable()) {
            const auto slot = static_cast<std::size_t>(region.index - 1);
            report.rateTexts[slot] = window.controlText(region.rateFieldName);
        }
    });
    for (std::size_t k = 0; k < rates.size(); ++k) {
        rates[k] = readRate(report.rateTexts[k]);
    }
    notifyPriceRunObserver(report);

    // The cell texts are made here, off the window thread, for the offers the rows held when
    // the run began; the window thread only matches rows and hands the batch to the list.
    std::optional<DisplayMode> mode;
    platform::runOnGuiThread([&] { mode = checkedDisplayMode(window); });
    std::unordered_map<std::string, std::array<std::string, kRegionCount>> texts;
    auto textsOf = [&](const PriceRecord& record) {
        std::array<std::string, kRegionCount> row;
        for (std::size_t k = 0; k < row.size(); ++k) {
            row[k] = priceCellText(*mode, record.prices[k], rates[k]);
        }
        return row;
    };
    if (mode) {
        for (const std::string& id : offerIds) {
            if (const PriceRecord* record = table.find(id); record != nullptr) {
                texts.try_emplace(id, textsOf(*record));
            }
        }
    }

    // Every cell of the selected rows in one batch. Each row is matched by the offer id it
    // holds now: the search may have moved rows meanwhile.
    platform::runOnGuiThread([&] {
        std::vector<CellText> cells;
        cells.reserve(rows.size() * static_cast<std::size_t>(kRegionCount));
        for (int row : rows) {
            const std::string id = list.cell(row, column::offerId);
            const PriceRecord* record = table.find(id);
            if (record == nullptr || !mode) {
                continue;
            }
            auto made = texts.find(id);
            if (made == texts.end()) {
                made = texts.try_emplace(id, textsOf(*record)).first;
            }
            for (std::size_t k = 0; k < made->second.size(); ++k) {
                cells.push_back({row, column::firstPrice + static_cast<int>(k), made->second[k]});
            }
        }
        if (!cells.empty()) {
            list.setCells(std::move(cells));
        }
    });

    if (const auto hook = currentRunEndHook()) {
        hook(window);
    }
    list.setEnabled(true);
    list.setFocus();
    running.store(false);
}

} // namespace pricewren
