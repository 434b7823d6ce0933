/*
 * Builds two lists from the same snapshot of loaded messages, the threads a member follows and the
 * activity feed, and supplies the text their rows show. Both collectors index the conversations by
 * id, walk the messages per conversation, skip ids the index lacks and end with a stable sort,
 * since the message hash has no fixed order. They share the tests for a thread root, for following
 * it and for its latest reply, so a change to one of those tests alters both lists. Nothing is
 * kept between calls. Message times are compared as text, which matches time order only while
 * their seconds have equally many digits.
 */
#include "thread_activity.h"

#include "timeline_rules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace ostrel {

namespace {

// Covers both direct kinds. The answer decides two things: threads there count as followed without
// further tests, and the label is made from member names instead of the conversation's name.
bool isDirect(const Conversation& conversation)
{
    return conversation.kind() == u"im" || conversation.kind() == u"mpim";
}

// The closing bracket belongs to the searched text: looking for `<@U1>` does not hit `<@U12>`,
// which a search for `<@U1` would.
QString mentionOf(const QString& me)
{
    return QStringLiteral("<@") + me + QLatin1Char('>');
}

// A root with replies that is still there.
bool isThreadRoot(const Message& message)
{
    // The reply count comes from the message itself, so a root qualifies even when none of its
    // replies are loaded; latestReply then falls back to the root.
    return message.threadTs().isEmpty() && !message.deletedAt() && message.replyCount() >= 1;
}

bool isFollowed(const Conversation& conversation, const Message& root, const QString& me)
{
    // Tested before `me`, so direct threads are followed even when the member is unknown.
    if (isDirect(conversation))
        return true;
    // An empty `me` would otherwise equal an empty author and turn the mention search into one for
    // `<@>`.
    if (me.isEmpty())
        return false;
    // Writing the root, replying to it or being mentioned in it is enough. A mention that appears
    // only in a reply does not make the thread followed.
    return root.user() == me || root.replyUsers().contains(me) || root.text().contains(mentionOf(me));
}

QHash<QString, const Conversation*> indexConversations(const QList<Conversation>& conversations)
{
    // The index points into the caller's list, so that list must stay alive and unmodified while
    // the index is in use. If an id occurs twice, the later conversation wins.
    QHash<QString, const Conversation*> index;
    for (const Conversation& c : conversations)
        index.insert(c.id(), &c);
    return index;
}

// Mentions of me and reactions to my messages among `messages` of conversation `conversation`.
void scanMentionsAndReactions(const Conversation& conversation, const QList<Message>& messages,
                              const QString& me, QSet<QString>& seenMentions, QSet<QString>& seenReactions,
                              QList<ActivityItem>& out)
{
    const QString mention = mentionOf(me);
    for (const Message& m : messages) {
        if (m.deletedAt())
            continue;
        if (m.user() != me && m.text().contains(mention)) {
            // The same reply can be met among the loaded messages and again in the open thread.
            // Conversation id plus ts identifies it, so the second meeting adds nothing.
            const QString key = conversation.id() + QLatin1Char('|') + m.ts();
            if (!seenMentions.contains(key)) {
                seenMentions.insert(key);
                out.append({.kind = ActivityKind::mention,
                            .conversation = conversation,
                            .message = m,
                            .actor = m.user(),
                            .sortTs = m.ts()});
            }
        }
        // Mentions need another author and reactions need mine, so one message never yields both
        // kinds.
        if (m.user() != me)
            continue;
        for (const Reaction& reaction : m.reactions()) {
            QStringList others = reaction.users();
            others.removeAll(me);
            if (others.isEmpty())
                continue;
            // The name is part of the key because one message gets a separate item for each
            // differently named reaction.
            const QString key =
                conversation.id() + QLatin1Char('|') + m.ts() + QLatin1Char('|') + reaction.name();
            if (seenReactions.contains(key))
                continue;
            seenReactions.insert(key);
            // With users [me, A, B] the actor is A and `others` is 1. The item sorts by the
            // message's time, so a fresh reaction to an old message stays low in the list.
            out.append({.kind = ActivityKind::reaction,
                        .conversation = conversation,
                        .message = m,
                        .actor = others.first(),
                        .sortTs = m.ts(),
                        .others = int(others.size() - 1),
                        .emoji = reaction.name()});
        }
    }
}

} // namespace

std::pair<QString, QString> latestReply(const ThreadSources& sources, const Message& root,
                                        const QList<Message>& messages)
{
    // Starting from the root guarantees a result when no newer reply is loaded.
    std::pair<QString, QString> latest{root.ts(), root.user()};
    for (const Message& m : messages) {
        if (m.threadTs() == root.ts() && m.ts() > latest.first)
            latest = {m.ts(), m.user()};
    }
    // An unset `threadTs` never equals a ts, so this is skipped when no thread is open. The list
    // is taken to hold this thread's messages and is not filtered again; the root, if present, is
    // not newer than itself and changes nothing.
    if (sources.threadTs == root.ts()) {
        for (const Message& m : sources.threadMessages) {
            if (m.ts() > latest.first)
                latest = {m.ts(), m.user()};
        }
    }
    return latest;
}

QList<FollowedThread> collectFollowedThreads(const ThreadSources& sources)
{
    const auto index = indexConversations(sources.conversations);
    QList<FollowedThread> out;
    for (auto it = sources.messages.cbegin(); it != sources.messages.cend(); ++it) {
        const Conversation* conversation = index.value(it.key());
        if (!conversation)
            continue;
        for (const Message& root : it.value()) {
            if (!isThreadRoot(root) || !isFollowed(*conversation, root, sources.me))
                continue;
            const auto [ts, author] = latestReply(sources, root, it.value());
            // The emptiness check keeps an unknown member from being matched with an empty author.
            const bool mine = !sources.me.isEmpty() && author == sources.me;
            // A thread whose newest message is mine is never unread, even if it lies past the read
            // marker.
            out.append({*conversation, root, ts, !mine && ts > conversation->lastRead()});
        }
    }
    // Where the flags differ, the unread thread goes first; only equal flags compare times.
    // Returning false for equal threads is what the sort's strict ordering requires.
    std::stable_sort(out.begin(), out.end(), [](const FollowedThread& a, const FollowedThread& b) {
        if (a.unread != b.unread)
            return a.unread;
        return a.lastReplyTs > b.lastReplyTs;
    });
    return out;
}

QString plainMentions(const QString& text, const NameOf& nameOf)
{
    // Built once and reused by later calls. Group 1 holds a 36-character id, group 2 a broadcast
    // word; other markup is left as it stands.
    static const QRegularExpression pattern(
        QStringLiteral("<@([0-9a-fA-F-]{36})>|<!(here|channel|everyone)>"));
    QString out;
    qsizetype from = 0;
    // `from` marks the end of the text already copied. In "hey <!here> now" the match spans 4 to
    // 11: "hey " is copied, "@here" added, `from` becomes 11 and the tail " now" follows after the
    // loop.
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += QLatin1Char('@');
        out += match.hasCaptured(1) ? nameOf(match.captured(1)) : match.captured(2);
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out.trimmed();
}

QDateTime tsToTime(const QString& ts)
{
    // "1700000000.000100" gives 1700000000. A leading dot leaves the text whole, which then fails
    // to parse and yields the epoch.
    const qsizetype dot = ts.indexOf(QLatin1Char('.'));
    const QString seconds = dot > 0 ? ts.left(dot) : ts;
    bool ok = false;
    const qint64 secs = seconds.toLongLong(&ok);
    return QDateTime::fromSecsSinceEpoch(ok ? secs : 0).toLocalTime();
}

QString replyCountText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 reply") : QStringLiteral("%1 replies").arg(count);
}

QString conversationLabel(const Conversation& conversation, const QString& me, const NameOf& nameOf,
                          LabelFor where)
{
    // The lock or hash prefix and the stored name apply only here; direct conversations go on to
    // be named by their members.
    if (!isDirect(conversation))
        return (conversation.isPrivate() ? QStringLiteral("🔒 ") : QStringLiteral("#")) + conversation.name();
    QStringList names;
    for (const QString& id : conversation.memberIds()) {
        if (id != me)
            names.append(nameOf(id));
    }
    // An empty list means that no member other than me is listed, as in a conversation with
    // oneself.
    if (!names.isEmpty())
        return names.join(QStringLiteral(", "));
    return where == LabelFor::threads ? nameOf(me) + QStringLiteral(" (you)") : QStringLiteral("your DM");
}

// ---- Activity ----

QString activityFilterName(ActivityFilter filter)
{
    // `all` leaves the switch for the final return, which also gives a value for anything
    // unlisted. Leaving out a default label lets compilers that check enum switches report a
    // forgotten filter.
    switch (filter) {
    case ActivityFilter::mentions:
        return QStringLiteral("mentions");
    case ActivityFilter::reactions:
        return QStringLiteral("reactions");
    case ActivityFilter::threads:
        return QStringLiteral("threads");
    case ActivityFilter::all:
        break;
    }
    return QStringLiteral("all");
}

QString activityFilterLabel(ActivityFilter filter)
{
    QString name = activityFilterName(filter);
    // Indexing is valid because activityFilterName returns no empty text.
    name[0] = name[0].toUpper();
    return name;
}

QString activityKindName(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::reaction:
        return QStringLiteral("reaction");
    case ActivityKind::thread:
        return QStringLiteral("thread");
    case ActivityKind::mention:
        break;
    }
    return QStringLiteral("mention");
}

QString activityEmptyText(ActivityFilter filter)
{
    switch (filter) {
    case ActivityFilter::mentions:
        return QStringLiteral("When someone @-mentions you, it shows up here.");
    case ActivityFilter::reactions:
        return QStringLiteral("Reactions to your messages show up here.");
    case ActivityFilter::threads:
        return QStringLiteral("Replies to threads you follow show up here.");
    case ActivityFilter::all:
        break;
    }
    return QStringLiteral("Mentions, reactions, and thread replies show up here.");
}

QString ActivityItem::key() const
{
    // The kind separates a mention from a thread item on the same message, and the emoji separates
    // several reactions to it. Other kinds keep the last dash: "activity-mention-C1-5.0-".
    return QStringLiteral("activity-") + activityKindName(kind) + QLatin1Char('-') + conversation.id() +
           QLatin1Char('-') + message.ts() + QLatin1Char('-') +
           (kind == ActivityKind::reaction ? emoji : QString());
}

QList<ActivityItem> collectActivity(const ThreadSources& sources)
{
    const QString& me = sources.me;
    // Without a known member nothing can be told apart as mine or another's, so the feed stays
    // empty, direct threads included.
    if (me.isEmpty())
        return {};
    const auto index = indexConversations(sources.conversations);
    // Both sets outlive the two scanning passes below; a set per pass would list a reply twice
    // when both passes meet it.
    QSet<QString> seenMentions;
    QSet<QString> seenReactions;
    QList<ActivityItem> out;
    for (auto it = sources.messages.cbegin(); it != sources.messages.cend(); ++it) {
        if (const Conversation* conversation = index.value(it.key()))
            scanMentionsAndReactions(*conversation, it.value(), me, seenMentions, seenReactions, out);
    }
    // The open thread's replies count as messages of the selected conversation.
    if (sources.selectedId && sources.threadTs) {
        if (const Conversation* conversation = index.value(*sources.selectedId))
            scanMentionsAndReactions(*conversation, sources.threadMessages, me, seenMentions, seenReactions,
                                     out);
    }
    for (auto it = sources.messages.cbegin(); it != sources.messages.cend(); ++it) {
        const Conversation* conversation = index.value(it.key());
        if (!conversation)
            continue;
        for (const Message& root : it.value()) {
            if (!isThreadRoot(root) || !isFollowed(*conversation, root, me))
                continue;
            QStringList repliers = root.replyUsers();
            repliers.removeAll(me);
            if (repliers.isEmpty())
                continue;
            // The actor is the last other member in the root's replier list, while the sort time
            // comes from the loaded replies. The two are found independently.
            out.append({.kind = ActivityKind::thread,
                        .conversation = *conversation,
                        .message = root,
                        .actor = repliers.last(),
                        .sortTs = latestReply(sources, root, it.value()).first,
                        .replyCount = root.replyCount()});
        }
    }
    // Items with equal times keep the order they were added in, so mentions and reactions precede
    // threads.
    std::stable_sort(out.begin(), out.end(),
                     [](const ActivityItem& a, const ActivityItem& b) { return a.sortTs > b.sortTs; });
    return out;
}

QList<ActivityItem> filterActivity(const QList<ActivityItem>& items, ActivityFilter filter)
{
    if (filter == ActivityFilter::all)
        return items;
    // `all` has already returned, so the last branch can only mean threads.
    const ActivityKind kind = filter == ActivityFilter::mentions    ? ActivityKind::mention
                              : filter == ActivityFilter::reactions ? ActivityKind::reaction
                                                                    : ActivityKind::thread;
    QList<ActivityItem> kept;
    for (const ActivityItem& item : items) {
        if (item.kind == kind)
            kept.append(item);
    }
    return kept;
}

QString activityActionText(const ActivityItem& item, const QString& contextLabel)
{
    switch (item.kind) {
    case ActivityKind::mention:
        return QStringLiteral(" mentioned you in ") + contextLabel;
    case ActivityKind::thread:
        return QStringLiteral(" replied to a thread in ") + contextLabel;
    case ActivityKind::reaction:
        break;
    }
    QString text;
    // One other gives " and 1 other", two give " and 2 others", and none leaves the text empty.
    // The leading space separates it from the actor's name, which the caller puts in front.
    if (item.others >= 1)
        text = QStringLiteral(" and %1 other%2")
                   .arg(item.others)
                   .arg(item.others == 1 ? QString() : QStringLiteral("s"));
    return text + QStringLiteral(" reacted to your message  ") + reactionGlyph(item.emoji);
}

} // namespace ostrel
