/*
 * Splits the navigation items between the bar and the More menu for a given height.
 * computeNavLayout first gives each item a fixed cause or makes it a candidate, then sets aside
 * height for the More button, then walks the candidates and pushes out those that do not fit. The
 * result has one slot per item in navItemIds order, and the NavLayout queries filter those slots
 * by whether a cause is set.
 */
#include "nav_layout.h"

#include <algorithm>

namespace ostrel {
namespace {

bool isAlwaysInMore(const QString& id)
{
    return id == u"canvases" || id == u"files" || id == u"automations";
}

// Pinned items can be neither hidden nor pushed out.
bool isPinned(const QString& id)
{
    return id == u"home";
}

} // namespace

QString navMoreCauseName(NavMoreCause cause)
{
    switch (cause) {
    case NavMoreCause::overflow:
        return QStringLiteral("overflow");
    case NavMoreCause::hidden:
        return QStringLiteral("hidden");
    case NavMoreCause::permanent:
        // Leaves the switch for the final return, which also answers for a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("permanent");
}

QString navMoreCauseText(NavMoreCause cause)
{
    switch (cause) {
    case NavMoreCause::overflow:
        return QStringLiteral("Doesn't fit");
    case NavMoreCause::hidden:
        return QStringLiteral("Hidden from bar");
    case NavMoreCause::permanent:
        break;
    }
    return QStringLiteral("Always in More");
}

const QStringList& navItemIds()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const QStringList ids{QStringLiteral("home"),     QStringLiteral("threads"),
                                 QStringLiteral("activity"), QStringLiteral("canvases"),
                                 QStringLiteral("files"),    QStringLiteral("automations")};
    return ids;
}

QString navLabel(const QString& id)
{
    if (id == u"threads")
        return QStringLiteral("Threads");
    if (id == u"activity")
        return QStringLiteral("Activity");
    if (id == u"canvases")
        return QStringLiteral("Canvases");
    if (id == u"files")
        return QStringLiteral("Files");
    if (id == u"automations")
        return QStringLiteral("Tools");
    return QStringLiteral("Home");
}

// Hidden items close up the numbering: with "threads" hidden, 2 reaches "activity" and 3 gives
// nothing.
std::optional<QString> navTabItem(const QSet<QString>& hidden, int n)
{
    QStringList visible{QStringLiteral("home")};
    for (const QString& id : {QStringLiteral("threads"), QStringLiteral("activity")})
        if (!hidden.contains(id))
            visible.append(id);
    if (n < 1 || n > visible.size())
        return std::nullopt;
    return visible[n - 1];
}

QString NavSlot::toString() const
{
    return QStringLiteral("NavSlot(%1, %2)")
        .arg(id, moreCause ? navMoreCauseName(*moreCause) : QStringLiteral("onBar"));
}

QList<NavSlot> NavLayout::onBar() const
{
    QList<NavSlot> out;
    for (const NavSlot& slot : navSlots)
        if (slot.isOnBar())
            out.append(slot);
    return out;
}

QList<NavSlot> NavLayout::inMore() const
{
    QList<NavSlot> out;
    for (const NavSlot& slot : navSlots)
        if (!slot.isOnBar())
            out.append(slot);
    return out;
}

bool NavLayout::hasMore() const
{
    return std::any_of(navSlots.cbegin(), navSlots.cend(), [](const NavSlot& s) { return !s.isOnBar(); });
}

NavLayout computeNavLayout(const QSet<QString>& hidden, double available)
{
    const QStringList& ids = navItemIds();
    QList<std::optional<NavMoreCause>> causes;
    QStringList candidates;
    bool anyInMore = false;
    for (const QString& id : ids) {
        // The permanent test comes before the hidden one, so an item such as "files" reports
        // permanent even when its id is also in the hidden set.
        if (isAlwaysInMore(id) && !isPinned(id)) {
            causes.append(NavMoreCause::permanent);
        } else if (!hidden.contains(id) || isPinned(id)) {
            // An empty cause means on the bar for now; the fitting pass below may still turn it
            // into overflow.
            causes.append(std::nullopt);
            candidates.append(id);
        } else {
            causes.append(NavMoreCause::hidden);
        }
        anyInMore = anyInMore || causes.last().has_value();
    }

    // Room for the More button: always when something is in More already, else only once a
    // candidate turns out not to fit.
    double room = available;
    if (anyInMore) {
        room -= kNavMoreButtonHeight;
    } else {
        double end = 0;
        for (const QString& id : std::as_const(candidates)) {
            end += kNavSlotHeight;
            if (!isPinned(id) && end > room) {
                room -= kNavMoreButtonHeight;
                break;
            }
        }
    }

    // A candidate that does not fit leaves the running height alone, so the next one is tested
    // against the same room.
    double running = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Items already in More take no height on the bar.
        if (causes[i])
            continue;
        // With 200 available and the button's 48 set aside, room is 152: "home" ends at 72 and
        // "threads" at 144, while "activity" would end at 216 and overflows. An item that ends
        // exactly at the limit still fits.
        const double end = running + kNavSlotHeight;
        // A pinned item stays even without room and its height still counts, so with a room of 50
        // "home" ends at 72 and the items after it overflow.
        if (!isPinned(ids[i]) && end > room)
            causes[i] = NavMoreCause::overflow;
        else
            running = end;
    }

    NavLayout layout;
    for (qsizetype i = 0; i < ids.size(); ++i)
        layout.navSlots.append(NavSlot{ids[i], causes[i]});
    return layout;
}

} // namespace ostrel
