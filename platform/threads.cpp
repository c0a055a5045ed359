#include "platform/platform.h"
#include "platform/qt_binding.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace pricewren::platform {

namespace {

// Workers started by startThread that have not returned yet.
std::atomic<int> runningWorkers{0};

QPointer<QWidget> registeredMainWindow;

// Swallows user input aimed at one window while the GUI thread waits for a worker, so the
// window keeps painting and looks as usual but cannot start anything.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* window) : window_(window) {
        if (qApp) {
            qApp->installEventFilter(this);
        }
    }
    ~InputBlocker() override {
        if (qApp) {
            qApp->removeEventFilter(this);
        }
    }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isInput(event->type()) || window_.isNull()) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && (widget == window_ || window_->isAncestorOf(widget));
    }

private:
    static bool isInput(QEvent::Type type) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }

    QPointer<QWidget> window_;
};

// Runs fn and keeps any exception from escaping a thread or a queued call; returns the
// exception's text when one escaped (and logs it), nothing otherwise.
std::optional<std::string> runGuarded(const std::function<void()>& fn) noexcept {
    std::string what;
    try {
        if (fn) {
            fn();
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
        what = "unknown exception";
    }
    std::fprintf(stderr, "pricewren: a task failed: %s\n", what.c_str());
    return what;
}

// Counts a worker for as long as it lives, whatever way it ends.
class CountedWorker {
public:
    CountedWorker() { ++runningWorkers; }
    ~CountedWorker() { --runningWorkers; }
    CountedWorker(const CountedWorker&) = delete;
    CountedWorker& operator=(const CountedWorker&) = delete;
};

} // namespace

void setMainWindow(QWidget* window) {
    registeredMainWindow = window;
}

QWidget* mainWindow() {
    return registeredMainWindow.data();
}

bool isGuiThread() {
    // Without an application object there is no event loop to hand work to: every thread
    // counts as the GUI thread and calls are direct.
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void runOnGuiThread(const std::function<void()>& fn) {
    if (isGuiThread()) {
        runGuarded(fn);
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&fn] { runGuarded(fn); }, Qt::BlockingQueuedConnection);
}

void startThread(std::function<void()> body,
                 std::function<void(const std::string& what)> onFailure) {
    ++runningWorkers;
    try {
        std::thread([body = std::move(body), onFailure = std::move(onFailure)] {
            if (const auto failure = runGuarded(body); failure && onFailure) {
                runGuarded([&] { onFailure(*failure); });
            }
            --runningWorkers;
        }).detach();
    } catch (...) {
        // No thread could be made; the work does not run.
        --runningWorkers;
    }
}

int workerThreadsRunning() {
    return runningWorkers.load();
}

void waitMs(int ms) {
    if (ms <= 0) {
        return;
    }
    if (!isGuiThread() || QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void runBlockingOffGui(const std::function<void()>& work) {
    if (!isGuiThread() || QCoreApplication::instance() == nullptr) {
        runGuarded(work);
        return;
    }
    InputBlocker blocker(registeredMainWindow.data());
    QEventLoop loop;
    std::atomic<bool> done{false};
    // Counted like any worker: ending the program meanwhile must not free what the work reads.
    std::thread worker([&] {
        CountedWorker counted;
        runGuarded(work);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done) {
        loop.exec();
    }
    // The quit may have been queued before exec() started; done tells the loop is not needed.
    while (!done) {
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    worker.join();
}

} // namespace pricewren::platform
