#pragma once
// A private D-Bus session bus for a test program, and a notification service on it that records
// every Notify call. The bus is started once per test program (dbus-daemon --session --fork) and
// stopped at exit; DBUS_SESSION_BUS_ADDRESS points at it from its start, so the program's own
// session-bus connection and any child process find it.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pricewren::testing {

class SessionBus {
public:
    static SessionBus& shared() {
        static SessionBus bus;
        return bus;
    }
    bool running() const { return pid_ > 0 && !address_.isEmpty(); }
    const QString& address() const { return address_; }

    ~SessionBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
    }

private:
    SessionBus() {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--fork"),
                      QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0) {
            return;
        }
        const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() < 2) {
            return;
        }
        address_ = lines[0].trimmed();
        pid_ = static_cast<pid_t>(lines[1].trimmed().toLongLong());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8().constData(), 1);
    }

    QString address_;
    pid_t pid_ = 0;
};

// A bus of its own for one test that starts programs for names by the service files in a
// folder, as the desktop's session bus does for installed programs. Programs it starts get its
// address in their environment.
class ActivatingBus {
public:
    explicit ActivatingBus(const std::string& serviceFolder) {
        const std::string config = serviceFolder + "/bus.conf";
        {
            QFile file(QString::fromStdString(config));
            if (!file.open(QIODevice::WriteOnly)) {
                return;
            }
            file.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                        "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                        "busconfig.dtd\">\n"
                        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                        "<servicedir>" +
                        serviceFolder +
                        "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                        "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                        "</policy></busconfig>\n")
                           .c_str());
        }
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + QString::fromStdString(config),
                      QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0) {
            return;
        }
        const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() >= 2) {
            address_ = lines[0].trimmed();
            pid_ = static_cast<pid_t>(lines[1].trimmed().toLongLong());
        }
    }
    ~ActivatingBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
    }
    ActivatingBus(const ActivatingBus&) = delete;
    ActivatingBus& operator=(const ActivatingBus&) = delete;
    bool running() const { return pid_ > 0 && !address_.isEmpty(); }
    const QString& address() const { return address_; }

private:
    QString address_;
    pid_t pid_ = 0;
};

struct NotifyCall {
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
};

// The service object; its slots are the interface's methods.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<NotifyCall> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int) {
        std::lock_guard lock(mutex_);
        calls_.push_back({appName, summary, body, actions});
        return static_cast<uint>(calls_.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }

private:
    mutable std::mutex mutex_;
    std::vector<NotifyCall> calls_;
};

// Runs a service object on a connection and thread of its own under a bus name, so that a
// caller blocking on it (in this process or another) is answered.
template <class Service> class ServiceOnBus : public QThread {
public:
    ServiceOnBus(QString address, QString connectionName, QString path, QString busName)
        : address_(std::move(address)), connectionName_(std::move(connectionName)),
          path_(std::move(path)), busName_(std::move(busName)) {
        start();
        ready_.acquire();
    }
    ~ServiceOnBus() override {
        quit();
        wait();
    }
    bool registered() const { return registered_; }

protected:
    const Service* service() const { return service_; }
    // Sends a signal of the service's from its own connection.
    void emitSignal(const QString& interfaceName, const QString& name,
                    const QList<QVariant>& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path_, interfaceName, name);
        signal.setArguments(arguments);
        QDBusConnection(connectionName_).send(signal);
    }

    void run() override {
        {
            QDBusConnection connection = QDBusConnection::connectToBus(address_, connectionName_);
            Service service;
            registered_ =
                connection.isConnected() &&
                connection.registerObject(path_, &service, QDBusConnection::ExportAllSlots) &&
                connection.registerService(busName_);
            service_ = &service;
            ready_.release();
            exec();
            service_ = nullptr;
            connection.unregisterService(busName_);
            connection.unregisterObject(path_);
        }
        QDBusConnection::disconnectFromBus(connectionName_);
    }

private:
    QString address_;
    QString connectionName_;
    QString path_;
    QString busName_;
    QSemaphore ready_;
    bool registered_ = false;
    Service* service_ = nullptr;
};

class NotificationRecorder : public ServiceOnBus<NotificationService> {
public:
    explicit NotificationRecorder(QString address)
        : ServiceOnBus(std::move(address), QStringLiteral("notification-recorder"),
                       QStringLiteral("/org/freedesktop/Notifications"),
                       QStringLiteral("org.freedesktop.Notifications")) {}
    std::vector<NotifyCall> calls() const {
        return service() ? service()->calls() : std::vector<NotifyCall>{};
    }
    // Waits until `count` notifications have come (another process sends them), at most ms.
    bool waitForCalls(std::size_t count, int ms = 60000) const {
        QElapsedTimer clock;
        clock.start();
        while (calls().size() < count && clock.elapsed() < ms) {
            QThread::msleep(20);
        }
        return calls().size() >= count;
    }
    // The service's signal that the user chose an action of notification id.
    void invokeAction(uint id, const QString& key) {
        emitSignal(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"),
                   {id, key});
    }
    // The service's signal that notification id left the screen (2: the user dismissed it).
    void close(uint id, uint reason = 2) {
        emitSignal(QStringLiteral("org.freedesktop.Notifications"),
                   QStringLiteral("NotificationClosed"), {id, reason});
    }
};

// A stand-in for the program's running window: owns its bus name and records the actions asked
// of it through the desktop's application interface.
class ApplicationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    QStringList actions() const {
        std::lock_guard lock(mutex_);
        return actions_;
    }

public slots:
    void Activate(const QVariantMap&) { record(QStringLiteral("(activate)")); }
    void Open(const QStringList&, const QVariantMap&) { record(QStringLiteral("(open)")); }
    void ActivateAction(const QString& name, const QVariantList&, const QVariantMap&) {
        record(name);
    }

private:
    void record(const QString& what) {
        std::lock_guard lock(mutex_);
        actions_ << what;
    }
    mutable std::mutex mutex_;
    QStringList actions_;
};

class ApplicationRecorder : public ServiceOnBus<ApplicationService> {
public:
    explicit ApplicationRecorder(QString address)
        : ServiceOnBus(std::move(address), QStringLiteral("application-recorder"),
                       QStringLiteral("/org/pricewren/Pricewren"),
                       QStringLiteral("org.pricewren.Pricewren")) {}
    QStringList actions() const { return service() ? service()->actions() : QStringList(); }
};

} // namespace pricewren::testing
