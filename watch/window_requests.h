#pragma once
// Requests to the program's window from outside it, over the session bus: show yourself, or show
// the watch list. The window that runs owns the bus name kAppBusName and answers the desktop's
// application interface (org.freedesktop.Application) on kAppObjectPath. A request made while no
// window runs starts the program: through the bus's own activation when the program is installed
// with its bus service file, or, when the bus cannot start it, by whoever asked.
//
// The session bus belongs to the user: any of the user's own processes may ask, and what can be
// asked only shows windows. Nothing a request carries is opened, run or kept.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>

namespace pricewren {

inline constexpr const char* kAppBusName = "org.pricewren.Pricewren";
inline constexpr const char* kAppObjectPath = "/org/pricewren/Pricewren";
// The action that shows the watch window; also the program's command-line option for it.
inline constexpr const char* kShowWatchListAction = "show-watchlist";

// The window's side: the interface's methods as slots, turned into signals on the thread the
// object lives on.
class WindowRequestService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit WindowRequestService(QObject* parent = nullptr) : QObject(parent) {}

    // Puts this object on the session bus and asks for the bus name, without waiting for the
    // bus's answer. The bus must have answered a probe first (a hung bus would hold the
    // connection forever). False when the bus is not connected or the object could not be put
    // there; a name owned by another window already is no failure: that window answers.
    bool offer();

signals:
    void activateRequested();
    void watchListRequested();

public slots:
    void Activate(const QVariantMap& platformData);
    // Nothing is opened: the program has no documents. The window shows itself instead.
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData);
};

// The asking side.
enum class WindowRequestAnswer {
    Answered, // a window took the request (one already running, or one the bus started)
    NoWindow, // no window runs and the bus cannot start one
    Failed,   // no bus, or no answer in time (a window may still be starting)
};

// Asks for the watch window. With startWindow, a bus that can start the program does so when no
// window runs; without, only a running window answers. Blocks at most `timeout`; the session
// bus must have answered a probe first.
WindowRequestAnswer requestWatchWindow(std::chrono::milliseconds timeout, bool startWindow);

} // namespace pricewren
