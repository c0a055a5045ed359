#include "app/price_query_wiring.h"

#include "platform/platform.h"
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

} // namespace

PriceQueryWiring::PriceQueryWiring(WindowOps& window, QObject* parent)
    : QObject(parent), window_(window) {
    setObjectName(QString::fromLatin1(kWiringName));
}

PriceQueryWiring::~PriceQueryWiring() {
    work_.stopAndWait();
    setBusy(false);
}

void PriceQueryWiring::setBusy(bool busy) {
    if (busy != busy_) {
        busyWirings.fetch_add(busy ? 1 : -1);
        busy_ = busy;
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
        return; // the list is closed during a run; nothing else may start a second one
    }
    startPending_ = false;
    setBusy(false);
    std::array<std::string, kRegionCount> rateTexts;
    for (const Region& region : regionTable()) {
        rateTexts[static_cast<std::size_t>(region.index - 1)] =
            window_.controlText(rateFieldName(region));
    }
    GameList& list = window_.gameList();
    std::vector<int> rows = list.selectedRows();
    if (const PriceRunRefusal refusal = checkPriceRun(rateTexts, rows.size());
        refusal != PriceRunRefusal::None) {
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

    list.setEnabled(false);
    setBusy(true);
    try {
        window_.setControlText(statusBarLabel, awaitedRegionsText(allRegionIndexes()));
    } catch (const std::exception& e) {
        // A run that fails on its way must not leave the list closed for good.
        noteFailure(e.what());
        reopenList();
        return;
    }
    startRun(std::move(input));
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
            work_.post([this] { reopenList(); });
        }
    };
    if (!work_.start(body)) {
        // The last run has posted its end and is returning: let it, then start.
        work_.stopAndWait();
        work_.start(std::move(body));
    }
}

// Writes the cells of the rows the run prices. Rows are matched by the offer each holds now:
// the search may have moved rows meanwhile.
void PriceQueryWiring::writeCells(const PriceCells& cells) {
    GameList& list = window_.gameList();
    std::shared_ptr<const PriceTableSnapshot> table;
    std::vector<CellText> texts;
    for (int row : runRows_) {
        const std::string id = list.cell(row, column::offerId);
        if (auto made = cells.byOffer.find(id); made != cells.byOffer.end()) {
            for (const auto& [column, text] : made->second) {
                texts.push_back({row, column, text});
            }
            continue;
        }
        // A row that the search filled with another priced offer shows that offer's prices,
        // as every priced row does.
        if (!table) {
            table = priceTableSnapshot();
        }
        if (const PriceRecord* record = table->find(id)) {
            for (auto& [column, text] :
                 cellsOfRecord(*record, cells.regionsForOthers, cells.mode, cells.rates)) {
                texts.push_back({row, column, std::move(text)});
            }
        }
    }
    if (!texts.empty()) {
        list.setCells(std::move(texts));
    }
}

void PriceQueryWiring::showProgress(const std::vector<int>& awaited,
                                    const std::optional<PriceCells>& cells) {
    try {
        if (cells) {
            writeCells(*cells);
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
        // Every cell of the selected rows in one batch, in the mode checked at the start.
        if (result->cells) {
            writeCells(*result->cells);
        }
        refreshDetails();
        // The run's progress leaves the status line with it; a region given up stays named.
        window_.setControlText(statusBarLabel, result->statusText);
    } catch (const std::exception& e) {
        noteFailure(e.what());
    }
    // The list comes back on the next turn: its repaint with the new cells and the one of the
    // list enabled again each get a turn of their own instead of holding one together.
    QTimer::singleShot(0, this, [this] { reopenList(); });
}

void PriceQueryWiring::reopenList() {
    runRows_.clear();
    setBusy(false);
    GameList& list = window_.gameList();
    list.setEnabled(true);
    list.setFocus();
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
    // The list shows its new selection before the query closes it.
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
