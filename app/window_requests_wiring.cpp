#include "app/window_requests_wiring.h"

#include "app/background_work.h"
#include "app/watch_wiring.h"
#include "ui/main_window.h"
#include "watch/session_bus_probe.h"
#include "watch/window_requests.h"

#include <QEvent>
#include <QPointer>
#include <memory>

namespace pricewren {

namespace {

// How long the bus may take to answer the probe before it counts as absent.
constexpr std::chrono::milliseconds busProbeTimeout{2000};

class WindowRequestWiring : public QObject {
public:
    WindowRequestWiring(MainWindow& window, WatchWiring& watchList, bool showWatchList)
        : QObject(&window), window_(window), watchList_(&watchList),
          watchListWanted_(showWatchList), service_(new WindowRequestService(this)), probe_(this) {
        window_.installEventFilter(this);
        connect(service_, &WindowRequestService::watchListRequested, this, [this] {
            watchListWanted_ = true;
            answer();
        });
        connect(service_, &WindowRequestService::activateRequested, this, [this] {
            if (window_.isVisible()) {
                window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
                window_.showAndActivate();
            }
        });
        // The probe may wait; the window does not.
        probe_.start([this](std::stop_token) {
            if (sessionBusAnswers(busProbeTimeout)) {
                probe_.post([this] { service_->offer(); });
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            // After the show itself, so the watch window is placed over a window on screen.
            QMetaObject::invokeMethod(
                this, [this] { answer(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void answer() {
        if (!watchListWanted_ || !window_.isVisible()) {
            return; // kept until the main window shows
        }
        watchListWanted_ = false;
        if (WatchWiring* watch = watchList_.data()) {
            window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
            watch->openWatchWindow();
        }
    }

    MainWindow& window_;
    // Both are children of the window; on the window's way out the watch list may go first.
    QPointer<WatchWiring> watchList_;
    bool watchListWanted_;
    WindowRequestService* service_;
    BackgroundWork probe_;
};

} // namespace

void wireWindowRequests(MainWindow& window, WatchWiring& watchList, bool showWatchList) {
    new WindowRequestWiring(window, watchList, showWatchList);
}

} // namespace pricewren
