#pragma once
// Which navigation items the rail's strip shows and which go to its More menu.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace ostrel {

// Height of one item cell on the strip and of the More button, in logical pixels.
inline constexpr int kNavSlotHeight = 72;
inline constexpr int kNavMoreButtonHeight = 48;

// Why an item sits in the More menu.
enum class NavMoreCause { overflow, hidden, permanent };

// "overflow", "hidden", "permanent": also the last part of a More entry's key.
[[nodiscard]] QString navMoreCauseName(NavMoreCause cause);
// The More entry's second line: "Doesn't fit", "Hidden from bar", "Always in More".
[[nodiscard]] QString navMoreCauseText(NavMoreCause cause);

// The six navigation item ids, in their fixed order.
[[nodiscard]] const QStringList& navItemIds();
// The item's label; any unknown id is labelled like "home".
[[nodiscard]] QString navLabel(const QString& id);

// The n-th navigation item a tab shortcut reaches, counting from 1 over "home", then "threads" and
// "activity" unless hidden; none past them.
[[nodiscard]] std::optional<QString> navTabItem(const QSet<QString>& hidden, int n);

// One item and, when it is not on the bar, why.
struct NavSlot
{
    QString id;
    std::optional<NavMoreCause> moreCause;

    [[nodiscard]] bool isOnBar() const { return !moreCause.has_value(); }
    // "NavSlot(threads, onBar)" or "NavSlot(files, permanent)".
    [[nodiscard]] QString toString() const;
    friend bool operator==(const NavSlot&, const NavSlot&) = default;
};

// One slot per navigation item, in the fixed item order.
struct NavLayout
{
    QList<NavSlot> navSlots;

    [[nodiscard]] QList<NavSlot> onBar() const;
    [[nodiscard]] QList<NavSlot> inMore() const;
    [[nodiscard]] bool hasMore() const;
    friend bool operator==(const NavLayout&, const NavLayout&) = default;
};

// Places the items for a strip of `available` logical pixels: "home" always stays on the bar, the
// items in `hidden` and the always-in-More items go to More, and bar items that do not fit (after
// room for the More button is reserved) overflow into it.
[[nodiscard]] NavLayout computeNavLayout(const QSet<QString>& hidden, double available);

} // namespace ostrel
