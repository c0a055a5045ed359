// The notifier in this process against a private session bus: what the service receives, the
// open action coming back, and no service at all.

#include "tests/platform/test_app.h"
#include "tests/watch/session_bus.h"
#include "watch/desktop_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

class DesktopNotifierTest : public ::testing::Test, public test::UsesApp {
protected:
    void SetUp() override { ASSERT_TRUE(testing::SessionBus::shared().running()); }
};

TEST_F(DesktopNotifierTest, TheServiceReceivesTitleBodyAndTheOpenAction) {
    testing::NotificationRecorder recorder(testing::SessionBus::shared().address());
    ASSERT_TRUE(recorder.registered());
    DesktopNotifier notifier;
    bool opened = false;
    QObject::connect(&notifier, &DesktopNotifier::openRequested, [&] { opened = true; });

    ASSERT_TRUE(notifier.notify(QString::fromUtf8(alertTitle),
                                QStringLiteral("绝命异次元 3: 泰国 ¥87.40 (史低)"), true));
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].appName, QStringLiteral("Pricewren"));
    EXPECT_EQ(calls[0].summary, QStringLiteral("降价提醒"));
    EXPECT_EQ(calls[0].body, QStringLiteral("绝命异次元 3: 泰国 ¥87.40 (史低)"));
    ASSERT_EQ(calls[0].actions.size(), 2);
    EXPECT_EQ(calls[0].actions[0], QStringLiteral("default")); // a click on the notification itself
    EXPECT_EQ(calls[0].actions[1], QStringLiteral("打开关注列表"));

    // Another notification's action is not ours; ours opens the watch list.
    recorder.invokeAction(99, calls[0].actions[0]);
    recorder.invokeAction(1, calls[0].actions[0]);
    QElapsedTimer timer;
    timer.start();
    while (!opened && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(opened);
}

// Which notifications still offer the open action: closed or chosen ones leave, others' and
// those without the action never count.
TEST_F(DesktopNotifierTest, KnowsWhichOfItsNotificationsAreStillShown) {
    testing::NotificationRecorder recorder(testing::SessionBus::shared().address());
    ASSERT_TRUE(recorder.registered());
    DesktopNotifier notifier;
    int gone = 0;
    QObject::connect(&notifier, &DesktopNotifier::openActionsGone, [&] { ++gone; });
    ASSERT_TRUE(notifier.notify(QStringLiteral("降价提醒"), QStringLiteral("a"), true));  // 1
    ASSERT_TRUE(notifier.notify(QStringLiteral("降价提醒"), QStringLiteral("b"), false)); // 2
    ASSERT_TRUE(notifier.notify(QStringLiteral("降价提醒"), QStringLiteral("c"), true));  // 3
    EXPECT_EQ(notifier.openActionsShown(), 2);
    const auto settle = [] {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    recorder.close(2);
    recorder.close(99);
    recorder.close(1, 1); // expired
    settle();
    EXPECT_EQ(notifier.openActionsShown(), 1);
    EXPECT_EQ(gone, 0);
    recorder.invokeAction(3, QStringLiteral("default"));
    settle();
    EXPECT_EQ(notifier.openActionsShown(), 0);
    EXPECT_EQ(gone, 1);
}

TEST_F(DesktopNotifierTest, WithoutAServiceNothingIsShown) {
    DesktopNotifier notifier;
    EXPECT_FALSE(notifier.notify(QStringLiteral("降价提醒"), QStringLiteral("x"), false));
}

} // namespace
} // namespace pricewren
