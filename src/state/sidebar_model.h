#pragma once
// SidebarModel: the sidebar's side of the store. It holds the filters and sort mode, the stars, the
// hidden navigation items, the last computed sidebar list, and the numbers of the latest optimistic
// changes, so that a late answer or rollback can tell whether its change still owns the value. It
// talks to no one: the store does the server calls and the notifying.

#include "conversation.h"
#include "roster.h"
#include "sidebar_order.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

class SidebarModel
{
public:
    // The conversations the sidebar lists, filtered and sorted; the result is kept until the
    // conversations, the roster, the member, a filter or the sort mode change. When only some
    // conversations changed, only those are placed again.
    [[nodiscard]] QList<Conversation> conversations(const QList<Conversation>& all, const Roster& users,
                                                    const QString& me) const;

    // ---- Sort mode ----

    [[nodiscard]] SidebarSort sort() const { return m_sort; }
    // Sets the mode as loaded; returns whether it changed.
    bool setSort(SidebarSort mode);
    // Sets the mode optimistically and gives the change's number.
    quint64 changeSort(SidebarSort mode);
    // Settles change `change`, which set `sent`, with `next`: only while it is the latest change
    // and the mode is still `sent`. Returns whether the mode changed.
    bool settleSort(quint64 change, SidebarSort sent, SidebarSort next);

    // ---- Filters; each setter returns whether the value changed ----

    [[nodiscard]] bool activeOnly() const { return m_activeOnly; }
    bool setActiveOnly(bool on);
    // The conversations active lately; none until a load succeeded (or after one failed).
    [[nodiscard]] const std::optional<QSet<QString>>& activeIds() const { return m_activeIds; }
    // Gives the number of a load of the active conversations that starts now.
    quint64 startActiveIdsLoad() { return ++m_activeIdsLoads; }
    // Stores load `load`'s outcome (none for a failure) unless a later load has started; returns
    // whether it was stored.
    bool finishActiveIdsLoad(quint64 load, std::optional<QSet<QString>> ids);
    [[nodiscard]] bool hideMuted() const { return m_hideMuted; }
    bool setHideMuted(bool on);
    [[nodiscard]] bool unreadsOnly() const { return m_unreadsOnly; }
    bool setUnreadsOnly(bool on);
    [[nodiscard]] bool showFullNames() const { return m_showFullNames; }
    bool setShowFullNames(bool on);

    // ---- Stars ----

    [[nodiscard]] const QSet<QString>& starred() const { return m_starred; }
    [[nodiscard]] bool isStarred(const QString& id) const { return m_starred.contains(id); }
    // Replaces the stars with the loaded ones.
    void setStarred(const QStringList& ids);
    // Stars or unstars `id` and gives the change's number.
    quint64 toggleStar(const QString& id);
    // Undoes change `change` of `id`, made when `id` was starred as `wasStarred`: only while it is
    // the latest change of `id` and its outcome still stands. Returns whether it was undone.
    bool undoStar(const QString& id, quint64 change, bool wasStarred);

    // ---- Navigation items ----

    [[nodiscard]] const QSet<QString>& hiddenNavItems() const { return m_hiddenNavItems; }
    [[nodiscard]] bool isNavHidden(const QString& item) const { return m_hiddenNavItems.contains(item); }
    // Hides a shown item or shows a hidden one; "home" is always shown. Returns whether anything
    // changed.
    bool toggleNavItem(const QString& item);

private:
    // The last list and what it was computed from. The conversation list and the roster are kept as
    // shared copies: any change to the store's own lists detaches them, which the check sees.
    struct Cache
    {
        bool valid = false;
        QList<Conversation> conversations;
        Roster users;
        QString me;
        SidebarSort sort = SidebarSort::recent;
        bool hideMuted = false;
        bool unreadsOnly = false;
        bool activeFilter = false;
        quint64 activeIdsVersion = 0;
        // Holds the list itself, so that a change moves rows in place once the caller let go.
        SidebarOrderCache order;
    };

    SidebarSort m_sort = SidebarSort::recent;
    bool m_activeOnly = false;
    std::optional<QSet<QString>> m_activeIds;
    // Bumped whenever activeIds changes.
    quint64 m_activeIdsVersion = 0;
    quint64 m_activeIdsLoads = 0;
    bool m_hideMuted = false;
    bool m_unreadsOnly = false;
    bool m_showFullNames = false;
    QSet<QString> m_starred;
    QSet<QString> m_hiddenNavItems;
    // The number of the latest change of the sort mode and of each conversation's star.
    quint64 m_sortChanges = 0;
    QHash<QString, quint64> m_starChanges;
    mutable Cache m_cache;
};

} // namespace ostrel
