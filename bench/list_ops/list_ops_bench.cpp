// Times what the window thread does with a 30,000-row game list: appending the listed rows in
// batches with the sale-first order, the four orders of the sort selector and a name search
// that matches one row in 50, names in English, traditional and simplified Chinese mixed. Each
// operation runs on the real main window (model and view, offscreen) with its wiring and the
// program's own list painting, and is set against a plain-C++ baseline over the same data in
// the same run:
//   gamelist       building the same rows in a std::vector and std::stable_sort-ing them
//   sort_*         std::stable_sort of an index array by the precomputed keys
//   search         std::string_view::find of the normalised text over the precomputed names
//
// Each run of an operation is timed in three parts, one after the other on the window thread:
//   call     the operation itself, until it returns
//   take-up  the events it leaves behind for the view (relayout, selection and scroll updates)
//   frame    the repaint of what changed on screen (the window's posted update request)
// Before each run, whatever an earlier step left behind is done, so that no part of it lands
// inside the next operation.
//
// Prints one line per operation:
//   RESULT name=<op> ratio=<best call+take-up / best baseline> ms=<longest call+take-up+frame>
// The ms figure is the longest the window thread was held by one run of the operation,
// frame included; the info lines give every part and the ratio with the frame counted too.

#include "app/feature_wiring.h"
#include "app/list_wiring.h"
#include "app/startup.h"
#include "app/startup_hooks.h"
#include "catalog/catalog_listing.h"
#include "listui/name_keys.h"
#include "listui/search_games.h"
#include "listui/sort_game_list.h"
#include "listui/sort_keys.h"
#include "listui/sort_row_keys.h"
#include "support/core/texts.h"
#include "tools/catalog_gen/catalog_generator.h"
#include "ui/main_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace pricewren;

namespace {

constexpr int rowCount = 30000;
constexpr int batches = 8;
constexpr int rounds = 5;
// One row in 50 gets this word, in traditional or simplified characters; the search is typed
// in simplified characters and so finds both.
constexpr std::string_view searchWord = "传奇";
constexpr std::string_view traditionalWord = "傳奇";

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timing {
    double best = 1e30;
    double worst = 0;
    void add(double ms) {
        best = std::min(best, ms);
        worst = std::max(worst, ms);
    }
};

// Times the window's frames: Qt paints a window's changes when the update request it posted
// for them is handled. The request is handled here, inside the timing, and not again.
class FrameTimer : public QObject {
public:
    explicit FrameTimer(QWidget& window) : window_(window) { window.installEventFilter(this); }
    ~FrameTimer() override { window_.removeEventFilter(this); }

    // The time spent painting frames since the last call.
    double takeMs() { return std::exchange(ms_, 0.0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || event->type() != QEvent::UpdateRequest || inside_) {
            return false;
        }
        inside_ = true;
        const auto start = Clock::now();
        QCoreApplication::sendEvent(&window_, event);
        ms_ += msSince(start);
        inside_ = false;
        return true;
    }

private:
    QWidget& window_;
    double ms_ = 0;
    bool inside_ = false;
};

// Runs every event that is due now (posted events and timers that have run out), until none is
// left: what the window thread does right after an operation returns.
void runDueEvents() {
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    for (int round = 0; round < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++round) {
    }
}

struct OperationTimes {
    double call = 0;
    double takeUp = 0;
    double frame = 0;
    double work() const { return call + takeUp; }
    double held() const { return call + takeUp + frame; }
};

// One run of an operation in its three parts.
OperationTimes timeOperation(FrameTimer& frames, const std::function<void()>& run) {
    runDueEvents();
    frames.takeMs();
    OperationTimes times;
    auto start = Clock::now();
    run();
    // A frame may be painted inside the call too (the search box has what was typed shown
    // before the search begins): it counts as frame.
    const double framesInCall = frames.takeMs();
    times.call = msSince(start) - framesInCall;
    start = Clock::now();
    runDueEvents();
    const double framesAfter = frames.takeMs();
    times.takeUp = msSince(start) - framesAfter;
    times.frame = framesInCall + framesAfter;
    return times;
}

std::string typeLabelOf(const GeneratedOffer& offer, bool onSale) {
    static const std::map<std::string, std::string> labels = {{"Base Game", "本体"},
                                                              {"Extra Content", "DLC"},
                                                              {"Bundle", "同捆包"},
                                                              {"Fictional Currency", "内购"},
                                                              {"Subscription", "订阅"}};
    const auto found = labels.find(offer.offerType);
    std::string flags;
    flags += offer.discount ? "D" : "";
    flags += offer.giftable ? "G" : "";
    flags += onSale ? "S" : "";
    return (found != labels.end() ? found->second : std::string()) +
           (flags.empty() ? std::string() : "(" + flags + ")");
}

// 30,000 rows with distinct offer ids: a third English names, a third traditional, a third
// simplified; one in 50 carries the search word.
std::vector<GameRow> makeRows() {
    CatalogOptions options;
    options.offers = rowCount + rowCount / 10;
    const GeneratedCatalog english = generateCatalog(options);
    options.chineseNames = true;
    const GeneratedCatalog chinese = generateCatalog(options);

    std::vector<GameRow> rows;
    std::unordered_set<std::string> ids;
    for (std::size_t i = 0; i < english.offers.size() && rows.size() < rowCount; ++i) {
        const GeneratedOffer& offer = english.offers[i];
        if (!ids.insert(offer.offerId).second) {
            continue;
        }
        const std::size_t n = rows.size();
        std::string name;
        switch (n % 3) {
        case 0:
            name = cleanDisplayName(offer.displayName);
            break;
        case 1:
            name = cleanDisplayName(chinese.offers[i].displayName);
            break;
        default:
            name = toSimplifiedChinese(cleanDisplayName(chinese.offers[i].displayName));
            break;
        }
        if (n % 50 == 7) {
            name = std::string(n % 100 == 7 ? traditionalWord : searchWord) + name;
        }
        GameRow row;
        row[column::offerId] = offer.offerId;
        row[column::typeLabel] = typeLabelOf(offer, n % 20 == 3);
        row[column::itemName] = offer.itemName;
        row[column::displayName] = name;
        row[column::offerPath] = offer.offerPath;
        row[column::releaseDate] = offer.releaseDate.substr(0, offer.releaseDate.find('T'));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The program's listing hand-over: rows appended in a few batches, then the sale-first order.
// listMs gets the time spent in the list's operations; the rest is the copying of the batches
// (which the program's catalog thread does).
// appendMs and orderMs get each append and the order apart: in the program each is an event
// of its own, with the event loop running in between.
void appendLikeTheListing(MainWindow& window, const std::vector<GameRow>& rows, double& listMs,
                          std::vector<double>* appendMs = nullptr, double* orderMs = nullptr) {
    listMs = 0;
    std::vector<std::string> labels;
    labels.reserve(rows.size());
    const std::size_t batchSize = rows.size() / batches + 1;
    for (std::size_t start = 0; start < rows.size(); start += batchSize) {
        const std::size_t end = std::min(rows.size(), start + batchSize);
        std::vector<GameRow> batch(rows.begin() + static_cast<std::ptrdiff_t>(start),
                                   rows.begin() + static_cast<std::ptrdiff_t>(end));
        for (const GameRow& row : batch) {
            labels.push_back(row[column::typeLabel]);
        }
        const auto appendStart = Clock::now();
        window.gameList().appendRows(std::move(batch));
        const double ms = msSince(appendStart);
        listMs += ms;
        if (appendMs != nullptr) {
            appendMs->push_back(ms);
        }
    }
    const auto orderStart = Clock::now();
    orderBySale(window.gameList(), labels);
    const double ms = msSince(orderStart);
    listMs += ms;
    if (orderMs != nullptr) {
        *orderMs = ms;
    }
}

void baselineGameList(const std::vector<GameRow>& rows) {
    std::vector<GameRow> built;
    built.reserve(rows.size());
    const std::size_t batchSize = rows.size() / batches + 1;
    for (std::size_t start = 0; start < rows.size(); start += batchSize) {
        const std::size_t end = std::min(rows.size(), start + batchSize);
        built.insert(built.end(), rows.begin() + static_cast<std::ptrdiff_t>(start),
                     rows.begin() + static_cast<std::ptrdiff_t>(end));
    }
    std::stable_sort(built.begin(), built.end(), [](const GameRow& a, const GameRow& b) {
        return contains(a[column::typeLabel], "S") && !contains(b[column::typeLabel], "S");
    });
    if (built.size() != rows.size()) {
        std::abort();
    }
}

template <typename Key> void baselineIndexSort(const std::vector<Key>& keys, bool descending) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    if (descending) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[a] > keys[b]; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[a] < keys[b]; });
    }
    if (order.size() != keys.size()) {
        std::abort();
    }
}

std::size_t baselineSearch(const std::vector<std::string>& names, std::string_view needle) {
    std::size_t found = 0;
    for (const std::string& name : names) {
        found += std::string_view(name).find(needle) != std::string_view::npos ? 1 : 0;
    }
    return found;
}

// A sort as the user chooses it: the order picked in the sort selector, whose handler then sorts
// the list and scrolls it to the top.
void sortBySelector(MainWindow& window, int order) {
    auto* selector = qobject_cast<QComboBox*>(window.control(sortSelectorName));
    if (selector == nullptr) {
        std::abort();
    }
    selector->setCurrentIndex(order);
    sortGameList(window);
}

// Until an order or search that waits for keys has run; the window thread goes on with its
// events meanwhile, and sleeps while it has none (the worker tells the window when it is done),
// so that it does not compete with the worker for a core.
void finishListWork(MainWindow& window) {
    while (listWorkPending(window)) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// The search as the user starts it: the text in the search box, then Enter.
void searchByEnter(MainWindow& window) {
    auto* box = qobject_cast<QLineEdit*>(window.control(searchBoxName));
    if (box == nullptr) {
        std::abort();
    }
    box->setText(QString::fromUtf8(searchWord.data(), static_cast<qsizetype>(searchWord.size())));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    prepareChineseConverters();
    const std::vector<GameRow> rows = makeRows();

    // The precomputed keys the baselines work on.
    std::vector<double> dates;
    std::vector<int> types;
    std::vector<std::pair<int, std::string>> nameKeys; // first letter, then the tie key
    std::vector<int> sales;
    std::vector<std::string> names;
    for (const GameRow& row : rows) {
        const RowKeys keys =
            computeRowKeys({row[column::offerId], row[column::typeLabel], row[column::itemName],
                            row[column::displayName], row[column::releaseDate]});
        dates.push_back(keys.dateValue);
        types.push_back(keys.saleTypeRank);
        nameKeys.emplace_back(keys.nameInitialKey, keys.nameTieKey);
        sales.push_back(keys.onSale ? 11 : 0);
        names.push_back(keys.searchName);
    }
    const std::string needle = asciiLower(normaliseForSearch(searchWord));

    std::map<std::string, Timing> work;  // call + take-up
    std::map<std::string, Timing> held;  // call + take-up + frame
    std::map<std::string, Timing> calls; // the parts
    std::map<std::string, Timing> takeUps;
    std::map<std::string, Timing> frames;
    std::map<std::string, Timing> baseline;
    const auto record = [&](const std::string& name, const OperationTimes& t) {
        work[name].add(t.work());
        held[name].add(t.held());
        calls[name].add(t.call);
        takeUps[name].add(t.takeUp);
        frames[name].add(t.frame);
    };
    double prepareMs = 0;
    double coldSortMs = 0;
    double coldStallMs = 0;
    double listedSortMs = 0;
    double listedStallMs = 0;
    double batchCopyMs = 0; // the bench's copying of the batches, done by the catalog thread
    Timing batchAppends;    // one batch's append, over every round
    Timing saleOrders;      // the sale-first order after the listing, over every round
    std::size_t matched = 0;

    for (int round = 0; round < rounds; ++round) {
        auto window = std::make_unique<MainWindow>();
        wireListInteraction(*window);
        makeStartupHooks(*window).installListPainting();
        FrameTimer frameTimer(*window);
        window->show();
        runDueEvents();

        // The listing: only the list's own operations are the window thread's; the bench's
        // copying of each batch (the catalog thread's in the program) is timed apart.
        double listMs = 0;
        std::vector<double> appendMs;
        double orderMs = 0;
        OperationTimes listing = timeOperation(frameTimer, [&] {
            const auto start = Clock::now();
            appendLikeTheListing(*window, rows, listMs, &appendMs, &orderMs);
            batchCopyMs = std::max(batchCopyMs, msSince(start) - listMs);
        });
        listing.call = listMs;
        record("gamelist", listing);
        for (double ms : appendMs) {
            batchAppends.add(ms);
        }
        saleOrders.add(orderMs);

        auto start = Clock::now();
        if (round == 0) {
            // The longest the window thread goes without running a 5 ms timer during `run`.
            const auto stallDuring = [](const std::function<void()>& run) {
                double stallMs = 0;
                auto lastTick = Clock::now();
                QTimer ticker;
                QObject::connect(&ticker, &QTimer::timeout, [&] {
                    stallMs = std::max(stallMs, msSince(lastTick));
                    lastTick = Clock::now();
                });
                ticker.start(5);
                lastTick = Clock::now();
                run();
                return std::max(stallMs, msSince(lastTick));
            };
            // A sort right after the listing, while the keys are still being made on the
            // wiring's worker: it runs once they are there.
            start = Clock::now();
            listedStallMs = stallDuring([&] {
                sortBySelector(*window, 2);
                finishListWork(*window);
            });
            listedSortMs = msSince(start);
            // A sort with none of the keys made before: every row's cells are read and their
            // keys made on the worker while the window thread goes on with its events.
            listKeyStore(*window).clear();
            start = Clock::now();
            coldStallMs = stallDuring([&] {
                sortBySelector(*window, 2);
                finishListWork(*window);
            });
            coldSortMs = msSince(start);
        }
        // The keys of the listed rows are made (and their names ranked) on a worker meanwhile,
        // outside the timed operations.
        start = Clock::now();
        while (listKeyStore(*window).size() < rows.size() || listKeysInTheMaking(*window)) {
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        finishListWork(*window);
        prepareMs = std::max(prepareMs, msSince(start));

        GameList& list = window->gameList();
        const std::vector<std::pair<std::string, std::function<void()>>> operations = {
            {"sort_date", [&] { sortBySelector(*window, 0); }},
            {"sort_type", [&] { sortBySelector(*window, 1); }},
            {"sort_name", [&] { sortBySelector(*window, 2); }},
            {"search", [&] { searchByEnter(*window); }},
            {"sort_discount", [&] { sortBySelector(*window, 3); }},
        };
        for (const auto& [name, run] : operations) {
            record(name, timeOperation(frameTimer, run));
            if (listWorkPending(*window)) {
                std::fprintf(stderr, "%s waited for keys: not timed as a whole\n", name.c_str());
                std::abort();
            }
        }
        matched = list.selectedRows().size();

        // Where the time of one order goes: the keys, the index sort, the list's reorder, the
        // view's layout and one paint of the list.
        if (round == rounds - 1) {
            start = Clock::now();
            // Reading one column of every row cell by cell, and in one call, for comparison.
            std::vector<std::string> idsOnly(rows.size());
            for (int r = 0; r < list.rowCount(); ++r) {
                idsOnly[static_cast<std::size_t>(r)] = list.cell(r, column::offerId);
            }
            const double cellsReadMs = msSince(start);
            start = Clock::now();
            idsOnly = list.columnTexts(column::offerId);
            const double columnReadMs = msSince(start);
            start = Clock::now();
            RowKeyStore& store = listKeyStore(*window);
            const std::vector<const RowKeys*> keys =
                store.keysOf(store.lookup(list.rowTags()).slotIds);
            std::vector<double> dateKeys;
            dateKeys.reserve(keys.size());
            for (const RowKeys* k : keys) {
                dateKeys.push_back(k->dateValue);
            }
            const double keysMs = msSince(start);
            start = Clock::now();
            std::vector<int> order(dateKeys.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return compareDates(dateKeys[static_cast<std::size_t>(a)],
                                    dateKeys[static_cast<std::size_t>(b)]) < 0;
            });
            const double indexSortMs = msSince(start);
            start = Clock::now();
            list.reorderRows(std::move(order));
            const double reorderMs = msSince(start);
            QTreeView* view = window->gameListView();
            start = Clock::now();
            view->doItemsLayout();
            const double layoutMs = msSince(start);
            start = Clock::now();
            view->viewport()->repaint();
            const double paintMs = msSince(start);
            QApplication::processEvents();
            std::printf("info sort_date parts: cell_by_cell_column_read_ms=%.2f "
                        "column_read_ms=%.2f keys_ms=%.2f index_sort_ms=%.2f reorder_ms=%.2f "
                        "view_layout_ms=%.2f list_paint_ms=%.2f\n",
                        cellsReadMs, columnReadMs, keysMs, indexSortMs, reorderMs, layoutMs,
                        paintMs);
            // The name order's own steps: finding each row's keys, copying its order keys
            // out, the order of the rows and the list's reorder.
            start = Clock::now();
            const std::vector<std::uint32_t> nameSlots = store.lookup(list.rowTags()).slotIds;
            const double nameLookupMs = msSince(start);
            start = Clock::now();
            const std::vector<OrderKeys> nameKeysOfRows = store.orderKeysOf(nameSlots);
            const double nameKeysMs = msSince(start);
            start = Clock::now();
            std::vector<int> nameOrder = sortedRowOrder(ListOrder::name, nameKeysOfRows);
            const double nameSortMs = msSince(start);
            // The same order by the names' texts, as before the worker has ranked them.
            std::vector<OrderKeys> unrankedKeys = nameKeysOfRows;
            for (OrderKeys& k : unrankedKeys) {
                k.nameRank = noNameRank;
            }
            start = Clock::now();
            const std::vector<int> textOrder = sortedRowOrder(ListOrder::name, unrankedKeys);
            const double nameTextSortMs = msSince(start);
            if (textOrder != nameOrder) {
                std::fprintf(stderr, "the name order by ranks differs from the one by texts\n");
                std::abort();
            }
            start = Clock::now();
            list.reorderRows(std::move(nameOrder));
            const double nameReorderMs = msSince(start);
            QApplication::processEvents();
            std::printf("info sort_name parts: lookup_ms=%.2f order_keys_ms=%.2f "
                        "row_order_ms=%.2f (by the names' texts, without ranks: %.2f) "
                        "reorder_ms=%.2f\n",
                        nameLookupMs, nameKeysMs, nameSortMs, nameTextSortMs, nameReorderMs);
            // The same for the search's own steps.
            const std::string text = asciiLower(normaliseForSearch(searchWord));
            start = Clock::now();
            const std::vector<const RowKeys*> searchKeys =
                store.keysOf(store.lookup(list.rowTags()).slotIds);
            const double searchKeysMs = msSince(start);
            start = Clock::now();
            std::vector<int> hits;
            for (std::size_t r = 0; r < searchKeys.size(); ++r) {
                if (rowMatchesSearch(*searchKeys[r], text)) {
                    hits.push_back(static_cast<int>(r));
                }
            }
            const double matchMs = msSince(start);
            start = Clock::now();
            std::vector<CellText> cells;
            for (std::size_t r = 0; r < searchKeys.size(); ++r) {
                cells.push_back({static_cast<int>(r), column::searchRank, "999"});
            }
            list.setCells(std::move(cells));
            const double cellsMs = msSince(start);
            QApplication::processEvents();
            std::printf("info search parts: keys_ms=%.2f match_ms=%.2f rank_cells_ms=%.2f\n",
                        searchKeysMs, matchMs, cellsMs);
        }

        start = Clock::now();
        baselineGameList(rows);
        baseline["gamelist"].add(msSince(start));
        start = Clock::now();
        baselineIndexSort(dates, true);
        baseline["sort_date"].add(msSince(start));
        start = Clock::now();
        baselineIndexSort(types, true);
        baseline["sort_type"].add(msSince(start));
        start = Clock::now();
        baselineIndexSort(nameKeys, false);
        baseline["sort_name"].add(msSince(start));
        start = Clock::now();
        baselineIndexSort(sales, true);
        baseline["sort_discount"].add(msSince(start));
        start = Clock::now();
        if (baselineSearch(names, needle) == 0) {
            std::abort();
        }
        baseline["search"].add(msSince(start));
    }

    std::printf("rows=%zu matched=%zu (1 in %.1f) key_preparation_on_workers_ms=%.1f "
                "first_sort_after_listing_ms=%.1f (longest window-thread stall in it %.1f ms) "
                "first_sort_without_prepared_keys_ms=%.1f (longest window-thread stall in it "
                "%.1f ms)\n",
                rows.size(), matched, matched ? double(rows.size()) / double(matched) : 0.0,
                prepareMs, listedSortMs, listedStallMs, coldSortMs, coldStallMs);
    std::printf("info gamelist: the bench's copying of the batches (catalog thread in the "
                "program) took up to %.1f ms besides\n",
                batchCopyMs);
    // gamelist's call adds up holds that the program spreads over several events: each batch
    // is a posted event of its own, and the sale-first order follows once the window has
    // painted the new rows.
    std::printf("info gamelist holds: %d appends of up to %zu rows and the sale-first order; "
                "one append took %.2f..%.2f ms, the order %.2f..%.2f ms\n",
                batches, rows.size() / batches + 1, batchAppends.best, batchAppends.worst,
                saleOrders.best, saleOrders.worst);
    for (const char* name :
         {"gamelist", "sort_date", "sort_type", "sort_name", "sort_discount", "search"}) {
        const double base = baseline[name].best;
        std::printf("info name=%s baseline_best_ms=%.3f call_best_ms=%.2f take_up_best_ms=%.2f "
                    "frame_best_ms=%.2f frame_worst_ms=%.2f work_best_ms=%.2f held_best_ms=%.2f "
                    "held_worst_ms=%.2f ratio_with_frame=%.2f\n",
                    name, base, calls[name].best, takeUps[name].best, frames[name].best,
                    frames[name].worst, work[name].best, held[name].best, held[name].worst,
                    held[name].best / base);
    }
    for (const char* name :
         {"gamelist", "sort_date", "sort_type", "sort_name", "sort_discount", "search"}) {
        std::printf("RESULT name=%s ratio=%.2f ms=%.1f\n", name,
                    work[name].best / baseline[name].best, held[name].worst);
    }
    return 0;
}
