#include "app/price_query_wiring.h"

#include "app/cost_wiring.h"
#include "app/rate_wiring.h"
#include "platform/platform.h"
#include "prices/landed_cost.h"
#include "prices/price_age.h"
#include "prices/price_table_snapshot.h"
#include "prices/store_address_query.h"
#include "prices/store_prices.h"
#include "support/globals/program_globals.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/rate_field.h"
#include "ui/window_ops.h"

#include <QTimer>
#include <atomic>
#include <cstdio>
#include <exception>
#include <string_view>
#include <unordered_map>

namespace pricewren {

namespace {

std::atomic<int> busyWirings{0};

constexpr const char* kWiringName = "priceQuery";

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

void noteFailure(const char* what) {
    std::fprintf(stderr, "pricewren: price query: %s\n", what);
}

std::int64_t millisecondsOf(std::optional<std::chrono::system_clock::time_point> time) {
    return time ? std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch())
                      .count()
                : 0;
}

} // namespace

// The kept prices the window shows: the table a run in flight last published, or the program's
// price table between runs.
class PriceQueryWiring::KeptPrices {
public:
    explicit KeptPrices(bool runInFlight) {
        if (runInFlight) {
            snapshot_ = priceTableSnapshot();
            return;
        }
        for (const PriceRecord& record : priceTable()) {
            first_.try_emplace(record.offerId, &record); // the first record of an id counts
        }
    }
    const PriceRecord* find(const std::string& offerId) const {
        if (snapshot_) {
            return snapshot_->find(offerId);
        }
        const auto found = first_.find(offerId);
        return found == first_.end() ? nullptr : found->second;
    }

private:
    std::shared_ptr<const PriceTableSnapshot> snapshot_;
    std::unordered_map<std::string_view, const PriceRecord*> first_;
};

PriceQueryWiring::PriceQueryWiring(WindowOps& window, QObject* parent)
    : QObject(parent), window_(window) {
    setObjectName(QString::fromLatin1(kWiringName));
}

PriceQueryWiring::~PriceQueryWiring() {
    work_.stopAndWait();
    // Going away: whoever listened is told nothing more.
    if (busy_) {
        busyWirings.fetch_sub(1);
        busy_ = false;
    }
}

void PriceQueryWiring::setBusy(bool busy) {
    if (busy != busy_) {
        busyWirings.fetch_add(busy ? 1 : -1);
        busy_ = busy;
        emit busyChanged(busy);
    }
}

PriceRunStats PriceQueryWiring::lastStats() const {
    std::lock_guard lock(statsMutex_);
    return lastStats_;
}

void PriceQueryWiring::refreshDetails() {
    if (detailsHook_) {
        detailsHook_();
    }
}

void PriceQueryWiring::queryPrices() {
    if (busy_ && !startPending_) {
        return; // one run at a time
    }
    const bool wasPending = startPending_;
    startPending_ = false;
    std::array<std::string, kRegionCount> rateTexts = rateFieldTexts(window_);
    GameList& list = window_.gameList();
    std::vector<int> rows = list.selectedRows();
    if (const PriceRunRefusal refusal = checkPriceRun(rateTexts, rows.size());
        refusal != PriceRunRefusal::None) {
        setBusy(false);
        ui::messageBox(refusalText(refusal), "提示");
        return;
    }

    PriceRunInput input;
    input.offerIds.reserve(rows.size());
    for (int row : rows) {
        input.offerIds.push_back(list.cell(row, column::offerId));
    }
    input.rateTexts = std::move(rateTexts);
    input.mode = checkedDisplayMode(window_);
    input.table = priceTable();
    input.dataRegion = globalsReady() ? globals().dataRegionCode : std::string();
    input.batch = batchOptions_;
    input.lateRegionGiveUp = lateRegionGiveUp_;
    runRows_ = std::move(rows);
    runOffers_ = input.offerIds;

    // The list stays open: the user reads, scrolls, sorts and searches it while the run is out.
    if (!wasPending) {
        setBusy(true);
    }
    try {
        window_.setControlText(statusBarLabel, awaitedRegionsText(allRegionIndexes()));
    } catch (const std::exception& e) {
        // A run that fails on its way must not leave the query busy for good.
        noteFailure(e.what());
        endRun();
        return;
    }
    startRun(std::move(input));
}

void PriceQueryWiring::cancel() {
    if (startPending_) {
        // The address query's run has not started yet: it does not.
        startPending_ = false;
        setBusy(false);
        return;
    }
    if (busy_) {
        work_.requestStop();
    }
}

void PriceQueryWiring::startRun(PriceRunInput input) {
    auto body = [this, input = std::move(input)](std::stop_token stop) mutable {
        try {
            input.batch.stop = stop;
            auto result = std::make_shared<PriceRunResult>(
                runPrices(std::move(input), [this](const PriceRunProgress& progress) {
                    // Readers outside the run see the table as each burst left it.
                    publishPriceTableSnapshot(*progress.table);
                    work_.post([this, awaited = progress.awaited, cells = progress.cells] {
                        showProgress(awaited, cells);
                    });
                }));
            if (!result->stopped) {
                notifyPriceRunObserver(result->report);
            }
            publishPriceTableSnapshot(result->table);
            work_.post([this, result] { finishRun(result); });
        } catch (const std::exception& e) {
            noteFailure(e.what());
            work_.post([this] { endRun(); });
        }
    };
    if (!work_.start(body)) {
        // The last run has posted its end and is returning: let it, then start.
        work_.stopAndWait();
        work_.start(std::move(body));
    }
}

// The rows holding the run's offers. They are where the run found them unless the user sorted
// or searched meanwhile; then they are looked up again, once, by their offers.
std::vector<PriceQueryWiring::RunRow> PriceQueryWiring::runRowsNow() {
    GameList& list = window_.gameList();
    bool moved = false;
    for (std::size_t i = 0; i < runRows_.size() && !moved; ++i) {
        moved = runRows_[i] < 0 || list.cell(runRows_[i], column::offerId) != runOffers_[i];
    }
    if (moved) {
        const std::vector<std::string> ids = list.columnTexts(column::offerId);
        std::unordered_map<std::string_view, int> rowOf;
        rowOf.reserve(ids.size());
        for (std::size_t row = 0; row < ids.size(); ++row) {
            rowOf.try_emplace(ids[row], static_cast<int>(row));
        }
        for (std::size_t i = 0; i < runRows_.size(); ++i) {
            const auto found = rowOf.find(runOffers_[i]);
            runRows_[i] = found == rowOf.end() ? -1 : found->second;
        }
    }
    std::vector<RunRow> rows;
    rows.reserve(runRows_.size());
    for (std::size_t i = 0; i < runRows_.size(); ++i) {
        if (runRows_[i] >= 0) {
            rows.push_back({runRows_[i], &runOffers_[i]});
        }
    }
    return rows;
}

// Writes the rows' cells from their offers' kept prices: the texts (with `texts`) in the mode
// and with the rates given, and whether each shows an older price.
void PriceQueryWiring::writeFromTable(const std::vector<RunRow>& rows, const KeptPrices& kept,
                                      DisplayMode mode,
                                      const std::array<double, kRegionCount>& rates, bool texts) {
    static const std::vector<int> everyRegion = allRegionIndexes();
    // A buyer with a home currency, a fee or unusable regions reads what each region costs.
    const CostSettings cost = costSettingsOf(window_);
    const std::array<std::string, kRegionCount> rateTexts =
        cost.plainYuan() ? std::array<std::string, kRegionCount>{} : rateFieldTexts(window_);
    std::vector<CellText> cellTexts;
    std::vector<GameList::CellAge> ages;
    ages.reserve(rows.size() * everyRegion.size());
    for (const RunRow& at : rows) {
        const PriceRecord* record = kept.find(*at.offerId);
        if (record == nullptr) {
            continue;
        }
        if (texts) {
            for (auto& [column, text] :
                 cost.plainYuan()
                     ? cellsOfRecord(*record, everyRegion, mode, rates)
                     : costCellsOfRecord(*record, everyRegion, mode, rateTexts, cost)) {
                cellTexts.push_back({at.row, column, std::move(text)});
            }
        }
        for (int k : everyRegion) {
            ages.push_back(
                {at.row, column::firstPrice + k - 1, millisecondsOf(olderPriceTime(*record, k))});
        }
    }
    GameList& list = window_.gameList();
    if (!cellTexts.empty()) {
        list.setCells(std::move(cellTexts));
    }
    if (!ages.empty()) {
        list.setCellAges(std::move(ages));
    }
}

// Writes the cells of the rows the run prices, wherever they are now.
void PriceQueryWiring::writeCells(const PriceCells& cells, const KeptPrices& kept) {
    const std::vector<RunRow> rows = runRowsNow();
    if (!costSettingsOf(window_).plainYuan()) {
        // The run's cells are the plain yuan ones: these rows are written from the prices.
        writeFromTable(rows, kept, cells.mode, cells.rates, true);
        return;
    }
    if (const std::optional<DisplayMode> mode = checkedDisplayMode(window_);
        mode && *mode != cells.mode) {
        // The mode changed while the run was out: its cells are written in the mode checked
        // now, as every other row already is.
        writeFromTable(rows, kept, *mode, cells.rates, true);
        return;
    }
    std::vector<CellText> texts;
    for (const RunRow& at : rows) {
        if (auto made = cells.byOffer.find(*at.offerId); made != cells.byOffer.end()) {
            for (const auto& [column, text] : made->second) {
                texts.push_back({at.row, column, text});
            }
        }
    }
    if (!texts.empty()) {
        window_.gameList().setCells(std::move(texts));
    }
    writeFromTable(rows, kept, cells.mode, cells.rates, false);
}

void PriceQueryWiring::redrawPricedRows() {
    const std::optional<DisplayMode> mode = checkedDisplayMode(window_);
    if (!mode) {
        return;
    }
    try {
        const KeptPrices kept(busy_);
        const std::vector<std::string> ids = window_.gameList().columnTexts(column::offerId);
        std::vector<RunRow> rows;
        for (std::size_t row = 0; row < ids.size(); ++row) {
            if (kept.find(ids[row]) != nullptr) {
                rows.push_back({static_cast<int>(row), &ids[row]});
            }
        }
        const std::array<std::string, kRegionCount> rateTexts = rateFieldTexts(window_);
        std::array<double, kRegionCount> rates{};
        for (std::size_t k = 0; k < rates.size(); ++k) {
            rates[k] = readRate(rateTexts[k]);
        }
        writeFromTable(rows, kept, *mode, rates, true);
        refreshDetails();
    } catch (const std::exception& e) {
        noteFailure(e.what());
    }
}

void PriceQueryWiring::showProgress(const std::vector<int>& awaited,
                                    const std::optional<PriceCells>& cells) {
    try {
        if (cells) {
            writeCells(*cells, KeptPrices(true));
        }
        refreshDetails();
        if (!awaited.empty()) {
            window_.setControlText(statusBarLabel, awaitedRegionsText(awaited));
        }
    } catch (const std::exception& e) {
        noteFailure(e.what());
    }
}

void PriceQueryWiring::finishRun(std::shared_ptr<PriceRunResult> result) {
    {
        std::lock_guard lock(statsMutex_);
        lastStats_ = result->stats;
    }
    try {
        priceTable() = std::move(result->table);
        // Every cell of the selected rows in one batch, in the mode checked at the start (or,
        // when it changed meanwhile, the one checked now); a price the run did not bring is
        // shown as an older one.
        if (result->cells) {
            writeCells(*result->cells, KeptPrices(false));
        }
        refreshDetails();
        // The run's progress leaves the status line with it; what failed stays named there.
        window_.setControlText(statusBarLabel, result->statusText);
    } catch (const std::exception& e) {
        noteFailure(e.what());
    }
    // The run ends on the next turn: the repaint of the new cells and the one of the window
    // coming back from the run each get a turn of their own.
    QTimer::singleShot(0, this, [this] { endRun(); });
}

void PriceQueryWiring::endRun() {
    runRows_.clear();
    runOffers_.clear();
    setBusy(false);
    window_.gameList().setFocus();
}

void PriceQueryWiring::queryByStoreAddress() {
    if (busy_) {
        return;
    }
    const std::string address =
        ui::inputBox("请输入需要查询的游戏的购买地址", "输入Origin游戏购买地址");
    GameList& list = window_.gameList();
    const StoreAddressMatch match = matchStoreAddress(address, list.columnTexts(column::offerPath));
    if (match.outcome == StoreAddressMatch::NoPath) {
        return;
    }
    if (match.outcome == StoreAddressMatch::NotStore) {
        ui::messageBox(notStoreAddressText, "提示");
        return;
    }
    if (match.outcome == StoreAddressMatch::NotFound) {
        ui::messageBox("未找到匹配的游戏", "提示");
        return;
    }
    for (int selected : list.selectedRows()) {
        list.deselectRow(selected);
    }
    list.selectRow(match.row);
    // The found game also becomes the current row, so that the details, the ranking and an open
    // chart describe the game being priced rather than the row that was current before.
    list.setCurrentRow(match.row);
    list.makeRowVisible(match.row);
    // The list shows its new selection before the query starts.
    startPending_ = true;
    setBusy(true);
    QTimer::singleShot(50, this, [this] {
        if (startPending_) {
            queryPrices();
        }
    });
}

PriceQueryWiring& priceQueryWiring(MainWindow& window) {
    if (auto* wiring = window.findChild<PriceQueryWiring*>(QString::fromLatin1(kWiringName),
                                                           Qt::FindDirectChildrenOnly)) {
        return *wiring;
    }
    return *new PriceQueryWiring(window, &window);
}

bool priceQueryRunning() {
    return busyWirings.load() > 0;
}

} // namespace pricewren
