#include "app/notification_clicks.h"

#include "watch/desktop_notifier.h"
#include "watch/window_requests.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <string>

namespace pricewren {

namespace {

// How long a window the bus starts may take until it answers.
constexpr std::chrono::seconds windowStartTimeout{25};

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string minutesText(std::chrono::milliseconds wait) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    return seconds % 60 == 0 ? std::to_string(seconds / 60) + " 分钟"
                             : std::to_string(seconds) + " 秒";
}

const QString notificationService = QStringLiteral("org.freedesktop.Notifications");

// Whether this process runs in a systemd user unit (the timer's): a program started from it
// would live in the unit's control group and end with it.
bool inSystemdUnit() {
    return !qEnvironmentVariableIsEmpty("INVOCATION_ID");
}

} // namespace

void answerNotificationClicks(DesktopNotifier& notifier, std::chrono::milliseconds wait,
                              std::FILE* err) {
    if (wait.count() <= 0 || notifier.openActionsShown() == 0) {
        return;
    }
    print(err, "pricewren: 点击通知可打开关注列表;通知关闭或 " + minutesText(wait) +
                   " 后本次检查结束\n");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(notificationService)) {
        return; // the service has gone already: nobody can click
    }
    QEventLoop loop;
    bool clicked = false;
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    // A service that leaves the bus takes its notifications with it.
    QDBusServiceWatcher watcher(notificationService, bus,
                                QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    QObject::connect(&notifier, &DesktopNotifier::openRequested, &loop, [&] {
        clicked = true;
        loop.quit();
    });
    QObject::connect(&notifier, &DesktopNotifier::openActionsGone, &loop, &QEventLoop::quit);
    loop.exec();
    if (!clicked) {
        return;
    }
    switch (requestWatchWindow(windowStartTimeout, true)) {
    case WindowRequestAnswer::Answered:
        return;
    case WindowRequestAnswer::NoWindow: {
        // Not installed with its bus service file: the program starts itself. It outlives this
        // check, so it does not write to where the check's output goes (a pipe closed after the
        // check would end it at its first message).
        QProcess program;
        const QString self = QCoreApplication::applicationFilePath();
        const QString show = QStringLiteral("--") + QString::fromLatin1(kShowWatchListAction);
        if (inSystemdUnit()) {
            program.setProgram(QStringLiteral("systemd-run"));
            program.setArguments({QStringLiteral("--user"), QStringLiteral("--quiet"),
                                  QStringLiteral("--collect"), QStringLiteral("--"), self, show});
        } else {
            program.setProgram(self);
            program.setArguments({show});
        }
        program.setStandardInputFile(QProcess::nullDevice());
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        if (!program.startDetached()) {
            print(err, "pricewren: 无法启动程序打开关注列表 (the program could not be started)\n");
        }
        return;
    }
    case WindowRequestAnswer::Failed:
        print(err, "pricewren: 关注列表窗口没有回应 (no window answered in time)\n");
        return;
    }
}

} // namespace pricewren
