#pragma once
// The main window opens where the member left it on this device: restored from the device file
// when a screen still shows that place, else at the default size centred on the primary screen.
// Its place is written back when it closes.

#include <QSize>
#include <QString>

class QWidget;

namespace ostrel {

// Places and shows window (maximised when it was), and keeps its place in dir's
// "window_geometry.json" when it is closed.
void showRememberedWindow(QWidget* window, const QString& dir, QSize defaultSize);

// Brings window to the front: un-minimised, raised and activated (a second launch asks for this).
void bringWindowToFront(QWidget* window);

} // namespace ostrel
