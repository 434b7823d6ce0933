#pragma once
// Pure helpers behind the optimistic display-preference changes: which keys a change names, what
// undoing it puts back, and the section order after a drag.

#include "display_prefs.h"

#include <QStringList>

#include <optional>

namespace ostrel {

// The JSON keys a change names ("density", "section_order", ...), in a fixed order.
[[nodiscard]] QStringList changedKeys(const DisplayPrefs::Changes& changes);

// Every preference of `prefs` as a change that names every key.
[[nodiscard]] DisplayPrefs::Changes allOf(const DisplayPrefs& prefs);

// The same change restricted to `keys`.
[[nodiscard]] DisplayPrefs::Changes onlyKeys(const DisplayPrefs::Changes& changes, const QStringList& keys);

// What undoing `sent` puts back: for each key it names, the value in `before`, but only where
// `current` still holds the value `sent` set. Keys that someone (or the server) has changed since
// are left alone, so undoing one change never undoes another.
[[nodiscard]] DisplayPrefs::Changes rollbackOf(const DisplayPrefs& before, const DisplayPrefs::Changes& sent,
                                               const DisplayPrefs& current);

// The section order after dragging the section at `oldIndex` to the drop position `newIndex`, which
// counts positions before the move (so dropping below the item itself leaves it in place). None when
// `oldIndex` is outside the list or nothing moves.
[[nodiscard]] std::optional<QStringList> movedSectionOrder(const QStringList& order, int oldIndex,
                                                           int newIndex);

} // namespace ostrel
