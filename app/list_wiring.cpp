// The search box, the sort selector and the per-row keys they use, connected to the main
// window.

#include "app/feature_wiring.h"
#include "listui/name_keys.h"
#include "listui/search_games.h"
#include "listui/sort_game_list.h"
#include "listui/sort_row_keys.h"
#include "platform/platform.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <string>

namespace pricewren {

namespace {

const QColor hintColour(192, 192, 192);
const QColor typingColour(235, 106, 56);

// Fewer rows than this get their keys at their first search or sort; a thread is not worth it.
constexpr int prefetchFromRows = 64;

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void setTextColour(QLineEdit& box, const QColor& colour) {
    QPalette palette = box.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, colour);
    }
    box.setPalette(palette);
}

// The hint leaves when the box gets the focus and comes back when it loses it empty.
class SearchHint : public QObject {
public:
    explicit SearchHint(QLineEdit& box) : QObject(&box), box_(box) {
        if (box_.text() == toQString(searchHint)) {
            setTextColour(box_, hintColour);
        }
        box_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &box_) {
            if (event->type() == QEvent::FocusIn && box_.text() == toQString(searchHint)) {
                box_.clear();
                setTextColour(box_, typingColour);
            } else if (event->type() == QEvent::FocusOut && box_.text().isEmpty()) {
                box_.setText(toQString(searchHint));
                setTextColour(box_, hintColour);
            }
        }
        return false;
    }

private:
    QLineEdit& box_;
};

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

// The rows from `first` on carry their keys' tags from now on (GameList::rowTags); the keys are
// made in the background.
void prepareRowKeys(GameListModel& model, int first, std::vector<RowKeySource> rows) {
    const std::uint64_t generation = rowKeyStore().generation();
    std::vector<std::uint64_t> tags = rowKeyStore().reserveTags(rows.size());
    model.setRowTags(first, tags);
    rowKeyStore().prepareInBackground(std::move(rows), std::move(tags), generation);
}

// Keys of rows just listed are made on a worker, so the first search or sort after the listing
// does not make them on the window thread; rows whose key cells change are made again.
void keepRowKeys(GameListModel& model) {
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [&model](const QModelIndex&, int first, int last) {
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
                         prepareRowKeys(model, first, std::move(rows));
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&model](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         // Prices, locales, the search rank and the store path are no key cells.
                         if (topLeft.column() > column::releaseDate ||
                             (topLeft.column() == column::offerPath &&
                              bottomRight.column() == column::offerPath)) {
                             return;
                         }
                         for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                             rowKeyStore().forget(model.cell(row, column::offerId));
                         }
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                     [] { rowKeyStore().clear(); });
}

// One selection change for the whole search result.
SelectTopRows selectTopRowsOf(MainWindow& window) {
    return [&window](int count) {
        QItemSelectionModel* selection = window.gameListView()->selectionModel();
        GameListModel& model = window.gameListModel();
        count = std::min(count, model.rows());
        if (count <= 0) {
            selection->clearSelection();
            return;
        }
        selection->select(
            QItemSelection(model.index(0, 0), model.index(count - 1, column::count - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
}

} // namespace

void reportSearch(MainWindow& window) {
    const std::string typed = window.controlText(searchBoxName);
    if (typed.empty() || typed == searchHint) {
        return;
    }
    // The matches are the selected rows, moved to the top by the search.
    const int matches =
        static_cast<int>(window.gameListView()->selectionModel()->selectedRows().size());
    if (matches == 0) {
        window.setControlText(statusBarLabel, "未找到匹配的游戏");
        return;
    }
    window.setControlText(statusBarLabel, "找到 " + std::to_string(matches) + " 个匹配的游戏");
    window.gameList().setCurrentRow(0);
}

void wireListInteraction(MainWindow& window) {
    // OpenCC and ICU take a while to load: on a worker now, not at the first search.
    platform::startThread([] { prepareChineseConverters(); });
    keepRowKeys(window.gameListModel());

    if (auto* box = qobject_cast<QLineEdit*>(window.control(searchBoxName))) {
        new SearchHint(*box);
        QObject::connect(box, &QLineEdit::returnPressed, &window, [&window] {
            // The box repaints what was typed before the search holds the thread.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            searchGames(window, rowKeyStore(), selectTopRowsOf(window));
            reportSearch(window);
        });
    }
    if (auto* selector = qobject_cast<QComboBox*>(window.control(sortSelectorName))) {
        new SortOnClose(*selector, window);
    }
}

} // namespace pricewren
