/*
 * Runs a dbus-daemon as a child process and puts a recording notification service on it. start()
 * must succeed before connect(), because connections are opened to the address the daemon printed.
 * A connection from connect() is then handed to registerOn(), after which incoming calls land in
 * the received and closed lists and go out again as signals.
 */
#include "support/session_bus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QStandardPaths>

namespace ostrel::test {

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
}

bool PrivateSessionBus::start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon is not installed (scripts/install-deps)");
        return false;
    }
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // The daemon prints its address on one line once it listens.
    const QDeadlineTimer deadline(20000);
    QByteArray out;
    // The address may arrive in pieces, so output is gathered until a newline; a daemon that exits
    // early ends the wait before the deadline.
    while (!out.contains('\n') && !deadline.hasExpired() && m_daemon.state() != QProcess::NotRunning) {
        m_daemon.waitForReadyRead(int(deadline.remainingTime()));
        out += m_daemon.readAllStandardOutput();
    }
    m_address = QString::fromUtf8(out).trimmed();
    if (m_address.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon did not start: ") +
                QString::fromUtf8(m_daemon.readAllStandardError());
        return false;
    }
    return true;
}

QDBusConnection PrivateSessionBus::connect(const QString& name)
{
    // Qt keeps connections by name for the whole process, so the destructor needs this list to
    // drop them.
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

TestNotificationService::TestNotificationService(QStringList capabilities)
    : m_capabilities(std::move(capabilities))
{}

bool TestNotificationService::registerOn(QDBusConnection bus)
{
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // A path already held by this object counts as exported, since registering it twice would
    // fail; only the name is then claimed again.
    const bool exported =
        bus.objectRegisteredAt(path) == this ||
        bus.registerObject(path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    return exported && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

void TestNotificationService::invoke(uint id, const QString& action)
{
    emit ActionInvoked(id, action);
    CloseNotification(id);
}

uint TestNotificationService::Notify(const QString& appName, uint replacesId, const QString& /*appIcon*/,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int /*timeout*/)
{
    ReceivedNotification n;
    // A replacement keeps its id and uses up no new one: new, replace 1, new yields 1, 1, 2.
    n.id = replacesId != 0 ? replacesId : m_nextId++;
    n.replacesId = replacesId;
    n.appName = appName;
    n.summary = summary;
    n.body = body;
    n.actions = actions;
    n.hints = hints;
    received.append(n);
    emit notified();
    return n.id;
}

void TestNotificationService::CloseNotification(uint id)
{
    closed.append(id);
    // Reason 3 is sent for every close, including one from invoke(), and the id is not checked
    // against received.
    emit NotificationClosed(id, 3);
}

QStringList TestNotificationService::GetCapabilities() const
{
    return m_capabilities;
}

} // namespace ostrel::test
