#include "prices/price_query.h"

#include "platform/platform.h"
#include "platform/window_ops.h"
#include "prices/price_cells.h"
#include "prices/price_run_report.h"
#include "prices/price_table_snapshot.h"
#include "prices/rating_answer.h"
#include "prices/rating_request.h"
#include "prices/region_table.h"
#include "prices/run_price_table.h"
#include "support/core/texts.h"
#include "support/globals/program_globals.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace pricewren {

namespace {

constexpr std::size_t kMaxSelectedRows = 300;

std::atomic<bool> running{false};
std::atomic<long> lateRegionGiveUpMs{kLateRegionGiveUp.count()};

std::mutex optionsMutex;
BatchOptions batchOptions;
std::function<void(WindowOps&)> runEndHook;
PriceRunStats lastStats;

std::function<void(WindowOps&)> currentRunEndHook() {
    std::lock_guard lock(optionsMutex);
    return runEndHook;
}

BatchOptions currentBatchOptions() {
    std::lock_guard lock(optionsMutex);
    return batchOptions;
}

// Every progress text of the run goes through here: one place decides where it is shown.
void showRunProgress(WindowOps& window, const std::string& text) {
    window.setControlText("status", text);
}

// The country codes of the regions (1..23), in the order given, joined with "、".
std::string countryCodes(const std::vector<int>& regions) {
    std::string codes;
    for (int k : regions) {
        if (const Region* region = regionAt(k)) {
            codes += codes.empty() ? "" : "、";
            codes += region->countryCode;
        }
    }
    return codes;
}

// "正在查询 TW 区域的价格" for one region; several awaited regions are all named.
std::string awaitedText(const std::vector<int>& regions) {
    return concatTexts({"正在查询 ", countryCodes(regions), " 区域的价格"});
}

std::string givenUpText(const std::vector<int>& regions) {
    return concatTexts({"已放弃等待 ", countryCodes(regions), " 区域的价格"});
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

// Called on the run's thread whenever the run has changed the price table (after each
// region's answer is applied) and once at its end; the window's settled copy of the table is
// published from here.
void afterPriceTableChange(const std::vector<PriceRecord>& table) {
    publishPriceTableSnapshot(table);
}

// The rate fields and the display mode as the window holds them now, in one trip.
struct CellSettings {
    std::array<std::string, kRegionCount> rateTexts;
    std::array<double, kRegionCount> rates{};
    std::optional<DisplayMode> mode;
};

CellSettings readCellSettings(WindowOps& window) {
    CellSettings settings;
    platform::runOnGuiThread([&] {
        for (const Region& region : regionTable()) {
            const auto slot = static_cast<std::size_t>(region.index - 1);
            settings.rateTexts[slot] = window.controlText(region.rateFieldName);
        }
        settings.mode = checkedDisplayMode(window);
    });
    for (std::size_t k = 0; k < settings.rates.size(); ++k) {
        settings.rates[k] = readRate(settings.rateTexts[k]);
    }
    return settings;
}

// One price run: the rows it asks for, the table it fills and what each region brought.
class PriceRun {
public:
    explicit PriceRun(WindowOps& window) : window_(window), list_(window.gameList()) {}

    void run();

private:
    void takeSelectedRows();
    void onAnswer(int k, BatchAnswer&& answer);
    void showArrived();
    void showCells(const std::vector<int>& regionsOf, const std::vector<std::string>& offers,
                   const std::vector<int>& regionsForAll, const CellSettings& settings);
    std::vector<int> awaitedRegions() const;
    std::vector<int> givenUpRegions() const;
    PriceRunReport makeReport(const CellSettings& settings) const;
    void refreshDetails();

    WindowOps& window_;
    GameList& list_;
    std::vector<int> rows_;
    std::vector<std::string> offerIds_;
    std::unordered_set<std::string> asked_;
    RunPriceTable table_{priceTable()};
    std::array<std::vector<RatingResult>, kRegionCount> received_;
    std::array<bool, kRegionCount> finished_{};
    std::array<bool, kRegionCount> givenUp_{};
    std::array<bool, kRegionCount> answered_{}; // an answer with a body was read
    std::array<bool, kRegionCount> unshown_{};  // answered, cells not shown yet
    std::vector<std::string> madeUnshown_;      // offers whose records were made since
    PriceRunStats stats_;
};

void PriceRun::takeSelectedRows() {
    // The rows queryPrices counted (the list is disabled) and their offers, in one trip.
    platform::runOnGuiThread([&] {
        rows_ = list_.selectedRows();
        offerIds_.reserve(rows_.size());
        for (int row : rows_) {
            offerIds_.push_back(list_.cell(row, column::offerId));
        }
    });
    asked_.insert(offerIds_.begin(), offerIds_.end());
}

std::vector<int> PriceRun::awaitedRegions() const {
    std::vector<int> regions;
    for (int k = 1; k <= kRegionCount; ++k) {
        if (!finished_[static_cast<std::size_t>(k - 1)]) {
            regions.push_back(k);
        }
    }
    return regions;
}

std::vector<int> PriceRun::givenUpRegions() const {
    std::vector<int> regions;
    for (int k = 1; k <= kRegionCount; ++k) {
        if (givenUp_[static_cast<std::size_t>(k - 1)]) {
            regions.push_back(k);
        }
    }
    return regions;
}

void PriceRun::refreshDetails() {
    if (const auto hook = currentRunEndHook()) {
        hook(window_);
    }
}

// Writes, for every selected row whose offer has a record, the cells of the regions in
// regionsForAll, and for the rows of `offers` also those of regionsOf. Cell texts are made on
// the run's thread; the window thread only matches rows by the offer each holds now (the search
// may have moved rows meanwhile) and hands the batch to the list.
void PriceRun::showCells(const std::vector<int>& regionsOf, const std::vector<std::string>& offers,
                         const std::vector<int>& regionsForAll, const CellSettings& settings) {
    if (!settings.mode) {
        return;
    }
    const DisplayMode mode = *settings.mode;
    std::unordered_map<std::string, std::vector<std::pair<int, std::string>>> texts;
    auto add = [&](const std::string& id, int k) {
        if (const PriceRecord* record = table_.find(id)) {
            const auto slot = static_cast<std::size_t>(k - 1);
            texts[id].emplace_back(column::firstPrice + k - 1,
                                   priceCellText(mode, record->prices[slot], settings.rates[slot]));
        }
    };
    for (const std::string& id : offerIds_) {
        if (texts.contains(id)) {
            continue; // an offer selected in two rows
        }
        for (int k : regionsForAll) {
            add(id, k);
        }
    }
    for (const std::string& id : offers) {
        for (int k : regionsOf) {
            add(id, k);
        }
    }
    platform::runOnGuiThread([&] {
        std::vector<CellText> cells;
        for (int row : rows_) {
            const std::string id = list_.cell(row, column::offerId);
            auto made = texts.find(id);
            if (made == texts.end()) {
                // A row that the search filled with another priced offer meanwhile shows that
                // offer's prices, as every priced row does.
                for (int k : regionsForAll) {
                    add(id, k);
                }
                made = texts.find(id);
                if (made == texts.end()) {
                    continue;
                }
            }
            for (const auto& [column, text] : made->second) {
                cells.push_back({row, column, text});
            }
        }
        if (!cells.empty()) {
            list_.setCells(std::move(cells));
        }
    });
}

void PriceRun::onAnswer(int k, BatchAnswer&& answer) {
    const auto slot = static_cast<std::size_t>(k - 1);
    finished_[slot] = true;
    if (answer.givenUp) {
        // No word in time: nothing of it goes into the table, the cells or the history.
        givenUp_[slot] = true;
        return;
    }
    answered_[slot] = answer.status == 200 && !answer.body.empty();
    stats_.answersTooLarge += answer.tooLarge ? 1 : 0;
    stats_.largestBodyRead = std::max(stats_.largestBodyRead, answer.body.size());
    // Read the answer, then let its body go before anything else happens.
    received_[slot] = readRatingAnswer(answer.body, asked_);
    answer = {};
    for (std::string& id : table_.apply(k, received_[slot])) {
        madeUnshown_.push_back(std::move(id));
    }
    unshown_[slot] = true;
    afterPriceTableChange(priceTable());
}

void PriceRun::showArrived() {
    // The arrived regions' cells for every row with a record, and for the rows whose records
    // were made since the last showing, the cells of the regions shown before.
    std::vector<int> arrived;
    std::vector<int> shownBefore;
    for (int k = 1; k <= kRegionCount; ++k) {
        const auto slot = static_cast<std::size_t>(k - 1);
        if (unshown_[slot]) {
            arrived.push_back(k);
        } else if (finished_[slot] && !givenUp_[slot]) {
            shownBefore.push_back(k);
        }
    }
    if (arrived.empty()) {
        return;
    }
    showCells(shownBefore, madeUnshown_, arrived, readCellSettings(window_));
    unshown_ = {};
    madeUnshown_.clear();
    refreshDetails();
    if (const std::vector<int> awaited = awaitedRegions(); !awaited.empty()) {
        showRunProgress(window_, awaitedText(awaited));
    }
}

PriceRunReport PriceRun::makeReport(const CellSettings& settings) const {
    // In region order, then answer order, whatever order the answers came in.
    PriceRunReport report;
    report.time = std::chrono::system_clock::now();
    for (std::size_t slot = 0; slot < received_.size(); ++slot) {
        for (const RatingResult& result : received_[slot]) {
            report.received.push_back({result.offerId, static_cast<int>(slot) + 1, result.amount});
        }
    }
    report.rateTexts = settings.rateTexts;
    // What the history needs to tell "unchanged" from "not asked" and "no answer".
    report.askedOfferIds = offerIds_;
    report.regionAnswered = answered_;
    report.dataRegion = globalsReady() ? globals().dataRegionCode : std::string();
    return report;
}

void PriceRun::run() {
    takeSelectedRows();
    stats_.answerCap = ratingAnswerCap(offerIds_.size());

    // All 23 regions at once; each answer is read the moment it is complete, and the answers
    // that complete together are shown together.
    std::vector<BatchRequest> requests;
    requests.reserve(kRegionCount);
    const std::string offers = offerIdList(offerIds_);
    for (int k = 1; k <= kRegionCount; ++k) {
        requests.push_back(ratingRequest(k, offers));
        requests.back().maxBodyBytes = stats_.answerCap;
    }
    showRunProgress(window_, awaitedText(awaitedRegions()));
    BatchOptions options = currentBatchOptions();
    // Only stragglers are given up: while most regions are still out, the service is slow for
    // everyone and the requests' own deadline decides.
    options.giveUpAfterMs = lateRegionGiveUpMs.load();
    options.giveUpOnceFinished = kRegionCount / 2 + 1;
    BatchStats batchStats;
    runRequestBatchEach(
        requests, options,
        [this](std::size_t i, BatchAnswer&& answer) {
            onAnswer(static_cast<int>(i) + 1, std::move(answer));
        },
        [this] { showArrived(); }, &batchStats);
    stats_.connections = batchStats.connectionsOpened;
    stats_.givenUpRegions = givenUpRegions();

    // The rates as the fields hold them now, after the last answer.
    const CellSettings settings = readCellSettings(window_);
    notifyPriceRunObserver(makeReport(settings));

    // Every cell of the selected rows in one batch, in the mode checked now; a region given up
    // keeps the texts its cells had.
    std::vector<int> shown;
    for (int k = 1; k <= kRegionCount; ++k) {
        if (!givenUp_[static_cast<std::size_t>(k - 1)]) {
            shown.push_back(k);
        }
    }
    showCells({}, {}, shown, settings);
    afterPriceTableChange(priceTable());
    refreshDetails();
    // The run's progress leaves the status bar with it; a region given up stays named there.
    showRunProgress(window_, stats_.givenUpRegions.empty() ? std::string()
                                                           : givenUpText(stats_.givenUpRegions));
    std::lock_guard lock(optionsMutex);
    lastStats = stats_;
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

void setLateRegionGiveUp(std::chrono::milliseconds after) {
    lateRegionGiveUpMs.store(static_cast<long>(std::max<long long>(1, after.count())));
}

long lastPriceRunConnections() {
    std::lock_guard lock(optionsMutex);
    return lastStats.connections;
}

PriceRunStats lastPriceRunStats() {
    std::lock_guard lock(optionsMutex);
    return lastStats;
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
    PriceRun(window).run();
    GameList& list = window.gameList();
    list.setEnabled(true);
    list.setFocus();
    running.store(false);
}

} // namespace pricewren
