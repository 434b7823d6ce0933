#pragma once
// DesktopNotifier: desktop notifications for new messages over the session bus's notification
// service (org.freedesktop.Notifications). Which messages notify is decided by alertVerdict; this
// class sends them, keeps one notification per conversation (each new one replaces the last),
// closes it once the member opens that conversation, and reports the member choosing one.
//
// It knows no widgets: whether the window has the focus comes from a probe the application sets.
// With no bus or no service on it nothing is shown and nothing fails.

#include "store_changes.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace ostrel {

class AppState;
class Message;

class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    DesktopNotifier(AppState* state, const QDBusConnection& bus, QObject* parent = nullptr);

    // Whether the application window has the focus now; without a probe it never has.
    void setWindowActiveProbe(std::function<bool()> probe) { m_windowActive = std::move(probe); }
    // A local image file of a member's avatar, "" when there is none (yet); the notification shows
    // the sender's as its image. Without a probe notifications carry no image.
    void setSenderImageProbe(std::function<QString(const QString& userId)> probe)
    {
        m_senderImage = std::move(probe);
    }

    // The service's id of the notification shown for the conversation, 0 when none is.
    [[nodiscard]] uint notificationIdFor(const QString& conversationId) const;

signals:
    // The member chose a notification: open the conversation at that message.
    void openRequested(const QString& conversationId, const QString& ts);
    // A notification went to the service and it answered with `id` (0: it failed or is absent).
    void notifyAnswered(const QString& conversationId, uint id);

private slots:
    // The service's signals (their sender is checked by the bus to be the service).
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Alert
    {
        QString title;
        QString body;
        QString ts;
        QString imagePath; // the sender's avatar as a local file, or ""
    };
    // What is shown, or on its way, for one conversation.
    struct Shown
    {
        uint id = 0;
        QString ts;
        bool inFlight = false;
        // The newest alert that arrived while a Notify was in flight; sent when it answers, so it
        // replaces rather than adds.
        std::optional<Alert> queued;
        // The member opened the conversation while a Notify was in flight: close it once answered.
        bool closeWhenAnswered = false;
    };

    void onMessage(const Message& message);
    void onStoreChanged(const ChangeSet& what);
    void send(const QString& conversationId, const Alert& alert);
    void close(const QString& conversationId);
    void askCapabilities();
    [[nodiscard]] QString conversationOfId(uint id) const;

    QPointer<AppState> m_state;
    QDBusConnection m_bus;
    std::function<bool()> m_windowActive;
    std::function<QString(const QString&)> m_senderImage;
    QHash<QString, Shown> m_shown;
    // Whether the service reads the body as markup; assumed until it says otherwise, so member text
    // is escaped and never becomes markup.
    bool m_bodyMarkup = true;
};

} // namespace ostrel
