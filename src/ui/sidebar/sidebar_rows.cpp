/*
 * Flattens the store's conversations and apps into one list of lines, each section's title
 * followed by its rows, and works out short texts and the peer for a conversation. The builder
 * walks the section order from the preferences and filters one conversation list per section, so
 * rows keep the order in which the store returned them. The other functions depend on their
 * arguments alone.
 */
#include "sidebar/sidebar_rows.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "kavro_api.h"

namespace ostrel {

QString sidebarSectionTitle(const QString& sectionId)
{
    if (sectionId == u"starred")
        return QStringLiteral("Starred");
    if (sectionId == u"channels")
        return QStringLiteral("Channels");
    if (sectionId == u"dms")
        return QStringLiteral("Direct messages");
    if (sectionId == u"apps")
        return QStringLiteral("Apps");
    return sectionId;
}

// With the order starred, channels, dms and a starred channel A, a channel B and a direct message
// C, the result is six lines: Starred, A, Channels, B, Direct messages, C.
QList<SidebarLine> buildSidebarLines(const AppState& state)
{
    const QList<Conversation> conversations = state.sidebarConversations();
    QList<SidebarLine> lines;
    const auto title = [&](const QString& id, const QString& addKey = {}, const QString& tip = {}) {
        // The kind is left at its default, which is sectionTitle.
        SidebarLine line;
        line.sectionId = id;
        line.title = sidebarSectionTitle(id);
        line.addKey = addKey;
        line.addToolTip = tip;
        lines.append(line);
    };
    const auto rows = [&](const QString& id, const auto& keep) {
        for (const Conversation& conv : conversations) {
            if (!keep(conv))
                continue;
            SidebarLine line;
            line.kind = SidebarLine::Kind::conversation;
            line.sectionId = id;
            line.conversation = conv;
            lines.append(line);
        }
    };
    for (const QString& id : state.prefs().sectionOrder()) {
        if (id == u"starred") {
            const auto starred = [&](const Conversation& c) { return state.isStarred(c.id()); };
            // Tested before the title is appended, so no heading is left standing over an empty
            // section.
            if (std::none_of(conversations.begin(), conversations.end(), starred))
                continue;
            title(id);
            rows(id, starred);
        } else if (id == u"channels") {
            title(id, keys::newChannelButton, QStringLiteral("Add channels"));
            // Starred conversations are left out here and under the direct messages, or they would
            // be listed a second time.
            rows(id, [&](const Conversation& c) { return !c.isDM() && !state.isStarred(c.id()); });
        } else if (id == u"dms") {
            title(id, keys::newDmButton, QStringLiteral("New message"));
            rows(id, [&](const Conversation& c) { return c.isDM() && !state.isStarred(c.id()); });
        } else if (id == u"apps" && !state.apps().isEmpty()) {
            title(id);
            for (const App& app : state.apps()) {
                SidebarLine line;
                line.kind = SidebarLine::Kind::app;
                line.sectionId = id;
                line.app = app;
                lines.append(line);
            }
        }
    }
    return lines;
}

// The cut lies at 100, so 99 still shows as "99".
QString sidebarBadgeText(qint64 count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString groupDmCountText(const Conversation& conversation, const QString& me)
{
    qint64 others = 0;
    for (const QString& id : conversation.memberIds()) {
        if (id != me)
            ++others;
    }
    // No other member is listed when the ids are empty or hold just `me`, so the count steps in,
    // less one for the member. A count of 12 gives 11 and shows as "9+".
    if (others == 0)
        others = conversation.memberCount() < 2 ? 0 : conversation.memberCount() - 1;
    return others >= 10 ? QStringLiteral("9+") : QString::number(others);
}

QString dmPeer(const Conversation& conversation, const QString& me)
{
    // The order of the ids decides which member is shown; a conversation with oneself, or one
    // without ids, falls through to `me`.
    for (const QString& id : conversation.memberIds()) {
        if (id != me)
            return id;
    }
    return me;
}

} // namespace ostrel
