#pragma once
// The application's place on the desktop once the member is in a workspace: desktop notifications
// for new messages (choosing one brings the window forward and opens the conversation at that
// message), the unread count in the window's title and, where the platform has a system tray, the
// tray icon with the same count.

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QTemporaryDir;
class QWidget;

namespace ostrel {

class AppState;
class DesktopNotifier;
class UnreadTray;

class DesktopIntegration : public QObject
{
    Q_OBJECT
public:
    // Lives as long as `window`; notifications go over `bus`.
    DesktopIntegration(AppState* state, QWidget* window,
                       const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~DesktopIntegration() override;

    [[nodiscard]] DesktopNotifier* notifier() const { return m_notifier; }
    // None where the platform has no system tray.
    [[nodiscard]] UnreadTray* tray() const { return m_tray; }

private:
    void open(const QString& conversationId, const QString& ts);
    // The window's title carries the unread total, as the tray icon does.
    void updateWindowTitle();
    // The member's avatar photo written to a file of this run, for notifications; "" when none.
    QString avatarFile(const QString& userId);

    static constexpr int kAvatarPx = 72;

    QPointer<AppState> m_state;
    QPointer<QWidget> m_window;
    DesktopNotifier* m_notifier;
    UnreadTray* m_tray = nullptr;
    std::unique_ptr<QTemporaryDir> m_avatarDir; // removed with this object, at the end of the run
    QHash<QString, QString> m_avatarFiles;
};

} // namespace ostrel
