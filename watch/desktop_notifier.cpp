/*
 * Shows notifications through the session bus's freedesktop Notifications interface and tracks
 * which of them are still on screen. connected() probes the bus and subscribes to ActionInvoked
 * and NotificationClosed once, caching whether the bus is there. notify() then makes a blocking
 * Notify call whose wait is bounded by callTimeout and the budget left, and records the id it gets
 * back. The two slots forget ids as notifications are chosen or closed, and gone() emits
 * openActionsGone when the last one offering the open action leaves. A mutex guards the id sets
 * and the bus state, since notify may run on any thread.
 */
#include "watch/desktop_notifier.h"

#include "support/core/remote_text.h"
#include "watch/session_bus_probe.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

namespace pricewren {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
// The default action: what a click on the notification itself does.
const QString openActionKey = QStringLiteral("default");

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent, std::chrono::milliseconds budget)
    : QObject(parent), deadline_(std::chrono::steady_clock::now() + budget),
      bounded_(budget.count() > 0) {}

int DesktopNotifier::nextWaitMs() const {
    long long wait = callTimeout.count();
    if (bounded_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline_ - std::chrono::steady_clock::now())
                              .count();
        // Each call waits at most callTimeout, cut to the time left before the deadline; e.g. 1200
        // ms left gives 1200, and a passed deadline gives 0.
        wait = std::min<long long>(wait, std::max<long long>(left, 0));
    }
    return static_cast<int>(wait);
}

bool DesktopNotifier::connected() {
    QMutexLocker lock(&mutex_);
    // The probe runs once: a missing or silent bus is cached as Absent and never probed again, so
    // later notify calls fail at once.
    if (bus_ == BusState::Unknown) {
        std::chrono::milliseconds probe = probeTimeout;
        if (bounded_) {
            probe = std::min(probe, std::chrono::milliseconds(nextWaitMs()));
        }
        // With the budget spent the probe is not tried at all, and the bus counts as absent.
        if (probe.count() <= 0 || !sessionBusAnswers(probe)) {
            bus_ = BusState::Absent;
            return false;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            bus_ = BusState::Absent;
            return false;
        }
        bus.connect(service, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(service, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                    SLOT(onClosed(uint, uint)));
        bus_ = BusState::Connected;
    }
    return bus_ == BusState::Connected;
}

bool DesktopNotifier::notify(const QString& title, const QString& body, bool withOpenAction) {
    if (!connected()) {
        return false;
    }
    const int waitMs = nextWaitMs();
    if (waitMs <= 0) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interfaceName,
                                                       QStringLiteral("Notify"));
    QStringList actions;
    if (withOpenAction) {
        actions << openActionKey << QStringLiteral("打开关注列表");
    }
    // Servers that advertise body markup read the body as markup: ours is plain text, so its
    // markup characters are written as entities and control characters are left out.
    // A body listing several games keeps its line breaks; each line is cleaned on its own.
    std::string shownBody;
    for (const QString& line : body.split(QLatin1Char('\n'))) {
        shownBody += (shownBody.empty() ? "" : "\n") +
                     escapeMarkup(plainRemoteText(line.toUtf8().toStdString()));
    }
    // Notify's arguments in order: application name, replaces id 0 for a new notification, icon,
    // summary, body, actions, hints, and timeout -1 for the server's default.
    call << QStringLiteral("Pricewren") << uint(0) << QStringLiteral("pricewren") << title
         << QString::fromStdString(shownBody) << actions << QVariantMap() << int(-1);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, waitMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    // The reply carries the new notification's id; only ids recorded here are later matched by the
    // action and close slots.
    if (!reply.arguments().isEmpty()) {
        const uint id = reply.arguments().constFirst().toUInt();
        QMutexLocker lock(&mutex_);
        ours_.insert(id);
        if (withOpenAction) {
            withOpenAction_.insert(id);
        }
    }
    return true;
}

int DesktopNotifier::openActionsShown() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(withOpenAction_.size());
}

void DesktopNotifier::gone(uint id) {
    bool last = false;
    {
        QMutexLocker lock(&mutex_);
        // remove() is true only for an id still tracked, so a notification that is chosen and then
        // also reported closed emits openActionsGone at most once.
        last = withOpenAction_.remove(id) && withOpenAction_.isEmpty();
    }
    if (last) {
        emit openActionsGone();
    }
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
    {
        QMutexLocker lock(&mutex_);
        // Signals about notifications that other programs sent on the same bus are ignored.
        if (!ours_.contains(id)) {
            return;
        }
    }
    if (actionKey == openActionKey) {
        emit openRequested();
    }
    // A chosen notification is done with, whether or not its server also says it closed.
    gone(id);
}

void DesktopNotifier::onClosed(uint id, uint /*reason*/) {
    gone(id);
}

} // namespace pricewren
