#pragma once
// Which conversations the sidebar lists, in which order, and how the keyboard walks over them.

#include "conversation.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

// The sidebar's three sort modes.
enum class SidebarSort { alphabetical, recent, unread };

// "alphabetical", "recent" or "unread": the mode as the server stores it.
[[nodiscard]] QString sidebarSortName(SidebarSort sort);
// The mode a stored name stands for; none for any other text.
[[nodiscard]] std::optional<SidebarSort> parseSidebarSort(const QString& name);
// As above, with any other text read as the default, recent.
[[nodiscard]] SidebarSort sidebarSortFromName(const QString& name);

// Unread for the sidebar and for unread stepping: unread messages in a conversation that is not
// muted, or a badge (badges count even when muted).
[[nodiscard]] bool isUnreadConversation(const Conversation& conversation);

// -1, 0 or 1 as `a` is below, equal to or above `b`, both read exactly as decimal numbers (an
// optional sign, digits, an optional point and fraction). Empty or unreadable text counts as 0.
// Timestamps carry more digits than a double holds, so they are compared digit by digit.
[[nodiscard]] int compareDecimalText(QStringView a, QStringView b);

// The sidebar's filters and sort mode.
struct SidebarFilter
{
    SidebarSort sort = SidebarSort::recent;
    bool hideMuted = false;
    bool unreadsOnly = false;
    // The active-only filter's set; none lets every conversation through.
    const QSet<QString>* activeIds = nullptr;
};

// The conversations the sidebar lists: muted ones dropped when hidden, inactive ones dropped when a
// set is given, read ones dropped when only unreads are shown; then sorted alphabetically by
// `label` lower-cased, by recency (newest `latestTs` first, empty or unreadable last), or unread
// first and then by recency. Ties keep the server's order.
[[nodiscard]] QList<Conversation> sidebarOrder(const QList<Conversation>& conversations,
                                               const SidebarFilter& filter,
                                               const std::function<QString(const Conversation&)>& label);

// sidebarOrder kept between reads. After the conversations changed in place (the same ids in the
// same order), only the conversations that differ from the last list are placed again; any other
// change computes the order afresh. The list it gives always equals sidebarOrder's.
class SidebarOrderCache
{
public:
    using Label = std::function<QString(const Conversation&)>;

    SidebarOrderCache();
    ~SidebarOrderCache();
    SidebarOrderCache(const SidebarOrderCache&) = delete;
    SidebarOrderCache& operator=(const SidebarOrderCache&) = delete;

    // The order of `conversations`. `sameContext` says the filter and whatever the labels read
    // besides the conversation (the roster, the member) are those of the last call.
    // The list is kept here and changed in place when no one else holds a copy of it.
    [[nodiscard]] const QList<Conversation>& order(const QList<Conversation>& conversations,
                                                   const SidebarFilter& filter, const Label& label,
                                                   bool sameContext);
    // The list the last call gave; empty before the first.
    [[nodiscard]] QList<Conversation> current() const;
    // Forgets the last order: the next call computes afresh.
    void reset();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The index of the next (`direction` +1) or previous (-1) unread conversation, walking all the way
// round from `selected` so the selected conversation itself comes last. `selected` outside the list
// means no selection: the walk starts at the first (or the last) conversation. None when nothing
// is unread.
[[nodiscard]] std::optional<qsizetype> unreadStepIndex(const QList<Conversation>& conversations,
                                                       qsizetype selected, int direction);

// The index one step (`direction` +1 or -1) from `selected`, wrapping at both ends; a selection
// outside the list counts as index 0. None for an empty list.
[[nodiscard]] std::optional<qsizetype> conversationStepIndex(qsizetype count, qsizetype selected,
                                                             int direction);

} // namespace ostrel
