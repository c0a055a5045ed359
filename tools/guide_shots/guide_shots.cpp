// pricewren_guide_shots OUT_FOLDER: runs Pricewren's window, start-up and features against the
// demo store (served in this process on 127.0.0.1) and saves the user guide's pictures as PNG
// files in OUT_FOLDER. It works the window as a user would: it answers the start dialog, waits
// for the catalog, presses "更新汇率", selects games and asks for their prices, searches.
// Every step waits a bounded time; a step whose feature does not answer is reported and its
// picture is taken as the window then stands. Exit status: 0 when every step answered.

#include "app/feature_wiring.h"
#include "app/price_chart_wiring.h"
#include "app/program_start.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "support/http/http_request.h"
#include "tools/demo_store/demo_pages.h"
#include "tools/demo_store/demo_store.h"
#include "ui/game_list.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/price_chart_window.h"
#include "ui/region_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using pricewren::MainWindow;

QString outFolder;
int unanswered = 0;

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Processes events until done() holds or timeoutMs passes; true when it held.
// Lets the window's events run for about ms milliseconds.
void pumpEvents(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        pumpEvents(100);
    }
    return true;
}

void settle(int ms = 400) {
    pumpEvents(ms);
}

void save(const QImage& picture, const char* name) {
    const QString path = QDir(outFolder).filePath(QString::fromLatin1(name));
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        ++unanswered;
        return;
    }
    std::printf("picture %s %dx%d\n", name, picture.width(), picture.height());
}

// The window's contents with its caption drawn above them, since a grab has no title bar and
// the caption carries the catalog summary.
QImage withCaption(QWidget& window) {
    const QPixmap inside = window.grab();
    const int bar = 30;
    QImage picture(inside.width(), inside.height() + bar, QImage::Format_RGB32);
    picture.fill(QColor(0x3c, 0x3f, 0x45));
    QPainter painter(&picture);
    painter.drawPixmap(0, bar, inside);
    QFont font = window.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 0, picture.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    return picture;
}

void step(const char* what, bool answered) {
    std::printf("step %s: %s\n", what, answered ? "answered" : "NO ANSWER (feature missing?)");
    if (!answered) {
        ++unanswered;
    }
}

void pressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// The first price cell of the current row on sale, with the list around it and the tool tip it
// shows: the real tip label, grabbed where it appears.
void saleCellPicture(MainWindow& window) {
    QTreeView* view = window.gameListView();
    const QAbstractItemModel* model = view->model();
    const int row = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
    QModelIndex sale;
    for (int column = pricewren::column::firstPrice; column <= pricewren::column::lastPrice;
         ++column) {
        const QModelIndex cell = model->index(row, column);
        if (cell.data(pricewren::GameListModel::saleRole).isValid()) {
            sale = cell;
            break;
        }
    }
    step("a price on sale", sale.isValid());
    if (!sale.isValid()) {
        return;
    }
    view->scrollTo(sale);
    settle();
    const QRect cellRect = view->visualRect(sale);
    QToolTip::showText(view->viewport()->mapToGlobal(cellRect.bottomLeft() + QPoint(8, 4)),
                       sale.data(Qt::ToolTipRole).toString(), view->viewport(), cellRect);
    settle(800);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QStringLiteral("qtooltip_label")) {
            tip = widget;
        }
    }
    step("the sale's tool tip", tip != nullptr);
    if (tip == nullptr) {
        return;
    }
    // The rows around the cell, three cells wide, and the tip below the cell as it appears.
    const QRect around = cellRect
                             .adjusted(-cellRect.width(), -2 * cellRect.height(), cellRect.width(),
                                       2 * cellRect.height())
                             .intersected(view->viewport()->rect());
    const QPixmap list = view->viewport()->grab(around);
    const QPixmap tipPicture = tip->grab();
    const QPoint tipAt(cellRect.left() - around.left() + 8, cellRect.bottom() - around.top() + 4);
    QImage picture(std::max(list.width(), tipAt.x() + tipPicture.width()),
                   std::max(list.height(), tipAt.y() + tipPicture.height()), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, list);
    painter.drawPixmap(tipAt, tipPicture);
    painter.end();
    save(picture, "sale-cell.png");
    QToolTip::hideText();
}

void runGuide(MainWindow& window, const pricewren::PriceChartWiring& chartWiring) {
    pricewren::GameList& list = window.gameList();
    const bool listed = waitFor(
        [&] {
            return window.windowTitle().contains(q("游戏本体:")) && window.isEnabled() &&
                   list.rowCount() > 0;
        },
        180000);
    step("catalog listed", listed);
    if (!listed) {
        save(withCaption(window), "main-window-list.png");
        return;
    }
    settle();
    save(withCaption(window), "main-window-list.png");

    // The query menu over the game list.
    if (QMenu* menu = window.queryMenu()) {
        QTreeView* view = window.gameListView();
        menu->popup(view->viewport()->mapToGlobal(QPoint(300, 120)));
        settle();
        save(menu->grab().toImage(), "query-menu.png");
        menu->hide();
    }

    // Rates from the selected rate site.
    auto* update = qobject_cast<QAbstractButton*>(window.control("按钮2"));
    auto* firstRate = qobject_cast<QLineEdit*>(window.control("新台币_edit"));
    if (update != nullptr) {
        update->click();
    }
    const bool rated = waitFor(
        [&] {
            return update != nullptr && update->isEnabled() && firstRate != nullptr &&
                   !firstRate->text().isEmpty() &&
                   window.controlText("分组框2") != "汇率设置 - 1人民币";
        },
        90000);
    step("rate update", rated);
    settle();
    save(withCaption(window), "rates.png");

    // A price query over the first few games.
    for (int row = 0; row < 6 && row < list.rowCount(); ++row) {
        list.selectRow(row);
    }
    list.setCurrentRow(0);
    settle();
    if (QAction* query = window.queryPricesAction()) {
        query->trigger();
    }
    const bool priced = waitFor(
        [&] {
            return window.gameListView()->isEnabled() &&
                   !list.cell(0, pricewren::column::firstPrice).empty();
        },
        120000);
    step("price query", priced);
    list.setCurrentRow(1);
    list.setCurrentRow(0);
    settle();
    save(withCaption(window), "main-window.png");
    saleCellPicture(window);

    // The price chart of the current game, from the list's context menu.
    if (QMenu* menu = window.queryMenu()) {
        for (QAction* action : menu->actions()) {
            if (action->text() ==
                QString::fromUtf8(pricewren::chartItemText.data(),
                                  static_cast<qsizetype>(pricewren::chartItemText.size()))) {
                action->trigger();
            }
        }
    }
    const bool charted = waitFor(
        [&] {
            const pricewren::PriceChartWindow* chart = chartWiring.chart();
            return chart != nullptr && chart->isVisible() && chart->priceChart() != nullptr;
        },
        10000);
    step("price chart", charted);
    if (pricewren::PriceChartWindow* chart = chartWiring.chart()) {
        settle();
        save(withCaption(*chart), "price-chart.png");
        chart->close();
    }

    // A name search: part of a listed game's name.
    auto* search = qobject_cast<QLineEdit*>(window.control("编辑框1"));
    const std::string name = list.cell(list.rowCount() / 2, pricewren::column::displayName);
    const QString part = QString::fromStdString(name).left(4).trimmed();
    if (search != nullptr && !part.isEmpty()) {
        search->setFocus();
        search->setText(part);
        pressReturn(search);
        // The status bar reports the matches, and the first match becomes the current row.
        const bool found = waitFor(
            [&] { return window.controlText("status").find("个匹配的游戏") != std::string::npos; },
            5000);
        step("name search", found);
        settle();
        save(withCaption(window), "search.png");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pricewren_guide_shots OUT_FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    pricewren::setUpApplication();
    outFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outFolder);

    // A fresh data folder: no rates kept from an earlier run, no local catalog.
    QTemporaryDir data;
    pricewren::platform::setDataFolderOverride(data.path().toStdString());
    pricewren::initHttp();
    pricewren::DemoStoreOptions options;
    options.catalogOffers = 1500;
    pricewren::DemoStore store(options);
    if (!store.start(data.filePath(QStringLiteral("ca.pem")).toStdString())) {
        std::fprintf(stderr, "the demo store did not start\n");
        return 1;
    }
    store.pointEndpointsHere();
    // A sale in two regions for every game: the regular price there two and a half times the price.
    for (const char* country : {"GB", "TR"}) {
        for (const pricewren::GeneratedOffer& offer : store.catalog(true).offers) {
            const std::string currency = country == std::string("GB") ? "GBP" : "TRY";
            const double price = std::strtod(
                pricewren::demoRatedPrice(offer.offerId, country, currency).c_str(), nullptr);
            if (price > 0) {
                char regular[32];
                std::snprintf(regular, sizeof regular, "%.2f", price * 2.5);
                store.setRegularPrice(offer.offerId, country, regular);
            }
        }
    }
    pricewren::setUpGlobals();
    pricewren::ui::setMessageHook([](const pricewren::ui::MessageRecord& message) {
        std::printf("message [%s] %s\n", message.title.c_str(), message.text.c_str());
    });

    MainWindow window;
    pricewren::ui::setMainWindow(&window);
    const pricewren::WindowFeatures features = pricewren::wireWindowFeatures(window);

    // The start dialog: pictured, then answered with the traditional Chinese names.
    QTimer dialogWatch;
    bool dialogSeen = false;
    QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<pricewren::RegionDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialogSeen) {
            return;
        }
        dialogSeen = true;
        dialogWatch.stop();
        QTimer::singleShot(300, dialog, [dialog] {
            save(withCaption(*dialog), "region-dialog.png");
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == q("繁中")) {
                    button->click();
                }
            }
        });
    });
    dialogWatch.start(100);
    pricewren::installStartup(window, pricewren::makeStartupHooks(window), [&] {
        window.showAndActivate();
        QTimer::singleShot(0, &window, [&window, &features] {
            runGuide(window, features.chart);
            QApplication::exit(0);
        });
    });
    step("start dialog", dialogSeen);
    QApplication::exec();
    store.stop();
    std::printf("%d step(s) without answer\n", unanswered);
    std::fflush(stdout);
    // Worker threads of the program may still run: end like the program does.
    std::_Exit(unanswered == 0 ? 0 : 3);
}
