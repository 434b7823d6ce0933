/*
 * Compares, trims and undoes sets of optional preference changes, and computes the section order
 * after a drag. changedKeys, onlyKeys and rollbackOf all walk the fields through forEachField, so
 * a field left out of that list would be ignored by all three. The inputs are never modified;
 * results are new values.
 */
#include "prefs_changes.h"

#include <algorithm>

namespace ostrel {

namespace {

// Calls visit(key, member) for each field of Changes, with `member` a pointer to that field.
template <typename Visit> void forEachField(Visit&& visit)
{
    using C = DisplayPrefs::Changes;
    // The order of these calls is the order of the keys in changedKeys.
    visit(QStringLiteral("density"), &C::density);
    visit(QStringLiteral("show_typing"), &C::showTyping);
    visit(QStringLiteral("clock_24h"), &C::clock24h);
    visit(QStringLiteral("color_swatches"), &C::colorSwatches);
    visit(QStringLiteral("nav_labels"), &C::navLabels);
    visit(QStringLiteral("section_order"), &C::sectionOrder);
    visit(QStringLiteral("mark_as_read"), &C::markAsRead);
    visit(QStringLiteral("formatting_toolbar"), &C::formattingToolbar);
}

} // namespace

DisplayPrefs::Changes allOf(const DisplayPrefs& p)
{
    return {.clock24h = p.clock24h(),
            .colorSwatches = p.colorSwatches(),
            .density = p.density(),
            .formattingToolbar = p.formattingToolbar(),
            .markAsRead = p.markAsRead(),
            .navLabels = p.navLabels(),
            .sectionOrder = p.sectionOrder(),
            .showTyping = p.showTyping()};
}

QStringList changedKeys(const DisplayPrefs::Changes& changes)
{
    QStringList keys;
    forEachField([&](const QString& key, auto member) {
        if ((changes.*member).has_value())
            keys.append(key);
    });
    return keys;
}

DisplayPrefs::Changes onlyKeys(const DisplayPrefs::Changes& changes, const QStringList& keys)
{
    DisplayPrefs::Changes out;
    forEachField([&](const QString& key, auto member) {
        // The optional is copied as it is, so a listed key that the change does not set stays
        // unset.
        if (keys.contains(key))
            out.*member = changes.*member;
    });
    return out;
}

DisplayPrefs::Changes rollbackOf(const DisplayPrefs& before, const DisplayPrefs::Changes& sent,
                                 const DisplayPrefs& current)
{
    // Compared as full records, so a section order is compared in its reconciled form.
    const auto set = allOf(before.copyWith(sent));
    const auto now = allOf(current);
    const auto old = allOf(before);
    DisplayPrefs::Changes out;
    forEachField([&](const QString&, auto member) {
        // If a change took a value from A to B, A is put back only while the current value is
        // still B; had it become C, the field stays unset.
        if ((sent.*member).has_value() && now.*member == set.*member)
            out.*member = old.*member;
    });
    return out;
}

std::optional<QStringList> movedSectionOrder(const QStringList& order, int oldIndex, int newIndex)
{
    const int last = int(order.size()) - 1;
    if (oldIndex < 0 || oldIndex > last)
        return std::nullopt;
    int to = newIndex;
    // Taking the item out shifts later positions down by one: moving index 1 to drop position 3
    // lands at 2, and drop position 2 lands back at 1, so nothing moves.
    if (oldIndex < to)
        --to;
    // An empty list never gets here, since the index check rejects it; clamp needs last to be at
    // least 0.
    to = std::clamp(to, 0, last);
    if (to == oldIndex)
        return std::nullopt;
    QStringList out = order;
    out.move(oldIndex, to);
    return out;
}

} // namespace ostrel
