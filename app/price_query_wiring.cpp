#include "app/price_query_wiring.h"

#include "platform/platform.h"
#include "prices/price_table_snapshot.h"
#include "prices/store_address_query.h"
#include "prices/store_prices.h"
#include "support/globals/program_globals.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/window_ops.h"

#include <QTimer>
#include <atomic>
#include <cstdio>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pricewren {

namespace {

std::atomic<int> busyWirings{0};

constexpr const char* kWiringName = "priceQuery";

std::vector<PriceRecord>& priceTable() {
    static std::vector<PriceRecord> spare; // only before the program's globals exist (tests)
    return globalsReady() ? globals().priceTable : spare;
}

void noteFailure(const char* what) {
    std::fprintf(stderr, "pricewren: price query: %s\n", what);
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
    const PriceInputs now = inputs();
    std::array<std::string, kRegionCount> rateTexts = now.rates;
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
    if (now.modeChosen) {
        input.mode = now.mode;
    }
    input.table = priceTable();
    input.dataRegion = globalsReady() ? globals().dataRegionCode : std::string();
    input.batch = batchOptions_;
    input.lateRegionGiveUp = lateRegionGiveUp_;
    runRows_ = std::move(rows);
    runOffers_ = input.offerIds;
    awaited_ = allRegionIndexes();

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

PriceInputs PriceQueryWiring::inputs() const {
    return inputs_ ? inputs_() : PriceInputs{};
}

// Writes the rows' cells, each derived from its offer's kept prices and the inputs in force, and
// whether each shows an older price.
void PriceQueryWiring::writeFromTable(const std::vector<RunRow>& rows, const KeptPrices& kept) {
    const PriceInputs now = inputs();
    if (!now.modeChosen) {
        return;
    }
    // The cells of the regions the run still waits for stay as they are in the run's rows until
    // their answers come (or the run ends).
    std::vector<bool> awaitedColumn(static_cast<std::size_t>(column::firstPrice + kRegionCount));
    for (const int k : awaited_) {
        awaitedColumn[static_cast<std::size_t>(column::firstPrice + k - 1)] = true;
    }
    std::unordered_set<std::string_view> inRun;
    if (!awaited_.empty()) {
        inRun.insert(runOffers_.begin(), runOffers_.end());
    }
    std::vector<CellText> cellTexts;
    std::vector<GameList::CellAge> ages;
    cellTexts.reserve(rows.size() * kRegionCount);
    ages.reserve(rows.size() * kRegionCount);
    for (const RunRow& at : rows) {
        const PriceRecord* record = kept.find(*at.offerId);
        if (record == nullptr) {
            continue;
        }
        const bool waiting = inRun.contains(*at.offerId);
        DerivedRow derived = deriveRow(*record, now);
        for (auto& [column, text] : derived.cells) {
            if (!waiting || !awaitedColumn[static_cast<std::size_t>(column)]) {
                cellTexts.push_back({at.row, column, std::move(text)});
            }
        }
        for (std::size_t k = 0; k < derived.older.size(); ++k) {
            const int column = column::firstPrice + static_cast<int>(k);
            if (!waiting || !awaitedColumn[static_cast<std::size_t>(column)]) {
                ages.push_back({at.row, column, derived.older[k]});
            }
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

void PriceQueryWiring::redrawPricedRows() {
    try {
        const KeptPrices kept(busy_);
        const std::vector<std::string> ids = window_.gameList().columnTexts(column::offerId);
        std::vector<RunRow> rows;
        for (std::size_t row = 0; row < ids.size(); ++row) {
            if (kept.find(ids[row]) != nullptr) {
                rows.push_back({static_cast<int>(row), &ids[row]});
            }
        }
        writeFromTable(rows, kept);
    } catch (const std::exception& e) {
        noteFailure(e.what());
    }
}

void PriceQueryWiring::showProgress(const std::vector<int>& awaited,
                                    const std::optional<PriceCells>& cells) {
    try {
        awaited_ = awaited;
        if (cells) {
            // The cells of the regions in so far, derived like every other cell from the kept
            // prices and the inputs in force now.
            writeFromTable(runRowsNow(), KeptPrices(true));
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
        awaited_.clear();
        // Every cell of the selected rows in one batch, in the inputs in force now; a price the
        // run did not bring is shown as an older one.
        if (result->cells) {
            writeFromTable(runRowsNow(), KeptPrices(false));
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
    awaited_.clear();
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
    for (QObject* child : window.children()) {
        if (auto* wiring = qobject_cast<PriceQueryWiring*>(child)) {
            return *wiring;
        }
    }
    return *new PriceQueryWiring(window, &window);
}

bool priceQueryRunning() {
    return busyWirings.load() > 0;
}

} // namespace pricewren
