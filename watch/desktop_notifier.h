#pragma once
// Alerts shown by the desktop's notification service (the freedesktop Notifications interface
// on the session bus). Without a session bus or without the service nothing is shown and the
// caller learns so; nothing waits longer than a short call timeout.

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

namespace pricewren {

inline constexpr const char* alertTitle = "降价提醒";

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // Talks to the session bus of the process environment; listens for the chosen actions on
    // the thread it is made on.
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Shows one notification; with an open action the notification offers "打开关注列表",
    // which emits openRequested when chosen. False when no service took it. Any thread: it
    // waits for the service's answer (at most a few seconds).
    bool notify(const QString& title, const QString& body, bool withOpenAction);

signals:
    void openRequested();

private slots:
    void onActionInvoked(uint id, const QString& actionKey);

private:
    QMutex mutex_;
    QSet<uint> ours_;
};

} // namespace pricewren
