#include "watch/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace pricewren {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString openActionKey = QStringLiteral("open-watch-list");

// A service that does not answer within this long is taken as absent.
constexpr int callTimeoutMs = 3000;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(service, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
    }
}

bool DesktopNotifier::notify(const QString& title, const QString& body, bool withOpenAction) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interfaceName,
                                                       QStringLiteral("Notify"));
    QStringList actions;
    if (withOpenAction) {
        actions << openActionKey << QStringLiteral("打开关注列表");
    }
    call << QStringLiteral("Pricewren") << uint(0) << QStringLiteral("pricewren") << title << body
         << actions << QVariantMap() << int(-1);
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    if (!reply.arguments().isEmpty()) {
        QMutexLocker lock(&mutex_);
        ours_.insert(reply.arguments().constFirst().toUInt());
    }
    return true;
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
    {
        QMutexLocker lock(&mutex_);
        if (!ours_.contains(id)) {
            return;
        }
    }
    if (actionKey == openActionKey || actionKey == QLatin1String("default")) {
        emit openRequested();
    }
}

} // namespace pricewren
