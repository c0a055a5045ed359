// The search box, the sort selector, the per-row keys they use, the selection details and the
// store page, connected to the main window. The logic (listui/) gets the cells as values and
// answers with orders, ranks and texts; this file reads the window and applies the answers, on
// the window thread. The keys of many rows are made on a worker this wiring owns.

#include "app/list_wiring.h"

#include "app/background_work.h"
#include "app/feature_wiring.h"
#include "listui/name_keys.h"
#include "listui/search_games.h"
#include "listui/sort_game_list.h"
#include "listui/sort_row_keys.h"
#include "listui/store_page.h"
#include "platform/platform.h"
#include "prices/region_table.h"
#include "support/http/endpoints.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pricewren {

namespace {

const QColor hintColour(192, 192, 192);
const QColor typingColour(235, 106, 56);

// Fewer rows than this get their keys at their first search or sort; a worker is not worth it.
constexpr int prefetchFromRows = 64;
// From this many rows without keys on, a search or sort waits for the worker to make them
// rather than holding the window thread.
constexpr std::size_t offThreadFrom = 512;
// From this many cells on, one column is read whole rather than cell by cell.
constexpr std::size_t wholeColumnFrom = 64;

void setTextColour(QLineEdit& box, const QColor& colour) {
    QPalette palette = box.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, colour);
    }
    box.setPalette(palette);
}

// The cells of the given rows in one column.
std::vector<std::string> cellsOf(const GameList& list, int column, const std::vector<int>& rows) {
    std::vector<std::string> cells;
    cells.reserve(rows.size());
    if (rows.size() >= wholeColumnFrom) {
        std::vector<std::string> all = list.columnTexts(column);
        for (int row : rows) {
            cells.push_back(std::move(all[static_cast<std::size_t>(row)]));
        }
        return cells;
    }
    for (int row : rows) {
        cells.push_back(list.cell(row, column));
    }
    return cells;
}

// The hint leaves when the box gets the focus and comes back when it loses it empty.
class SearchHint : public QObject {
public:
    explicit SearchHint(QLineEdit& box) : QObject(&box), box_(box) {
        if (box_.text() == qtText(searchHint)) {
            setTextColour(box_, hintColour);
        }
        box_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &box_) {
            if (event->type() == QEvent::FocusIn && box_.text() == qtText(searchHint)) {
                box_.clear();
                setTextColour(box_, typingColour);
            } else if (event->type() == QEvent::FocusOut && box_.text().isEmpty()) {
                box_.setText(qtText(searchHint));
                setTextColour(box_, hintColour);
            }
        }
        return false;
    }

private:
    QLineEdit& box_;
};

// The window's row keys, the worker that makes them, and the orders and searches that wait for
// them. A child of the window: it goes (and joins its worker) when the window goes.
class ListWiring : public QObject {
public:
    explicit ListWiring(MainWindow& window) : QObject(&window), window_(window), work_(this) {
        setObjectName(QStringLiteral("pricewren-list-wiring"));
        // OpenCC and ICU take a while to load: on the worker now, not at the first search.
        startWorker();
    }
    ~ListWiring() override { work_.stopAndWait(); }

    RowKeyStore& store() { return store_; }
    bool pending() const { return !waiting_.empty(); }
    bool keysInTheMaking() { return workerBusy(); }

    // Runs an operation now, or once the keys it needs are made. Operations run in the order
    // they were asked for. The operation answers false when it must wait (only when allowed).
    using Operation = std::function<bool(bool mayWait)>;
    void run(Operation operation) {
        if (!waiting_.empty()) {
            waiting_.push_back({std::move(operation), 0});
        } else if (!operation(true)) {
            waiting_.push_back({std::move(operation), 1});
        }
    }

    // Keys of rows just listed, made on the worker; the rows carry their tags from now on.
    void prepareRows(int first, std::vector<RowKeySource> rows) {
        const std::uint64_t generation = store_.generation();
        std::vector<std::uint64_t> tags = store_.reserveTags(rows.size());
        window_.gameListModel().setRowTags(first, tags);
        enqueue(std::move(rows), std::move(tags), generation);
    }

    // Every row's slot in the store, with keys; rows without keys get them now. Nothing when
    // many rows must wait for the worker (only when mayWait): the rows are handed to it.
    std::optional<std::vector<std::uint32_t>> rowSlots(bool mayWait) {
        GameList& list = window_.gameList();
        RowKeyStore::Lookup found = store_.lookup(list.rowTags());
        if (found.missing.empty()) {
            return std::move(found.slotIds);
        }
        if (mayWait) {
            const std::size_t reserved = found.missing.size() - found.untagged.size();
            // A search or sort right after the listing: the worker is making these keys.
            if (reserved >= offThreadFrom && workerBusy()) {
                return std::nullopt;
            }
            // Slots reserved for keys that the worker dropped, the cells having changed since
            // they were read: the rows are read again, as rows without tags.
            if (reserved >= offThreadFrom) {
                dropReservedTags(found);
                handOverRows();
                return std::nullopt;
            }
            // Many rows whose cells were never read: read a part at a time and made on the
            // worker, the window going on with its events in between.
            if (found.untagged.size() >= offThreadFrom) {
                handOverRows();
                return std::nullopt;
            }
        }
        // Rows without a tag of this store are looked up by their offer id, and tagged.
        std::vector<std::string> ids = cellsOf(list, column::offerId, found.missing);
        const std::vector<std::optional<std::uint32_t>> known = store_.slotsOfIds(ids);
        std::vector<GameList::RowTag> newTags;
        std::vector<int> unknownRows;
        std::vector<RowKeySource> sources;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const int row = found.missing[i];
            if (known[i]) {
                found.slotIds[static_cast<std::size_t>(row)] = *known[i];
                newTags.push_back({row, std::move(ids[i]), store_.tagOf(*known[i])});
            } else {
                unknownRows.push_back(row);
                sources.push_back({std::move(ids[i]), {}, {}, {}, {}});
            }
        }
        if (!unknownRows.empty()) {
            const std::pair<int, std::string RowKeySource::*> cells[] = {
                {column::typeLabel, &RowKeySource::typeLabel},
                {column::itemName, &RowKeySource::itemName},
                {column::displayName, &RowKeySource::displayName},
                {column::releaseDate, &RowKeySource::releaseDate}};
            for (const auto& [col, member] : cells) {
                std::vector<std::string> texts = cellsOf(list, col, unknownRows);
                for (std::size_t k = 0; k < texts.size(); ++k) {
                    sources[k].*member = std::move(texts[k]);
                }
            }
            const std::vector<std::uint32_t> made = store_.add(sources);
            for (std::size_t k = 0; k < made.size(); ++k) {
                found.slotIds[static_cast<std::size_t>(unknownRows[k])] = made[k];
                newTags.push_back(
                    {unknownRows[k], std::move(sources[k].offerId), store_.tagOf(made[k])});
            }
            // Their names have no rank yet: the next name orders place them by their texts
            // until the worker has ranked them with the others.
            rankNamesSoon();
        }
        list.setRowTags(std::move(newTags));
        return std::move(found.slotIds);
    }

private:
    // From this many rows on, the cells of rows without tags are read in parts (a part takes a
    // few milliseconds of the window thread).
    static constexpr std::size_t handOverPart = 512;

    // Reads the cells of the first rows that carry no tag of the store, tags them (with the
    // keys of their offer id when it has some, else with slots the worker fills) and hands them
    // to the worker; the next part follows from the event loop. Rows may move or change in
    // between: each part looks the rows up afresh.
    void handOverRows() {
        if (handingOver_) {
            return;
        }
        handingOver_ = true;
        GameList& list = window_.gameList();
        const std::uint64_t generation = store_.generation();
        const RowKeyStore::Lookup found = store_.lookup(list.rowTags());
        const std::size_t count = std::min(found.untagged.size(), handOverPart);
        std::vector<std::string> ids;
        ids.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            ids.push_back(list.cell(found.untagged[i], column::offerId));
        }
        const std::vector<std::optional<std::uint32_t>> known = store_.slotsOfIds(ids);
        std::vector<GameList::RowTag> newTags;
        std::vector<int> unknownRows;
        std::vector<RowKeySource> sources;
        for (std::size_t i = 0; i < count; ++i) {
            const int row = found.untagged[i];
            if (known[i]) {
                newTags.push_back({row, std::move(ids[i]), store_.tagOf(*known[i])});
                continue;
            }
            unknownRows.push_back(row);
            sources.push_back({std::move(ids[i]), list.cell(row, column::typeLabel),
                               list.cell(row, column::itemName),
                               list.cell(row, column::displayName),
                               list.cell(row, column::releaseDate)});
        }
        std::vector<std::uint64_t> tags = store_.reserveTags(sources.size());
        for (std::size_t k = 0; k < sources.size(); ++k) {
            newTags.push_back({unknownRows[k], sources[k].offerId, tags[k]});
        }
        list.setRowTags(std::move(newTags));
        if (!sources.empty()) {
            enqueue(std::move(sources), std::move(tags), generation);
        }
        if (found.untagged.size() > count) {
            QTimer::singleShot(0, this, [this] {
                handingOver_ = false;
                handOverRows();
            });
            return;
        }
        handingOver_ = false;
        // Every row has a tag now; the waiting operations run once the worker is done (from the
        // event loop, not from inside the operation that asked for this).
        if (!workerBusy()) {
            QTimer::singleShot(0, this, [this] { keysReady(); });
        }
    }

    // Takes the tags off the missing rows that carry a reserved one.
    void dropReservedTags(const RowKeyStore::Lookup& found) {
        GameListModel& model = window_.gameListModel();
        std::size_t next = 0; // into found.untagged, which is a part of found.missing
        for (int row : found.missing) {
            if (next < found.untagged.size() && found.untagged[next] == row) {
                ++next;
                continue;
            }
            model.setRowTags(row, {0});
        }
    }

    struct Request {
        std::vector<RowKeySource> rows;
        std::vector<std::uint64_t> tags;
        std::uint64_t generation = 0;
    };

    bool workerBusy() {
        std::lock_guard lock(queueMutex_);
        return workerActive_;
    }

    // The worker ranks the names once it has nothing else to do; it is started for that when
    // it is not running.
    void rankNamesSoon() {
        {
            std::lock_guard lock(queueMutex_);
            if (workerActive_) {
                return;
            }
        }
        startWorker();
    }

    void enqueue(std::vector<RowKeySource> rows, std::vector<std::uint64_t> tags,
                 std::uint64_t generation) {
        {
            std::lock_guard lock(queueMutex_);
            queue_.push_back({std::move(rows), std::move(tags), generation});
            if (workerActive_) {
                return;
            }
        }
        startWorker();
    }

    // One body takes the requests in turn, so that the batches of a listing do not become as
    // many threads competing with the window thread; it tells the window when it has run dry.
    void startWorker() {
        {
            std::lock_guard lock(queueMutex_);
            workerActive_ = true;
        }
        // The earlier body has said it is done; only its return is left to wait for.
        work_.stopAndWait();
        work_.start([this](std::stop_token stop) {
            prepareChineseConverters();
            for (;;) {
                std::optional<Request> request;
                {
                    std::lock_guard lock(queueMutex_);
                    if (stop.stop_requested() || (queue_.empty() && store_.namesRanked())) {
                        workerActive_ = false;
                        break;
                    }
                    if (!queue_.empty()) {
                        request = std::move(queue_.front());
                        queue_.pop_front();
                    }
                }
                if (request) {
                    store_.prepare(request->rows, request->tags, request->generation, stop);
                } else {
                    // Every key asked for is made: the names are ranked once for all the name
                    // orders to come, before the waiting operations are told.
                    store_.rankNames(stop);
                }
            }
            work_.post([this] { keysReady(); });
        });
    }

    // The worker has made every key it was asked for: the waiting operations run, in order. One
    // may wait again when rows need keys still (their cells changed while the worker read the
    // earlier ones); after a few rounds it makes them itself rather than wait on.
    void keysReady() {
        if (workerBusy() || handingOver_) {
            return; // more rows came meanwhile; the worker tells again when they are done
        }
        while (!waiting_.empty()) {
            Waiting& next = waiting_.front();
            if (!next.operation(next.rounds < maxWaitRounds)) {
                ++next.rounds;
                return;
            }
            waiting_.pop_front();
        }
    }

    MainWindow& window_;
    RowKeyStore store_;
    std::mutex queueMutex_;
    std::deque<Request> queue_;
    bool workerActive_ = false;
    struct Waiting {
        Operation operation;
        int rounds = 0; // how often it has waited for the worker
    };
    static constexpr int maxWaitRounds = 3;
    std::deque<Waiting> waiting_;
    bool handingOver_ = false; // parts of untagged rows are still to be read
    // Last: destroyed first, so the worker has ended before what it uses goes.
    BackgroundWork work_;
};

ListWiring& wiringOf(MainWindow& window) {
    for (QObject* child : window.children()) {
        if (auto* wiring = dynamic_cast<ListWiring*>(child)) {
            return *wiring;
        }
    }
    return *new ListWiring(window);
}

// Runs the order when the selector's drop-down closes, whether or not the choice changed. The
// combo box sets its new index only after the drop-down has gone, so the order is run from
// the event loop, after that.
class SortOnClose : public QObject {
public:
    SortOnClose(QComboBox& selector, MainWindow& window) : QObject(&selector), window_(window) {
        selector.view()->window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            QTimer::singleShot(0, &window_, [window = &window_] { sortGameList(*window); });
        }
        return false;
    }

private:
    MainWindow& window_;
};

// Keys of rows just listed are made on the worker, so the first search or sort after the
// listing does not make them on the window thread; rows whose key cells change are made again.
void keepRowKeys(ListWiring& wiring, GameListModel& model) {
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &wiring,
                     [&wiring, &model](const QModelIndex&, int first, int last) {
                         if (last - first + 1 < prefetchFromRows) {
                             return;
                         }
                         std::vector<RowKeySource> rows;
                         rows.reserve(static_cast<std::size_t>(last - first + 1));
                         for (int row = first; row <= last; ++row) {
                             rows.push_back({model.cell(row, column::offerId),
                                             model.cell(row, column::typeLabel),
                                             model.cell(row, column::itemName),
                                             model.cell(row, column::displayName),
                                             model.cell(row, column::releaseDate)});
                         }
                         wiring.prepareRows(first, std::move(rows));
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &wiring,
                     [&wiring, &model](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         // Prices, locales, the search rank and the store path are no key cells.
                         if (topLeft.column() > column::releaseDate ||
                             (topLeft.column() == column::offerPath &&
                              bottomRight.column() == column::offerPath)) {
                             return;
                         }
                         for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                             wiring.store().forget(model.cell(row, column::offerId));
                         }
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &wiring,
                     [&wiring] { wiring.store().clear(); });
}

// Makes exactly the first `count` rows selected, in one selection change.
void selectTopRows(MainWindow& window, int count) {
    QItemSelectionModel* selection = window.gameListView()->selectionModel();
    GameListModel& model = window.gameListModel();
    count = std::min(count, model.rows());
    if (count <= 0) {
        selection->clearSelection();
        return;
    }
    selection->select(QItemSelection(model.index(0, 0), model.index(count - 1, column::count - 1)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The search's outcome on the list: the ranks kept as item values and written, the matches on
// top and selected, the first row shown.
void applySearch(MainWindow& window, const SearchOutcome& outcome) {
    GameList& list = window.gameList();
    std::vector<std::intptr_t> values(outcome.ranks.begin(), outcome.ranks.end());
    list.setItemValues(std::move(values));
    list.reorderRows(outcome.order);
    // Every rank in one write, after the reorder; the list touches only the ones that change
    // (from one search to the next most rows keep "999").
    list.setColumnTexts(column::searchRank, outcome.rankTexts());
    if (!outcome.order.empty()) {
        list.makeRowVisible(0);
    }
    // The matched rows are the first ones now, in their earlier order.
    selectTopRows(window, outcome.matches);
}

void runSearch(MainWindow& window, std::string text, bool report) {
    ListWiring& wiring = wiringOf(window);
    wiring.run([&window, &wiring, text = std::move(text), report](bool mayWait) {
        SearchOutcome outcome;
        if (text.empty()) {
            outcome = searchOutcome(
                std::vector<bool>(static_cast<std::size_t>(window.gameList().rowCount()), false));
        } else {
            std::optional<std::vector<std::uint32_t>> slotIds = wiring.rowSlots(mayWait);
            if (!slotIds) {
                return false;
            }
            outcome = searchPreparedRows(wiring.store(), *slotIds, text);
        }
        applySearch(window, outcome);
        if (report) {
            reportSearch(window);
        }
        return true;
    });
}

} // namespace

void sortGameList(MainWindow& window) {
    ListWiring& wiring = wiringOf(window);
    const std::optional<ListOrder> order = listOrderOfItem(window.sortOrderBox().currentIndex());
    wiring.run([&window, &wiring, order](bool mayWait) {
        GameList& list = window.gameList();
        if (order) {
            std::optional<std::vector<std::uint32_t>> slotIds = wiring.rowSlots(mayWait);
            if (!slotIds) {
                return false;
            }
            list.reorderRows(sortedRowOrder(*order, wiring.store().orderKeysOf(*slotIds)));
        }
        if (list.rowCount() > 0) {
            list.makeRowVisible(0);
        }
        return true;
    });
}

void searchGameList(MainWindow& window, std::string_view text) {
    runSearch(window, std::string(text), false);
}

bool listWorkPending(MainWindow& window) {
    return wiringOf(window).pending();
}

bool listKeysInTheMaking(MainWindow& window) {
    return wiringOf(window).keysInTheMaking();
}

RowKeyStore& listKeyStore(MainWindow& window) {
    return wiringOf(window).store();
}

void reportSearch(MainWindow& window) {
    QLineEdit* box = window.searchBox();
    const std::string typed = box != nullptr ? box->text().toStdString() : std::string();
    if (typed.empty() || typed == searchHint) {
        return;
    }

    // The matches are the selected rows, moved to the top by the search.
    const int matches =
        static_cast<int>(window.gameListView()->selectionModel()->selectedRows().size());
    if (matches == 0) {
        window.setStatusText("未找到匹配的游戏");
        return;
    }
    window.setStatusText("找到 " + std::to_string(matches) + " 个匹配的游戏");
    window.gameList().setCurrentRow(0);
}

void openStorePage(WindowOps& window) {
    GameList& list = window.gameList();
    const int row = list.currentRow();
    const std::string path = row < 0 ? std::string() : list.cell(row, column::offerPath);
    // The platform opens only http and https addresses; a failure to open is not reported.
    platform::openUrl(storePageAddress(endpoint(Service::StoreWeb).host, path));
}

void wireListInteraction(MainWindow& window) {
    ListWiring& wiring = wiringOf(window);
    keepRowKeys(wiring, window.gameListModel());

    if (QLineEdit* box = window.searchBox()) {
        new SearchHint(*box);
        QObject::connect(box, &QLineEdit::returnPressed, &window,
                         [&window, box] { runSearch(window, box->text().toStdString(), true); });
    }
    new SortOnClose(window.sortOrderBox(), window);
}

} // namespace pricewren
