#pragma once
// The application's place on the desktop once the member is in a workspace: desktop notifications
// for new messages (choosing one brings the window forward and opens the conversation at that
// message), the unread count in the window's title and, where the platform has a system tray, the
// tray icon with the same count.

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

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

    [[nodiscard]] DesktopNotifier* notifier() const { return m_notifier; }
    // None where the platform has no system tray.
    [[nodiscard]] UnreadTray* tray() const { return m_tray; }

private:
    void open(const QString& conversationId, const QString& ts);
    // The window's title carries the unread total, as the tray icon does.
    void updateWindowTitle();

    QPointer<AppState> m_state;
    QPointer<QWidget> m_window;
    DesktopNotifier* m_notifier;
    UnreadTray* m_tray = nullptr;
};

} // namespace ostrel
