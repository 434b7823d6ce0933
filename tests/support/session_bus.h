#pragma once
// A private D-Bus session bus for one test (a `dbus-daemon --session` process of its own, so tests
// never touch the desktop's bus), and a small notification service to put on it: it answers
// Notify, CloseNotification and GetCapabilities the way a desktop's notification daemon does, keeps
// what it was asked, and lets the test choose a notification's action.

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ostrel::test {

class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the daemon; false (with why() set) when dbus-daemon is missing or does not start.
    bool start();
    [[nodiscard]] const QString& address() const { return m_address; }
    [[nodiscard]] const QString& why() const { return m_why; }
    // A new connection to the bus under `name` (each connection is a separate peer on the bus).
    [[nodiscard]] QDBusConnection connect(const QString& name);

private:
    QProcess m_daemon;
    QString m_address;
    QString m_why;
    QStringList m_connections;
};

// One notification as the service received it.
struct ReceivedNotification
{
    uint id = 0;
    uint replacesId = 0;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

class TestNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit TestNotificationService(QStringList capabilities = {QStringLiteral("actions"),
                                                                 QStringLiteral("body")});
    // Registers under the well-known name on `bus` (again after the name was given up).
    bool registerOn(QDBusConnection bus);

    QList<ReceivedNotification> received;
    QList<uint> closed;

    // As if the member chose `action` on notification `id`; like a desktop's daemon, the service
    // then closes it.
    void invoke(uint id, const QString& action);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities() const;

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
    // A Notify call arrived (for tests to wait on).
    void notified();

private:
    QStringList m_capabilities;
    uint m_nextId = 1;
};

} // namespace ostrel::test
