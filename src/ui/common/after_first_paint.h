#pragma once
// Work the first frame does not need: run once `widget` has painted for the first time, from the
// event loop after that paint, so the frame reaches the screen first. Nothing runs if the widget
// is destroyed before it paints.

#include <functional>

class QWidget;

namespace ostrel {

void afterFirstPaint(QWidget* widget, std::function<void()> work);

} // namespace ostrel
