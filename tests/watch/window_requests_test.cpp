// The running window's bus name on a private session bus: another process's request for the
// watch list opens the watch window, and the command line's request waits for the main window.

#include "app/feature_wiring.h"
#include "app/watch_wiring.h"
#include "app/window_requests_wiring.h"
#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "tests/fakes/temp_folder.h"
#include "tests/platform/test_app.h"
#include "tests/watch/session_bus.h"
#include "ui/main_window.h"
#include "ui/watch_window.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <memory>

namespace pricewren {
namespace {

namespace fs = std::filesystem;

template <typename Condition> bool pumpUntil(Condition done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

class WindowRequestsTest : public ::testing::Test, public test::UsesApp {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::SessionBus::shared().running());
        setUpGlobals();
        dataFolder = testing::freshFolder("window-requests");
        platform::setDataFolderOverride(dataFolder.string());
        // Another process on the bus: the one that asks.
        asker = QDBusConnection::connectToBus(testing::SessionBus::shared().address(),
                                              QStringLiteral("asker"));
        ASSERT_TRUE(asker.isConnected());
    }
    void TearDown() override {
        window.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("asker"));
        platform::setDataFolderOverride({});
        fs::remove_all(dataFolder);
    }

    void makeWindow(bool showWatchList) {
        window = std::make_unique<MainWindow>();
        watchList = &wireWatchList(*window, wireHistoryChartAndExport(*window).history);
        wireWindowRequests(*window, *watchList, showWatchList);
    }
    bool nameTaken() {
        return asker.interface()
            ->isServiceRegistered(QStringLiteral("org.pricewren.Pricewren"))
            .value();
    }
    bool watchWindowShown() const {
        return watchList->watchWindow() != nullptr && watchList->watchWindow()->isVisible();
    }
    // Asked without waiting: the answer comes from this thread's event loop.
    void ask(const QString& method, const QList<QVariant>& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.pricewren.Pricewren"), QStringLiteral("/org/pricewren/Pricewren"),
            QStringLiteral("org.freedesktop.Application"), method);
        call.setArguments(arguments);
        asker.asyncCall(call);
    }

    fs::path dataFolder;
    QDBusConnection asker{QString()};
    std::unique_ptr<MainWindow> window;
    WatchWiring* watchList = nullptr; // the window's
};

TEST_F(WindowRequestsTest, AnotherProcessAsksForTheWatchList) {
    makeWindow(false);
    window->showAndActivate();
    ASSERT_TRUE(pumpUntil([this] { return nameTaken(); }));
    EXPECT_FALSE(watchWindowShown());
    // Showing the window itself opens nothing else.
    ask(QStringLiteral("Activate"), {QVariantMap()});
    ask(QStringLiteral("ActivateAction"),
        {QStringLiteral("no-such-action"), QVariantList(), QVariantMap()});
    pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(watchWindowShown());
    ask(QStringLiteral("ActivateAction"),
        {QStringLiteral("show-watchlist"), QVariantList(), QVariantMap()});
    EXPECT_TRUE(pumpUntil([this] { return watchWindowShown(); }));
}

TEST_F(WindowRequestsTest, TheWatchListAskedForAtStartOpensWithTheMainWindow) {
    makeWindow(true);
    // Asked for before the main window shows, by the command line and by another process: the
    // watch window waits for it.
    ASSERT_TRUE(pumpUntil([this] { return nameTaken(); }));
    ask(QStringLiteral("ActivateAction"),
        {QStringLiteral("show-watchlist"), QVariantList(), QVariantMap()});
    pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(watchWindowShown());
    window->showAndActivate();
    EXPECT_TRUE(pumpUntil([this] { return watchWindowShown(); }));
}

} // namespace
} // namespace pricewren
