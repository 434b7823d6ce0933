#pragma once
// Where the main window opens: the size, place and maximised state the member left it in, when a
// screen still shows that place, else a default size centred on the primary screen.

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

namespace ostrel {

struct WindowPlacement
{
    QRect geometry; // the window's normal (not maximised) geometry, without the frame
    bool maximized = false;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// A saved placement is shown by a screen when that screen holds a grab-able part of its top edge:
// a strip kPlacementGrip high and at least kPlacementGrip wide (or the whole width of a narrower
// window). Its size is then cut to that screen. screens are the available geometries, the primary
// first; with none the saved placement (or the default at the origin) is returned as it is.
inline constexpr int kPlacementGrip = 48;
[[nodiscard]] WindowPlacement restoredWindowPlacement(const std::optional<WindowPlacement>& saved,
                                                      const QList<QRect>& screens, QSize defaultSize);

} // namespace ostrel
