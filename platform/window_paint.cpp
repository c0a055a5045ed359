// Waiting for the window to have painted what it shows now.
//
// The start-up's fixed pauses (a second after the window appears, half a second before the
// parse and before the sale order) were there so that the window is on screen and shows its
// state (the on-sale caption, then the disabled window with its rates, then the rows) before
// the next piece of work holds the thread that drives it. Here the window thread is never the
// one doing that work, so that purpose is met by the first paint after the state changed:
// the wait asks for a repaint and ends when it has been done, bounded by the old pause. A
// window that cannot paint (hidden, minimised, no screen) waits out the bound as before.

#include "platform/platform.h"
#include "platform/qt_binding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace pricewren::platform {

namespace {

std::atomic<long long> waitedMicros{0};

// Adds the time from its making to its end to the tally of these waits.
class WaitClock {
public:
    WaitClock() = default;
    WaitClock(const WaitClock&) = delete;
    WaitClock& operator=(const WaitClock&) = delete;
    ~WaitClock() {
        const auto spent = std::chrono::steady_clock::now() - start_;
        waitedMicros += std::chrono::duration_cast<std::chrono::microseconds>(spent).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// What the waiting thread and the GUI thread share.
struct PaintSignal {
    std::mutex mutex;
    std::condition_variable changed;
    bool painted = false;
    std::function<void()> onPainted; // GUI-thread waits quit their event loop through it

    void set() {
        std::function<void()> notify;
        {
            std::lock_guard lock(mutex);
            if (painted) {
                return;
            }
            painted = true;
            notify = onPainted;
        }
        changed.notify_all();
        if (notify) {
            notify();
        }
    }
};

// Watches one window's paint events (GUI thread). A paint counts once it has been done: the
// signal is raised from the event loop after the paint event, when the painted frame has
// been handed to the screen.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* window, std::shared_ptr<PaintSignal> signal)
        : QObject(window), window_(window), signal_(std::move(signal)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                this, [signal = signal_] { signal->set(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* window_;
    std::shared_ptr<PaintSignal> signal_;
};

// GUI thread: starts watching and asks for the repaint.
QPointer<PaintWatch> startWatching(QWidget* window, const std::shared_ptr<PaintSignal>& signal) {
    auto* watch = new PaintWatch(window, signal);
    window->update();
    return watch;
}

bool waitOnGuiThread(QWidget* window, int maxMs) {
    auto signal = std::make_shared<PaintSignal>();
    QEventLoop loop;
    signal->onPainted = [&loop] { loop.quit(); };
    QPointer<PaintWatch> watch = startWatching(window, signal);
    QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
    loop.exec();
    delete watch.data();
    std::lock_guard lock(signal->mutex);
    signal->onPainted = nullptr;
    return signal->painted;
}

bool waitOffGuiThread(QWidget* window, int maxMs) {
    auto signal = std::make_shared<PaintSignal>();
    QPointer<QWidget> target(window);
    QPointer<PaintWatch> watch;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            if (target) {
                watch = startWatching(target, signal);
            }
        },
        Qt::BlockingQueuedConnection);
    bool painted = false;
    {
        std::unique_lock lock(signal->mutex);
        painted = signal->changed.wait_for(lock, std::chrono::milliseconds(maxMs),
                                           [&] { return signal->painted; });
    }
    // The watch ends on its own thread; the shared signal outlives a paint still queued.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [watch] { delete watch.data(); }, Qt::QueuedConnection);
    return painted;
}

} // namespace

bool waitUntilWindowPainted(QWidget* window, int maxMs) {
    if (window == nullptr || maxMs <= 0 || QCoreApplication::instance() == nullptr) {
        return false;
    }
    const WaitClock clock;
    return isGuiThread() ? waitOnGuiThread(window, maxMs) : waitOffGuiThread(window, maxMs);
}

bool waitUntilWindowPainted(int maxMs) {
    return waitUntilWindowPainted(mainWindow(), maxMs);
}

double startupWaitTotalMs() {
    return static_cast<double>(waitedMicros.load()) / 1000.0;
}

} // namespace pricewren::platform
