#include "desktop/desktop_integration.h"

#include "app_state.h"
#include "desktop/unread_tray.h"
#include "desktop_alerts.h"
#include "desktop_notifier.h"
#include "detached.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace ostrel {

DesktopIntegration::DesktopIntegration(AppState* state, QWidget* window, const QDBusConnection& bus)
    : QObject(window)
    , m_state(state)
    , m_window(window)
    , m_notifier(new DesktopNotifier(state, bus, this))
{
    m_notifier->setWindowActiveProbe([this] { return m_window && m_window->isActiveWindow(); });
    connect(m_notifier, &DesktopNotifier::openRequested, this, &DesktopIntegration::open);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray = new UnreadTray(state, window, this);
    if (state) {
        connect(state, &AppState::changed, this, [this](const ChangeSet& what) {
            if (what.has(StoreChange::conversations))
                updateWindowTitle();
        });
    }
    updateWindowTitle();
}

void DesktopIntegration::updateWindowTitle()
{
    if (m_window)
        m_window->setWindowTitle(windowTitleFor(m_state ? totalUnread(m_state->conversations()) : 0));
}

void DesktopIntegration::open(const QString& conversationId, const QString& ts)
{
    bringWindowForward(m_window);
    if (!m_state)
        return;
    // The conversation opens at the message the notification was about.
    startDetached(m_state, m_state->openConversationAt(conversationId, ts));
}

} // namespace ostrel
