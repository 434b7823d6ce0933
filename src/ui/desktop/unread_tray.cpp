/*
 * Draws the unread total as a tray icon and keeps it current. Conversation changes lead to
 * repaint(), which draws only when the total differs from m_shown, the count last drawn. A theme
 * change resets m_shown first, because the colours are new even if the count is not. A click on
 * the icon and the menu's open entry both go to bringWindowForward().
 */
#include "desktop/unread_tray.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "desktop_alerts.h"
#include "sidebar/sidebar_rows.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QWidget>

namespace ostrel {

QImage paintTrayIcon(qint64 unread, int size, const QColor& brand, const QColor& badge)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The mark: a rounded tile in the brand colour with a ring cut out of it.
    const QRectF tile(0, 0, size, size);
    p.setPen(Qt::NoPen);
    p.setBrush(brand);
    p.drawRoundedRect(tile, size * 0.22, size * 0.22);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, size * 0.12));
    p.drawEllipse(tile.center(), size * 0.26, size * 0.26);

    if (unread > 0) {
        const QString text = sidebarBadgeText(unread);
        QFont font = TextStyle::badge.font();
        font.setPixelSize(qMax(6, int(size * 0.36)));
        p.setFont(font);
        const qreal height = size * 0.5;
        // Never narrower than it is high, so a single digit sits in a circle; longer text widens
        // the badge to the left, its right edge being fixed. At size 64 the height is 32 and the
        // font 23 pixels; at size 16 the computed font of 5 is raised to 6.
        const qreal width = qMax(height, QFontMetricsF(font).horizontalAdvance(text) + size * 0.16);
        const QRectF pill(size - width, 0, width, height);
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        p.drawRoundedRect(pill, height / 2, height / 2);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, text);
    }
    return image;
}

void bringWindowForward(QWidget* window)
{
    if (!window)
        return;
    window->show();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

UnreadTray::UnreadTray(AppState* state, QWidget* window, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_window(window)
    , m_icon(new QSystemTrayIcon(this))
    , m_menu(new QMenu)
{
    m_menu->setObjectName(keys::trayMenu);
    QAction* open = m_menu->addAction(QStringLiteral("Open OSTREL"));
    open->setObjectName(keys::trayOpen);
    connect(open, &QAction::triggered, this, [this] { bringWindowForward(m_window); });
    QAction* quit = m_menu->addAction(QStringLiteral("Quit"));
    quit->setObjectName(keys::trayQuit);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            bringWindowForward(m_window);
    });
    connect(state, &AppState::changed, this, &UnreadTray::onStoreChanged);
    connect(&ThemeScope::instance(), &ThemeScope::changed, this, [this] {
        m_shown = -1;
        repaint();
    });
    repaint();
    m_icon->show();
}

UnreadTray::~UnreadTray()
{
    // The menu was made without a parent, and setContextMenu() does not take ownership, so it is
    // deleted by hand.
    delete m_menu;
}

void UnreadTray::onStoreChanged(const ChangeSet& what)
{
    if (what.has(StoreChange::conversations))
        repaint();
}

void UnreadTray::repaint()
{
    const qint64 count = m_state ? totalUnread(m_state->conversations()) : 0;
    // m_shown starts at -1, so the constructor's call gets past this even for a count of 0 and the
    // icon has a picture before it is shown.
    if (count == m_shown)
        return;
    m_shown = count;
    const OstrelTheme& theme = ThemeScope::instance().theme();
    QIcon icon;
    // Each size is painted by itself instead of scaled from one picture, so the minimum font size
    // holds for the small ones.
    for (const int size : {16, 22, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(paintTrayIcon(count, size, theme.brand, fixedColor(kAlertRed))));
    m_icon->setIcon(icon);
    m_icon->setToolTip(count > 0 ? QStringLiteral("OSTREL \u2014 %1 unread").arg(count)
                                 : QStringLiteral("OSTREL"));
}

} // namespace ostrel
