#include "app/startup.h"
#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "tests/platform/test_app.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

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
        EXPECT_FALSE(window.isVisible());
    };
    hooks.installListPainting = [&] {
        record("painting version=" + globals().versionText + " title=" + globals().titleText);
    };
    hooks.checkForUpdate = [&] { record("update"); };
    hooks.deriveRegionCode = [&] {
        record("code from " + globals().dataRegionName);
        globals().dataRegionCode = "VN";
    };
    hooks.fetchOnSaleList = [&] { record("on-sale"); };
    hooks.catalogRun = [&] { record("catalog"); };
    onWindowCreated(window, hooks);
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "dialog", "painting version=1.4.1 title=Pricewren Ver.1.4.1", "update",
                         "on top", "not on top", "code from 越南"}));
    EXPECT_EQ(globals().dataRegionCode, "VN");
    EXPECT_EQ(window.caption(), "Pricewren Ver.") << "the caption on screen is not changed";
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(StartupTest, RegionCodeFallsBackToTaiwan) {
    struct Case {
        const char* name;
        std::function<void()> derive;
    };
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
    search->clear();
    StartupHooks hooks;
    std::thread::id guiThread = std::this_thread::get_id();
    QEventLoop catalogStarted;
    hooks.fetchOnSaleList = [&] {
        record(std::string("on-sale ") +
               (std::this_thread::get_id() == guiThread ? "gui" : "worker"));
        window.setCaption("当前正在解析折扣数据...请稍候!");
        // The window is painted but takes no input meanwhile.
        platform::runOnGuiThread([&] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(search, &key);
        });
        record("caption " + window.caption());
    };
    hooks.catalogRun = [&] {
        record(std::string("catalog ") +
               (std::this_thread::get_id() == guiThread ? "gui" : "worker"));
        QMetaObject::invokeMethod(&catalogStarted, &QEventLoop::quit, Qt::QueuedConnection);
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
    EXPECT_EQ(search->text(), QString()) << "input reached the window during the fetch";
    EXPECT_TRUE(window.isWindowEnabled());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QApplication::sendEvent(search, &key);
    EXPECT_EQ(search->text(), QStringLiteral("y"));
}

} // namespace
} // namespace pricewren
