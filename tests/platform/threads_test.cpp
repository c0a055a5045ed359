/*
 * Tests the thread helpers: running work on a worker while the window thread waits, and calling
 * back onto the window thread. It also covers holding back input to the main window, waiting while
 * events run, and counting detached workers and their failures. SetUp makes the shared
 * QApplication so the window thread has an application. Tests that count workers first wait for
 * those left from earlier tests to finish.
 */
#include "platform/platform.h"
#include "platform/qt_binding.h"
#include "tests/platform/test_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace pricewren::platform {
namespace {

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { test::testApp(); }
};

// sendEvent delivers each event on the calling thread at once, so the widget has handled both when
// this returns.
void typeKey(QWidget& target, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&target, &release);
}

TEST_F(ThreadsTest, WorkerCallsRunOnTheGuiThreadAndWait) {
    // It starts true, so only a run on another thread can make it false.
    std::atomic<bool> workerOnGui{true};
    bool callOnGui = false;
    std::vector<int> order;
    runBlockingOffGui([&] {
        workerOnGui = isGuiThread();
        order.push_back(1);
        runOnGuiThread([&] {
            callOnGui = isGuiThread() && QThread::currentThread() == qApp->thread();
            order.push_back(2);
        });
        // The call has finished before runOnGuiThread returns.
        order.push_back(3);
    });
    EXPECT_FALSE(workerOnGui);
    EXPECT_TRUE(callOnGui);
    // The order 1, 2, 3 shows the worker waited for the call on the window thread. The vector is
    // read right after runBlockingOffGui, so that call also waited for the worker.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(ThreadsTest, RunOnGuiThreadIsADirectCallThere) {
    bool ran = false;
    runOnGuiThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(ThreadsTest, BlockingWorkHoldsBackTheMainWindowsInputOnly) {
    QLineEdit window;
    QLineEdit other;
    setMainWindow(&window);
    // The keys are sent while the blocking work runs: the main window drops its key, and the other
    // widget takes its own.
    runBlockingOffGui([&] {
        runOnGuiThread([&] {
            typeKey(window, Qt::Key_A, QStringLiteral("a"));
            typeKey(other, Qt::Key_B, QStringLiteral("b"));
        });
    });
    EXPECT_EQ(window.text(), QString());
    EXPECT_EQ(other.text(), QStringLiteral("b"));
    typeKey(window, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(window.text(), QStringLiteral("c")) << "input comes through again afterwards";
    // The registration is cleared because this widget is destroyed when the test ends.
    setMainWindow(nullptr);
}

TEST_F(ThreadsTest, WaitOnTheGuiThreadProcessesEvents) {
    bool fired = false;
    // The 5 ms timer can only fire if waitMs runs the event loop during its 100 ms.
    QTimer::singleShot(5, qApp, [&] { fired = true; });
    waitMs(100);
    EXPECT_TRUE(fired);
}

TEST_F(ThreadsTest, StartThreadRunsDetachedOnAnotherThread) {
    std::promise<std::thread::id> ran;
    auto id = ran.get_future();
    startThread([&] { ran.set_value(std::this_thread::get_id()); });
    // The 30-second bound keeps a worker that never runs from hanging the test.
    ASSERT_EQ(id.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_NE(id.get(), std::this_thread::get_id());
}

// Workers of earlier tests may still be on their way out; the counts below start from none.
void waitForNoWorkers() {
    // Up to 3000 sleeps of 10 ms, about 30 seconds in all.
    for (int i = 0; i < 3000 && workerThreadsRunning() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(workerThreadsRunning(), 0);
}

TEST_F(ThreadsTest, RunningWorkersAreCountedUntilTheyReturn) {
    waitForNoWorkers();
    const int before = workerThreadsRunning();
    std::promise<void> release;
    auto released = release.get_future().share();
    startThread([released] { released.wait(); });
    // The worker is still waiting here, so the count must already have gone up when startThread
    // returned.
    EXPECT_EQ(workerThreadsRunning(), before + 1);
    release.set_value();
    for (int i = 0; i < 3000 && workerThreadsRunning() != before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(workerThreadsRunning(), before);
}

TEST_F(ThreadsTest, TheWorkerBehindAHeldInputWaitIsCounted) {
    waitForNoWorkers();
    int seen = -1;
    runBlockingOffGui([&] { seen = workerThreadsRunning(); });
    // The worker counts itself, so with no others running it sees 1.
    EXPECT_EQ(seen, 1);
    waitForNoWorkers();
}

TEST_F(ThreadsTest, AFailingWorkerRunsItsFailureHandlerOnce) {
    waitForNoWorkers();
    std::promise<std::string> failed;
    auto what = failed.get_future();
    std::atomic<int> calls{0};
    startThread([] { throw std::runtime_error("listing broke"); },
                [&](const std::string& text) {
                    ++calls;
                    failed.set_value(text);
                });
    ASSERT_EQ(what.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The handler receives the exception's message text.
    EXPECT_EQ(what.get(), "listing broke");
    waitForNoWorkers();
    EXPECT_EQ(calls.load(), 1);

    // A worker that ends normally never calls it.
    startThread([] {}, [&](const std::string&) { ++calls; });
    waitForNoWorkers();
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(ThreadsTest, AnExceptionInTheWorkDoesNotEndTheProgram) {
    int reached = 0;
    runBlockingOffGui([&] {
        reached = 1;
        throw std::runtime_error("fails");
    });
    EXPECT_EQ(reached, 1);
    runOnGuiThread([&] {
        reached = 2;
        throw 1;
    });
    EXPECT_EQ(reached, 2);
}

} // namespace
} // namespace pricewren::platform
