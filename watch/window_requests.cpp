#include "watch/window_requests.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <algorithm>

namespace pricewren {

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

// The bus's answers that mean nobody owns the name and nothing can be started for it.
bool meansNoWindow(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

} // namespace

bool WindowRequestService::offer() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject(QString::fromLatin1(kAppObjectPath), applicationInterface, this,
                            QDBusConnection::ExportAllSlots)) {
        return false;
    }
    // Asked without waiting, and without queueing behind another window: the first window
    // answers for all.
    constexpr uint doNotQueue = 4;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << QString::fromLatin1(kAppBusName) << doNotQueue;
    bus.asyncCall(request);
    return true;
}

void WindowRequestService::Activate(const QVariantMap& /*platformData*/) {
    emit activateRequested();
}

void WindowRequestService::Open(const QStringList& /*uris*/, const QVariantMap& /*platformData*/) {
    emit activateRequested();
}

void WindowRequestService::ActivateAction(const QString& name, const QVariantList& /*parameter*/,
                                          const QVariantMap& /*platformData*/) {
    if (name == QLatin1String(kShowWatchListAction)) {
        emit watchListRequested();
    } else {
        emit activateRequested();
    }
}

WindowRequestAnswer requestWatchWindow(std::chrono::milliseconds timeout, bool startWindow) {
    // A connection of its own, gone when the request is answered: the program asks before its
    // window's application exists, and the shared session connection would stay bound to the
    // application it was first used under, leaving the window's own bus object unanswered.
    const QString connectionName = QStringLiteral("pricewren-window-request");
    WindowRequestAnswer answer = WindowRequestAnswer::Failed;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(kAppBusName), QString::fromLatin1(kAppObjectPath),
                applicationInterface, QStringLiteral("ActivateAction"));
            call << QString::fromLatin1(kShowWatchListAction) << QVariantList() << QVariantMap();
            call.setAutoStartService(startWindow);
            const QDBusMessage reply = bus.call(
                call, QDBus::Block, static_cast<int>(std::max<long long>(timeout.count(), 1)));
            if (reply.type() == QDBusMessage::ReplyMessage) {
                answer = WindowRequestAnswer::Answered;
            } else if (meansNoWindow(reply.errorName())) {
                answer = WindowRequestAnswer::NoWindow;
            }
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return answer;
}

} // namespace pricewren
