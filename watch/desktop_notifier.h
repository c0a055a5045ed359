#pragma once
// Alerts shown by the desktop's notification service (the freedesktop Notifications interface
// on the session bus). Without a session bus or without the service nothing is shown and the
// caller learns so. Nothing here waits without a bound: the bus is reached only when there is
// something to send, after a bounded probe (a bus that accepts and never answers would
// otherwise hold the connection forever), and all notifications of one notifier together wait
// at most its budget for the service's answers.

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>

namespace pricewren {

inline constexpr const char* alertTitle = "降价提醒";

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // How long the bus probe may take before the bus counts as absent.
    static constexpr std::chrono::milliseconds probeTimeout{2000};
    // How long one notification may wait for the service's answer.
    static constexpr std::chrono::milliseconds callTimeout{3000};

    // Talks to the session bus of the process environment (once there is something to send);
    // listens for the chosen actions on the thread it is made on. `budget` bounds the time all
    // notify() calls of this notifier together spend waiting for the bus; 0: no bound but
    // the per-call one.
    explicit DesktopNotifier(QObject* parent = nullptr,
                             std::chrono::milliseconds budget = std::chrono::milliseconds(0));

    // Shows one notification; with an open action the notification offers "打开关注列表",
    // which emits openRequested when chosen. False when no service took it, when the bus
    // did not answer, or when the budget is spent. Any thread: it waits for the service's
    // answer (at most callTimeout, and never past the budget).
    bool notify(const QString& title, const QString& body, bool withOpenAction);

    // How many notifications with the open action are still on screen: sent by this notifier
    // and neither chosen nor closed since.
    int openActionsShown() const;

signals:
    void openRequested();
    // The last notification with the open action went away (closed, expired or chosen).
    void openActionsGone();

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onClosed(uint id, uint reason);

private:
    // Probes and connects at the first call; false when the bus is absent or silent.
    bool connected();
    // Milliseconds the next call may wait; 0 when the budget is spent.
    int nextWaitMs() const;

    // Forgets a notification that has left the screen.
    void gone(uint id);

    mutable QMutex mutex_;
    QSet<uint> ours_;
    QSet<uint> withOpenAction_;
    enum class BusState { Unknown, Connected, Absent };
    BusState bus_ = BusState::Unknown;
    std::chrono::steady_clock::time_point deadline_;
    bool bounded_ = false;
};

} // namespace pricewren
