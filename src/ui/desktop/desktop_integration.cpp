/*
 * Ties the workspace state to the desktop around one window. The constructor gives the notifier
 * its two probes, makes a tray icon where the platform offers a tray, and retitles the window when
 * a change touches the conversations. Choosing a notification leads back to open(), which raises
 * the window and then asks the state for the message. Sender photos go to numbered files in a
 * temporary folder, made at first need and reused by user id.
 */
#include "desktop/desktop_integration.h"

#include "app_state.h"
#include "common/avatar_photos.h"
#include "desktop/unread_tray.h"
#include "desktop_alerts.h"
#include "desktop_notifier.h"
#include "detached.h"

#include <QImage>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWidget>

namespace ostrel {

DesktopIntegration::DesktopIntegration(AppState* state, QWidget* window, const QDBusConnection& bus)
    : QObject(window)
    , m_state(state)
    , m_window(window)
    , m_notifier(new DesktopNotifier(state, bus, this))
{
    m_notifier->setWindowActiveProbe([this] { return m_window && m_window->isActiveWindow(); });
    m_notifier->setSenderImageProbe([this](const QString& userId) { return avatarFile(userId); });
    connect(m_notifier, &DesktopNotifier::openRequested, this, &DesktopIntegration::open);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray = new UnreadTray(state, window, this);
    if (state) {
        connect(state, &AppState::changed, this, [this](const ChangeSet& what) {
            if (what.has(StoreChange::conversations))
                updateWindowTitle();
        });
    }
    // The signal reports later changes only, so the title for the present state is set here.
    updateWindowTitle();
}

DesktopIntegration::~DesktopIntegration() = default;

QString DesktopIntegration::avatarFile(const QString& userId)
{
    if (const auto it = m_avatarFiles.constFind(userId); it != m_avatarFiles.cend())
        return *it;
    // The photo the window already shows at this size; one not loaded yet starts loading and
    // goes with a later notification.
    const QImage photo = AvatarPhotos::instance().photo(userId, kAvatarPx);
    if (photo.isNull())
        return {};
    if (!m_avatarDir)
        m_avatarDir = std::make_unique<QTemporaryDir>();
    if (!m_avatarDir->isValid())
        return {};
    // Numbered, so a member id never becomes part of a path.
    const QString path = m_avatarDir->filePath(QStringLiteral("sender-%1.png").arg(m_avatarFiles.size()));
    if (!photo.save(path, "PNG"))
        return {};
    // Entered only after a successful save, so a photo that was missing or could not be written is
    // tried again next time. The entry also moves the numbering on: with two files saved the next
    // is sender-2.png.
    m_avatarFiles.insert(userId, path);
    return path;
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
