#pragma once
// The tray icon: the application's mark with the total unread count on it, a menu with "Open
// OSTREL" and "Quit", and a click that brings the window forward. Only made where the platform has
// a system tray.

#include "store_changes.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace ostrel {

class AppState;

// The tray icon's picture at `size` pixels square: the mark on `brand`, and for a count above 0 a
// badge in `badge` with the count ("99+" from 100) in its top right corner.
[[nodiscard]] QImage paintTrayIcon(qint64 unread, int size, const QColor& brand, const QColor& badge);

// Shows the window, un-minimised, in front, with the focus.
void bringWindowForward(QWidget* window);

class UnreadTray : public QObject
{
    Q_OBJECT
public:
    UnreadTray(AppState* state, QWidget* window, QObject* parent = nullptr);
    ~UnreadTray() override;

    [[nodiscard]] QSystemTrayIcon* icon() const { return m_icon; }
    [[nodiscard]] QMenu* menu() const { return m_menu; }
    // The count the icon shows now.
    [[nodiscard]] qint64 shownCount() const { return m_shown; }

private:
    void onStoreChanged(const ChangeSet& what);
    void repaint();

    QPointer<AppState> m_state;
    QPointer<QWidget> m_window;
    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    qint64 m_shown = -1;
};

} // namespace ostrel
