#pragma once
// What the sidebar list shows, line by line: section titles, conversation rows and app lines, in
// the member's section order, built from the store on every change.

#include "app.h"
#include "conversation.h"

#include <QList>
#include <QString>

namespace ostrel {

class AppState;

struct SidebarLine
{
    enum class Kind { sectionTitle, conversation, app };
    Kind kind = Kind::sectionTitle;
    QString sectionId;
    // sectionTitle: the title and its "+" button (key, tooltip), when it has one.
    QString title;
    QString addKey;
    QString addToolTip;
    Conversation conversation;
    App app;
};

// "Starred", "Channels", "Direct messages", "Apps"; an unknown id gives itself.
[[nodiscard]] QString sidebarSectionTitle(const QString& sectionId);

// The lines of the sections in `sectionOrder`: "starred" only with rows, "channels" and "dms"
// always, "apps" only with an app; unknown ids show nothing.
[[nodiscard]] QList<SidebarLine> buildSidebarLines(const AppState& state);

// The badge's text: the count, "99+" from 100.
[[nodiscard]] QString sidebarBadgeText(qint64 count);
// The number of a group direct message's other members as its chip shows it ("9+" from 10): the ids
// in memberIds other than `me`, else memberCount - 1 (0 below 2).
[[nodiscard]] QString groupDmCountText(const Conversation& conversation, const QString& me);
// The member a one-to-one direct message shows: the first member other than `me`, else `me`.
[[nodiscard]] QString dmPeer(const Conversation& conversation, const QString& me);

} // namespace ostrel
