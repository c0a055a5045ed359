/*
 * Tests the main window's start-up. onWindowCreated runs the creation hooks in a fixed order while
 * the window is still hidden. installStartup waits for the first activation, then fetches the
 * on-sale list and the catalog on a worker thread, and the window takes no input until the fetch
 * ends. orderBySale moves rows and keeps the selection on the same rows. StartupHooks stands in
 * for each outside step: the tests fill only the hooks they need, and each hook records its call
 * in a shared list of steps.
 */
#include "app/startup.h"
#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "tests/fakes/fake_game_list.h"
#include "tests/platform/test_app.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace pricewren {
namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::testApp();
        setUpGlobals();
    }
    void TearDown() override { tearDownGlobals(); }

    // Records each step with the state the window is in when it runs.
    void record(const std::string& step) {
        // The fetch hooks call record from a worker thread while the GUI thread may be recording
        // too, so the list is guarded.
        std::lock_guard lock(mutex);
        steps.push_back(step);
    }

    std::mutex mutex;
    std::vector<std::string> steps;
};

// A main window that reports each change of its always-on-top state.
class RecordingWindow : public MainWindow {
public:
    std::function<void(bool)> onTopChanged;
    // The state is reported before it is passed on, so a switch to on top and back is seen even
    // though the final flags show nothing.
    void setAlwaysOnTop(bool onTop) override {
        if (onTopChanged) {
            onTopChanged(onTop);
        }
        MainWindow::setAlwaysOnTop(onTop);
    }
};

TEST_F(StartupTest, CreationStepsRunInOrderBeforeTheWindowShows) {
    RecordingWindow window;
    window.onTopChanged = [&](bool onTop) { record(onTop ? "on top" : "not on top"); };
    StartupHooks hooks;
    hooks.showRegionDialog = [&] {
        record("dialog");
        globals().dataRegionName = "越南";
        // The region dialog has to run while the window is still hidden.
        EXPECT_FALSE(window.isVisible());
    };
    hooks.installListPainting = [&] {
        // Recording the globals shows they were filled before painting was installed: version
        // 1.4.1 and the title built from it.
        record("painting version=" + globals().versionText + " title=" + globals().titleText);
    };
    hooks.checkForUpdate = [&](std::function<void()> done) {
        record("update");
        // Calling done at once lets the sequence go on at once, so every step is recorded by the
        // time onWindowCreated returns.
        done();
    };
    hooks.deriveRegionCode = [&] {
        record("code from " + globals().dataRegionName);
        globals().dataRegionCode = "VN";
    };
    hooks.fetchOnSaleList = [&](std::stop_token, const CaptionFn&) {
        record("on-sale");
        return OnSaleList();
    };
    hooks.fetchCatalog = [&](const CatalogSource&, std::stop_token, const CaptionFn&) {
        record("catalog");
        return CatalogFetch();
    };
    onWindowCreated(window, hooks);
    // The window is made topmost and then released, and the code is derived last from the region
    // name the dialog stored.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "dialog", "painting version=1.4.1 title=Pricewren Ver.1.4.1", "update",
                         "on top", "not on top", "code from 越南"}));
    EXPECT_EQ(globals().dataRegionCode, "VN");
    // The title global carries the version, but the caption on screen keeps its text without it.
    EXPECT_EQ(window.caption(), "Pricewren Ver.") << "the caption on screen is not changed";
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(StartupTest, RegionCodeFallsBackToTaiwan) {
    struct Case {
        const char* name;
        std::function<void()> derive;
    };
    // Both cases start from "US", so "TW" at the end shows the earlier code was replaced, whether
    // the hook is absent or does nothing.
    const Case cases[] = {
        {"no hook", {}},
        {"hook leaves it empty", [] {}},
    };
    for (const Case& c : cases) {
        MainWindow window;
        StartupHooks hooks;
        hooks.deriveRegionCode = c.derive;
        globals().dataRegionCode = "US";
        onWindowCreated(window, hooks);
        EXPECT_EQ(globals().dataRegionCode, "TW") << c.name;
    }
}

TEST_F(StartupTest, FirstActivationFetchesOffTheGuiThreadThenStartsTheCatalogThread) {
    MainWindow window;
    auto* search = qobject_cast<QLineEdit*>(window.control("编辑框1"));
    // The box starts empty, so any key that gets through shows up in its text.
    search->clear();
    StartupHooks hooks;
    std::thread::id guiThread = std::this_thread::get_id();
    QEventLoop catalogStarted;
    hooks.fetchOnSaleList = [&](std::stop_token, const CaptionFn& progress) {
        record(std::string("on-sale ") +
               (std::this_thread::get_id() == guiThread ? "gui" : "worker"));
        // The caption handed to progress has to appear as the window's caption, which is recorded
        // next.
        progress("当前正在解析折扣数据...请稍候!");
        // The window is painted but takes no input meanwhile.
        QMetaObject::invokeMethod(
            search,
            [&] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                QApplication::sendEvent(search, &key);
            },
            Qt::BlockingQueuedConnection);
        record("caption " + window.caption());
        return OnSaleList();
    };
    hooks.fetchCatalog = [&](const CatalogSource&, std::stop_token, const CaptionFn&) {
        record(std::string("catalog ") +
               (std::this_thread::get_id() == guiThread ? "gui" : "worker"));
        // The quit is queued because the loop belongs to the GUI thread and this hook runs on a
        // worker; exec below returns once the GUI thread handles it.
        QMetaObject::invokeMethod(&catalogStarted, &QEventLoop::quit, Qt::QueuedConnection);
        CatalogFetch nothing;
        // A Stopped origin ends the start-up here, so the test needs no catalog data.
        nothing.origin = CatalogOrigin::Stopped; // the start-up goes no further
        return nothing;
    };
    installStartup(window, hooks);
    int activations = 0;
    QObject::connect(&window, &MainWindow::firstActivated, [&] { ++activations; });
    window.showAndActivate();
    QTimer::singleShot(30000, &catalogStarted, &QEventLoop::quit); // a stall fails, not hangs
    catalogStarted.exec();
    EXPECT_EQ(steps,
              (std::vector<std::string>{"on-sale worker", "caption 当前正在解析折扣数据...请稍候!",
                                        "catalog worker"}));
    EXPECT_EQ(activations, 1);
    // The x sent during the fetch must have been dropped, while the y sent afterwards gets
    // through.
    EXPECT_EQ(search->text(), QString()) << "input reached the window during the fetch";
    EXPECT_TRUE(window.isWindowEnabled());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QApplication::sendEvent(search, &key);
    EXPECT_EQ(search->text(), QStringLiteral("y"));
}

// Notes the first paint of the window it watches.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window, std::function<void()> onPaint)
        : onPaint_(std::move(onPaint)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && onPaint_) {
            // exchange empties the callback before calling it, so later paints find nothing and
            // only the first paint is reported; returning false lets every paint go on as usual.
            std::exchange(onPaint_, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> onPaint_;
};

TEST_F(StartupTest, TheFirstActivationWaitsForThePaintNotForTheWholePause) {
    MainWindow window;
    StartupHooks hooks;
    QElapsedTimer sinceActivation;
    qint64 onSaleAfterMs = -1;
    QEventLoop catalogStarted;
    std::optional<FirstPaint> firstPaint;
    hooks.fetchOnSaleList = [&](std::stop_token, const CaptionFn&) {
        record("on-sale");
        onSaleAfterMs = sinceActivation.elapsed();
        return OnSaleList();
    };
    hooks.fetchCatalog = [&](const CatalogSource&, std::stop_token, const CaptionFn&) {
        record("catalog");
        QMetaObject::invokeMethod(&catalogStarted, &QEventLoop::quit, Qt::QueuedConnection);
        CatalogFetch nothing;
        nothing.origin = CatalogOrigin::Stopped;
        return nothing;
    };
    // Connected first, so it runs before the start-up's handler: only a paint from the
    // activation on counts.
    QObject::connect(&window, &MainWindow::firstActivated, [&] {
        sinceActivation.start();
        // The watcher is made only at activation, so paints from before it are not counted.
        firstPaint.emplace(window, [&] { record("painted"); });
    });
    installStartup(window, hooks);
    window.showAndActivate();
    QTimer::singleShot(30000, &catalogStarted, &QEventLoop::quit); // a stall fails, not hangs
    catalogStarted.exec();
    // The window has been on screen before the work began, and the work did not wait for the
    // whole pause (1000 ms) to pass.
    EXPECT_EQ(steps, (std::vector<std::string>{"painted", "on-sale", "catalog"}));
    EXPECT_GE(onSaleAfterMs, 0);
    // The on-sale fetch must start less than 1000 ms after activation.
    EXPECT_LT(onSaleAfterMs, 1000);
}

TEST(OrderBySale, OnSaleRowsFirstKeepingTheirOrderAndSelection) {
    fakes::FakeGameList list;
    // Expected result: DLC(S), 本体(DS) and 内购(GS) move to the front in their own order, and the
    // other three follow in theirs.
    const std::vector<std::string> labels = {"本体",     "DLC(S)",   "(G)",
                                             "本体(DS)", "内购(GS)", "订阅"};
    std::vector<GameRow> rows;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        GameRow row;
        row[column::offerId] = "R" + std::to_string(i);
        row[column::typeLabel] = labels[i];
        rows.push_back(row);
    }
    list.appendRows(rows);
    list.selectRow(2);
    list.setCurrentRow(3);
    // The labels of the first rows are handed over; the rest are read from the list.
    orderBySale(list, {labels.begin(), labels.begin() + 4});
    std::vector<std::string> ids;
    for (const auto& row : list.rows()) {
        ids.push_back(row[column::offerId]);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"R1", "R3", "R4", "R0", "R2", "R5"}));
    // Row R2 was selected and moves from position 2 to 4; the current row R3 moves from 3 to 1.
    EXPECT_EQ(list.selectedRows(), std::vector<int>{4});
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.itemValue(0), 11);
    EXPECT_EQ(list.itemValue(3), 0);
}

} // namespace
} // namespace pricewren
