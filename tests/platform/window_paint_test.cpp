// The wait for the window to have painted: it ends with the paint it asked for, from the window
// thread and from a worker, and waits out its bound for a window that cannot paint.

#include "platform/platform.h"
#include "platform/qt_binding.h"
#include "tests/platform/test_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace pricewren::platform {
namespace {

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

class WindowPaintTest : public ::testing::Test {
protected:
    void SetUp() override { test::testApp(); }
};

// A bound far beyond any paint: a wait that reaches it did not end with the paint.
constexpr int generousBoundMs = 20000;

TEST_F(WindowPaintTest, EndsWithTheRepaintFromEitherThread) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    // However long the first showing takes, afterwards each wait needs a paint of its own.
    ASSERT_TRUE(waitUntilWindowPainted(&window, generousBoundMs));
    PaintCounter counter(window);

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(waitUntilWindowPainted(&window, generousBoundMs));
    EXPECT_GE(counter.paints, 1) << "the wait ended without a paint";
    EXPECT_LT(clock.elapsed(), generousBoundMs);

    // From a worker, through the registered main window, while the window thread runs events.
    setMainWindow(&window);
    const int before = counter.paints;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = waitUntilWindowPainted(generousBoundMs) ? 1 : 0; });
    while (result.load() < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    worker.join();
    setMainWindow(nullptr);
    EXPECT_EQ(result.load(), 1);
    EXPECT_GT(counter.paints, before);
}

TEST_F(WindowPaintTest, AWindowThatCannotPaintWaitsOutTheBound) {
    const double tallyBefore = startupWaitTotalMs();
    QWidget hidden; // never shown: nothing is ever painted
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitUntilWindowPainted(&hidden, 150));
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_GE(startupWaitTotalMs() - tallyBefore, 150.0) << "the tally misses the wait";
}

TEST_F(WindowPaintTest, WithoutAWindowThereIsNothingToWaitFor) {
    setMainWindow(nullptr);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitUntilWindowPainted(5000));
    EXPECT_FALSE(waitUntilWindowPainted(nullptr, 5000));
    EXPECT_LT(clock.elapsed(), 5000);
}

} // namespace
} // namespace pricewren::platform
