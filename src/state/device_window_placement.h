#pragma once
// The main window's size, place and maximised state on this device, stored in
// "window_geometry.json" as {"x":…,"y":…,"width":…,"height":…,"maximized":…}.

#include "window_placement.h"

#include <QString>
#include <optional>

namespace ostrel {

class FileWindowPlacementStore
{
public:
    // The device directory (deviceStorageDir()) unless another is given.
    explicit FileWindowPlacementStore(const QString& dir);

    // Nothing when the file is missing, unreadable or any field is missing or not a whole number
    // (the flag not a boolean).
    [[nodiscard]] std::optional<WindowPlacement> read() const;
    // Queued and written atomically; a failed write leaves the old file.
    void write(const WindowPlacement& placement);
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace ostrel
