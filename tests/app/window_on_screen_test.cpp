// Real windows on a real X server (Xvfb, started by the test's command), at the screen size and
// scale factor the test is registered with: the windows lie inside the screen, the main window
// can be resized and gives the list what it grows by, the rate fields fit their longest texts,
// and Qt's own dialog buttons speak Chinese.

#include "app/program_start.h"
#include "platform/platform.h"
#include "tests/platform/test_app.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/rate_field.h"
#include "ui/region_dialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace pricewren {
namespace {

// Same loop as above, but with a default of 5 s for a real X server.
bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// Every frame check compares against the primary screen's available area rather than its full
// geometry.
QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The texts a screen reader gets for each button of the dialog's button box: the accessible
// interface's name, which the AT-SPI bridge hands on.
QStringList buttonNames(QWidget* dialog) {
    // Names are sorted, so the comparisons do not depend on button order. A button without an
    // accessible interface adds an empty string, which fails the expected lists.
    QStringList names;
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            names << (accessible != nullptr ? accessible->text(QAccessible::Name) : QString());
        }
    }
    names.sort();
    return names;
}

class WindowOnScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::testApp();
        setUpApplication();
    }
    test::UsesApp app_;
};

// EXPECT_SCREEN, set by the test's command, gives the screen as WIDTHxHEIGHT in device pixels. The
// screen's geometry is logical, so it is multiplied by devicePixelRatio before comparing.
TEST_F(WindowOnScreenTest, TheScreenIsTheOneAskedFor) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const char* expected = std::getenv("EXPECT_SCREEN");
    ASSERT_NE(expected, nullptr);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    EXPECT_EQ(QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height()),
              QString::fromLatin1(expected));
    // The windows carry the program's icon.
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// The shown frame must lie inside the available area, the minimum size hint must fit the screen,
// and the maximum size must leave room to grow.
TEST_F(WindowOnScreenTest, TheMainWindowFitsCanBeResizedAndGivesTheListWhatItGrowsBy) {
    MainWindow window;
    window.showAndActivate();
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    EXPECT_TRUE(available().contains(window.frameGeometry()))
        << "window " << window.frameGeometry().width() << "x" << window.frameGeometry().height()
        << " on " << available().width() << "x" << available().height();
    EXPECT_LE(window.minimumSizeHint().width(), available().width());
    EXPECT_LE(window.minimumSizeHint().height(), available().height());
    EXPECT_GT(window.maximumWidth(), window.width());
    EXPECT_GT(window.maximumHeight(), window.height());

    // Shrink to the minimum, then grow: the list takes every pixel.
    window.resize(window.minimumSizeHint());
    ASSERT_TRUE(waitFor([&] { return window.size() == window.minimumSizeHint(); }));
    const QSize listBefore = window.gameListView()->size();
    // Growth is at most 200 by 150 and is limited by the room left on screen. A zero height would
    // prove nothing, hence the assertion that follows.
    const QSize growth(std::min(200, available().width() - window.width()),
                       std::min(150, available().height() - window.height()));
    ASSERT_GT(growth.height(), 0);
    window.resize(window.size() + growth);
    ASSERT_TRUE(waitFor([&] { return window.gameListView()->size() != listBefore; }));
    // The list must grow by exactly the window's growth in both directions, so no other widget
    // takes any pixels.
    EXPECT_EQ(window.gameListView()->size(), listBefore + growth);

    // The search box lies over the list's lower right corner.
    QWidget* search = window.control("编辑框1");
    // Both rectangles are mapped into window coordinates. The search box must lie inside the list
    // and toward its lower right.
    const QRect listArea(window.gameListView()->mapTo(&window, QPoint(0, 0)),
                         window.gameListView()->size());
    const QRect searchArea(search->mapTo(&window, QPoint(0, 0)), search->size());
    EXPECT_TRUE(listArea.contains(searchArea));
    EXPECT_GT(searchArea.center().x(), listArea.center().x());
    EXPECT_GT(searchArea.center().y(), listArea.center().y());
}

// With 300 rows scrolled to the end, the last row must lie fully in the viewport. Its bottom must
// also be no lower than the search box's top, both in viewport coordinates.
TEST_F(WindowOnScreenTest, ScrolledToTheEndTheLastRowIsNotUnderTheSearchBox) {
    MainWindow window;
    std::vector<GameRow> rows(300);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][column::offerId] = "r" + std::to_string(i);
        rows[i][column::displayName] = "Game " + std::to_string(i);
    }
    window.gameList().appendRows(std::move(rows));
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle()->isExposed(); }));
    QTreeView* view = window.gameListView();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    // One pass of events lets the view lay out at the new scroll position before visualRect is
    // read.
    QApplication::processEvents();
    const QModelIndex last = view->model()->index(299, column::displayName);
    const QRect lastRow = view->visualRect(last);
    QWidget* search = window.control("编辑框1");
    const QPoint searchTop = view->viewport()->mapFromGlobal(search->mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(view->viewport()->rect().contains(lastRow));
    EXPECT_LE(lastRow.bottom(), searchTop.y()) << "the last row lies under the search box";
}

TEST_F(WindowOnScreenTest, EveryRateFieldFitsTheLongestRates) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));
    const QList<RateField*> fields = window.findChildren<RateField*>();
    // The window must have exactly 23 rate fields. Each must have room for a four-digit rate with
    // two decimals and for a rate with six decimals.
    ASSERT_EQ(fields.size(), 23);
    for (RateField* field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        for (const char* rate : {"3459.21", "0.128336"}) {
            EXPECT_GE(field->textRoom(),
                      field->fontMetrics().horizontalAdvance(QLatin1String(rate)))
                << rate;
        }
    }
}

TEST_F(WindowOnScreenTest, TheStartDialogFitsAndShowsItsWholeTitle) {
    RegionDialog dialog({"台湾", "香港"});
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return dialog.isVisible(); }));
    EXPECT_TRUE(available().contains(dialog.frameGeometry()));
    // The dialog must be at least 100 px wider than its title text, so the title bar can show the
    // title whole.
    EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
    // In the middle of the screen, with a close box and nothing to maximise.
    const QPoint offCentre = dialog.frameGeometry().center() - available().center();
    // Centred for a common frame before its own is known (none here, without a window manager).
    EXPECT_LE(std::abs(offCentre.x()), 6) << offCentre.x();
    EXPECT_LE(std::abs(offCentre.y()), 18) << offCentre.y();
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

// ui::inputBox runs a modal loop, so the checks are queued on a 200 ms single-shot timer. The
// timer waits up to 3 s for the dialog to be exposed, records its button names, frame and width,
// then rejects it, so inputBox returns an empty string.
TEST_F(WindowOnScreenTest, TheAddressDialogFitsAndItsButtonsSpeakChinese) {
    MainWindow window;
    window.show();
    ui::setMainWindow(&window);
    QStringList names;
    QRect frame;
    int width = 0;
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        waitFor(
            [&] {
                return dialog->isVisible() && dialog->windowHandle() != nullptr &&
                       dialog->windowHandle()->isExposed();
            },
            3000);
        names = buttonNames(dialog);
        frame = dialog->frameGeometry();
        width = dialog->width();
        dialog->reject();
    });
    EXPECT_EQ(ui::inputBox("请输入需要查询的游戏的购买地址", "输入Origin游戏购买地址"), "");
    EXPECT_EQ(names, (QStringList{QString::fromUtf8("取消"), QString::fromUtf8("确定")}));
    EXPECT_TRUE(available().contains(frame));
    const QFontMetrics metrics(window.font());
    // The width must fit the title plus 100 px and also a full store address.
    EXPECT_GE(width, metrics.horizontalAdvance(QString::fromUtf8("输入Origin游戏购买地址")) + 100);
    EXPECT_GE(width, metrics.horizontalAdvance(QStringLiteral(
                         "https://www.origin.com/usa/zh-tw/store/battlefield/battlefield-1")));
    // The main window is unregistered before it is destroyed at the end of this scope.
    ui::setMainWindow(nullptr);
}

TEST_F(WindowOnScreenTest, TheSaveDialogsButtonsSpeakChinese) {
    QStringList names;
    // The same pattern as the address dialog: after 300 ms the active modal file dialog's buttons
    // are read and the dialog is rejected, which ends getSaveFileName.
    QTimer::singleShot(300, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        names = buttonNames(dialog);
        dialog->reject();
    });
    QFileDialog::getSaveFileName(nullptr, QString::fromUtf8("导出价格"), QDir::tempPath(),
                                 QStringLiteral("CSV (*.csv)"));
    // "保存" carries its access key: "保存(S)".
    EXPECT_EQ(names, (QStringList{QString::fromUtf8("保存(S)"), QString::fromUtf8("取消")}))
        << names.join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace pricewren
