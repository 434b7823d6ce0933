/*
 * Restores a window's stored geometry, shows it, and saves its place again on close. A keeper
 * object parented to the window does the saving through an event filter, so it lives as long as
 * the window does.
 */
#include "shell/remembered_window.h"

#include "device_window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ostrel {
namespace {

// Writes the window's place when it is closed.
class PlacementKeeper final : public QObject
{
public:
    PlacementKeeper(QWidget* window, const QString& dir)
        : QObject(window)
        , m_window(window)
        , m_store(dir)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Close)
            m_store.write({m_window->normalGeometry(), m_window->isMaximized()});
        // Returning false lets the close go on; the write happens before the window itself handles
        // the event.
        return false;
    }

private:
    QWidget* m_window;
    FileWindowPlacementStore m_store;
};

QList<QRect> availableScreens()
{
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    }
    return screens;
}

} // namespace

void showRememberedWindow(QWidget* window, const QString& dir, QSize defaultSize)
{
    const WindowPlacement placement =
        restoredWindowPlacement(FileWindowPlacementStore(dir).read(), availableScreens(), defaultSize);
    // The plain geometry is set even for a maximised window, so there is a normal size to go back
    // to.
    window->setGeometry(placement.geometry);
    new PlacementKeeper(window, dir);
    if (placement.maximized)
        window->showMaximized();
    else
        window->show();
}

void bringWindowToFront(QWidget* window)
{
    // show() alone leaves a minimised window minimised, so the state flag is cleared first.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace ostrel
