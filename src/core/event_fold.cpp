// Every server event folded into the workspace data, in arrival order. Each branch reads
// everything it needs before it changes anything, so a malformed event (a DecodeError) leaves the
// data exactly as it was.

#include "event_fold.h"

#include "json_read.h"
#include "typing_signal.h"
#include "workspace_data.h"

#include <algorithm>

namespace ostrel {

namespace {

using Kind = FoldFollowUp::Kind;

// The comparison is of text, character by character, not of numbers. The sorted insert and the
// binary searches below share this one order, so a change here must suit lists already filled.
bool tsBefore(const Message& message, const QString& ts)
{
    return message.ts() < ts;
}

// Where a message with `ts` belongs in a list kept in `ts` order.
QList<Message>::const_iterator insertionPoint(const QList<Message>& list, const QString& ts)
{
    // The result is the first message whose ts is not less than the given one. An equal ts is
    // therefore found exactly here, and a missing one gets the place that keeps the list sorted,
    // which is the end for an empty list.
    return std::lower_bound(list.cbegin(), list.cend(), ts, tsBefore);
}

// The index of the message with `ts` in a list kept in `ts` order, or -1.
qsizetype indexOfTs(const QList<Message>& list, const QString& ts)
{
    const auto it = insertionPoint(list, ts);
    return it != list.cend() && it->ts() == ts ? it - list.cbegin() : -1;
}

// The index of the first message with `ts` in a list in any order (the open thread is appended to
// as replies arrive), or -1.
qsizetype findTs(const QList<Message>& list, const QString& ts)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const Message& m) { return m.ts() == ts; });
    return it == list.cend() ? -1 : it - list.cbegin();
}

// Replaces the conversation `id` by change(conversation); returns whether it was listed.
template <typename Change> bool changeConversation(WorkspaceData& data, const QString& id, Change change)
{
    const auto it = std::find_if(data.conversations.begin(), data.conversations.end(),
                                 [&](const Conversation& c) { return c.id() == id; });
    if (it == data.conversations.end())
        return false;
    *it = change(*it);
    return true;
}

// Applies a single event and collects its result. Each handler assigns outcome.changes as its last
// step, so an early return reports no change. Data, member id and time are held by reference and
// must outlive the object.
class Folder
{
public:
    Folder(WorkspaceData& data, const QString& myId, const QDateTime& now)
        : m_data(data)
        , m_myId(myId)
        , m_now(now)
    {}

    void fold(const QJsonObject& event);
    FoldOutcome outcome;

private:
    void ingest(const Message& message);
    void replace(const Message& message);
    void removeMessage(const QString& channel, const QString& ts);
    void applyReactions(const QString& channel, const QString& ts, const QList<Reaction>& reactions);
    void setTyping(const QString& channel, const QString& userId, const QString& threadTs);
    void applyUserChanged(const QJsonObject& user);
    void lookUp(const QString& userId);
    // Serves the follow-ups that concern a conversation or none; userId stays empty. Only lookUp
    // fills it, and so appends its entry itself.
    void follow(Kind kind, const QString& conversationId = {}, const QString& ts = {})
    {
        outcome.followUps.append({kind, conversationId, ts, {}});
    }
    // Whether the open thread (which belongs to the selected conversation) is in `channel`.
    [[nodiscard]] bool threadIn(const QString& channel) const { return m_data.selectedId == channel; }
    // An empty author is never the member, not even when m_myId is empty too; without the first
    // test two unknown ids would match.
    [[nodiscard]] bool isMe(const QString& userId) const { return !userId.isEmpty() && userId == m_myId; }

    WorkspaceData& m_data;
    const QString& m_myId;
    const QDateTime& m_now;
};

void Folder::fold(const QJsonObject& event)
{
    const QJsonValue typeValue = event.value(QLatin1String("type"));
    // A missing type, or one that is not text, ends like an unknown type: nothing changes and the
    // outcome stays empty.
    if (!typeValue.isString())
        return;
    const QString type = typeValue.toString();
    if (type == QLatin1String("message")) {
        // The message is decoded in full before ingest starts, so a decoding error here comes
        // before the first write.
        ingest(requireRecord<Message>(event, "message"));
    } else if (type == QLatin1String("message_changed")) {
        replace(requireRecord<Message>(event, "message"));
    } else if (type == QLatin1String("message_deleted")) {
        const QString channel = requireText(event, "channel");
        removeMessage(channel, requireText(event, "ts"));
    } else if (type == QLatin1String("reaction_added") || type == QLatin1String("reaction_removed")) {
        const QString channel = requireText(event, "channel");
        const QString ts = requireText(event, "ts");
        // Added and removed share one path because the event's list replaces the old one whole,
        // instead of one reaction being added or taken away.
        applyReactions(channel, ts, optRecordList<Reaction>(event, "reactions"));
    } else if (type == QLatin1String("user_typing")) {
        const QString channel = requireText(event, "channel");
        setTyping(channel, requireText(event, "user"), optText(event, "thread_ts"));
    } else if (type == QLatin1String("presence_change")) {
        const QString user = requireText(event, "user");
        // The argument is evaluated before insert runs, so a missing presence throws while the map
        // is still untouched.
        m_data.presence.insert(user, requireText(event, "presence"));
        outcome.changes = StoreChange::presence;
    } else if (type == QLatin1String("huddle")) {
        const QString channel = requireText(event, "channel");
        // A missing or null huddle takes the channel's entry away. Any other value is decoded
        // completely before it replaces the entry.
        const QJsonValue huddle = event.value(QLatin1String("huddle"));
        if (huddle.isUndefined() || huddle.isNull())
            m_data.huddles.remove(channel);
        else
            m_data.huddles.insert(channel, Huddle::fromJson(objectValue(huddle, "huddle")));
        outcome.changes = StoreChange::sideData;
    } else if (type == QLatin1String("conversation_marked")) {
        const QString channel = requireText(event, "channel");
        const QString ts = requireText(event, "ts");
        // The read position and both counts change together. For a conversation that is not listed
        // nothing is reported.
        if (changeConversation(m_data, channel, [&](const Conversation& c) {
                return c.copyWith({.badgeCount = 0, .lastRead = ts, .unreadDisplay = 0});
            }))
            outcome.changes = StoreChange::conversations;
    } else if (type == QLatin1String("membership_changed") || type == QLatin1String("channel_created") ||
               type == QLatin1String("conversation_updated")) {
        // These events are only a signal: their other keys are not read, and the whole list is
        // fetched again.
        follow(Kind::reloadConversations);
    } else if (type == QLatin1String("conversation_deleted")) {
        const QString channel = optText(event, "channel");
        m_data.messages.remove(channel);
        m_data.seenReplies.remove(channel);
        outcome.changes = ChangeSet::messagesOf(channel);
        // Only the messages and the record of seen replies go here. The entry in the conversation
        // list is left to the follow-up.
        follow(Kind::conversationDeleted, channel);
    } else if (type == QLatin1String("user_changed")) {
        const QJsonValue user = event.value(QLatin1String("user"));
        if (user.isUndefined() || user.isNull())
            return;
        applyUserChanged(objectValue(user, "user"));
    }
}

void Folder::lookUp(const QString& userId)
{
    // Bots and members already in the roster need no look-up, and an empty id has nobody to look
    // up.
    if (userId.isEmpty() || User::isBot(userId) || m_data.users.contains(userId))
        return;
    outcome.followUps.append({Kind::lookUpMember, {}, {}, userId});
}

// A plain message goes into the channel's list, a thread-only reply updates its parent and perhaps
// the open thread, and a broadcast reply does both. Repeats are dropped on the way, so the steps
// after them (arrival, read mark, unread estimate) run once per new message.
void Folder::ingest(const Message& message)
{
    const QString& channel = message.channel();
    const QString& ts = message.ts();
    const bool isReply = !message.threadTs().isEmpty();
    // True for what the channel itself shows: plain messages and broadcast replies. The same flag
    // decides whether the unread estimate grows.
    const bool counted = !isReply || message.isThreadBroadcast();

    // This comes before the checks for repeats, so even a repeated delivery can ask for a look-up
    // while its author is unknown.
    lookUp(message.user());

    bool inserted = false;
    if (counted) {
        auto& list = m_data.messages[channel];
        const auto at = insertionPoint(list, ts);
        if (at != list.cend() && at->ts() == ts)
            return; // a repeated delivery
        list.insert(at - list.cbegin(), message);
        inserted = true;
    }
    ChangeSet changes = ChangeSet::messagesOf(channel);

    if (isReply) {
        auto& seen = m_data.seenReplies[channel];
        // Either record makes the reply a repeat: the set this method fills, or the open thread's
        // own list. That list is searched only when the open thread is in this channel, since it
        // holds no other channel's replies.
        const bool inOpenThread = threadIn(channel) && findTs(m_data.threadMessages, ts) >= 0;
        const bool repeat = seen.contains(ts) || inOpenThread;
        seen.insert(ts);
        // A broadcast reply can be known as a reply and still be new to the channel's list. It
        // goes on as an arrival, but the test below keeps its parent from being counted twice.
        if (repeat && !inserted)
            return; // the same reply again: it has been counted already
        if (!repeat) {
            // find is used rather than operator[], so that a thread-only reply does not create an
            // empty list for a channel that has none.
            const auto loaded = m_data.messages.find(channel);
            if (loaded != m_data.messages.end()) {
                // A reply's threadTs is its parent's ts. When the parent is not in the list, its
                // count is left alone.
                const qsizetype parentAt = indexOfTs(*loaded, message.threadTs());
                if (parentAt >= 0) {
                    const Message& parent = loaded->at(parentAt);
                    // Each author is listed once while every reply counts: with 2 replies by A and
                    // B, another by A gives 3 replies and still A and B.
                    QStringList users = parent.replyUsers();
                    if (!users.contains(message.user()))
                        users.append(message.user());
                    loaded->replace(parentAt, parent.copyWith({.replyCount = parent.replyCount() + 1,
                                                               .replyUsers = users}));
                }
            }
            if (threadIn(channel) && m_data.threadTs == message.threadTs()) {
                m_data.threadMessages.append(message);
                changes |= StoreChange::secondaryView;
            }
        }
    }

    // Set only after the exits for repeats, so a filled value means the message is new.
    outcome.arrived = message;

    // The member's own messages neither ask for a read mark nor raise the unread estimate.
    if (!isMe(message.user())) {
        if (m_data.selectedId == channel) {
            // The open conversation is read as its messages arrive.
            follow(Kind::markRead, channel, ts);
        } else {
            // With 3 unread, a plain message or broadcast reply makes it 4, while a thread-only
            // reply leaves 3. latestTs moves in both cases. An unlisted conversation is skipped,
            // and the reload below covers it.
            changeConversation(m_data, channel, [&](const Conversation& c) {
                return c.copyWith({.latestTs = ts, .unreadDisplay = c.unreadDisplay() + (counted ? 1 : 0)});
            });
            changes |= StoreChange::conversations;
            // The server's counts, badges included, replace the estimate when the reload lands.
            follow(Kind::reloadConversations);
        }
    }

    // Someone who sent a message has stopped typing.
    const auto typing = m_data.typing.find(channel);
    // Entries are matched by author alone, so a message in the channel also ends typing shown for
    // a thread. A list left empty is erased, after its last use, because erasing ends the
    // iterator.
    if (typing != m_data.typing.end()) {
        if (typing->removeIf([&](const TypingEntry& e) { return e.userId == message.user(); }) > 0)
            changes |= StoreChange::typing;
        if (typing->isEmpty())
            m_data.typing.erase(typing);
    }

    outcome.changes = changes;
}

// Exchanges the message where it stands, which keeps the list sorted because the ts is the same. A
// message that is not held is not added, yet the channel is reported as changed either way.
void Folder::replace(const Message& message)
{
    ChangeSet changes = ChangeSet::messagesOf(message.channel());
    const auto loaded = m_data.messages.find(message.channel());
    if (loaded != m_data.messages.end()) {
        const qsizetype at = indexOfTs(*loaded, message.ts());
        if (at >= 0)
            loaded->replace(at, message);
    }
    if (threadIn(message.channel())) {
        const qsizetype at = findTs(m_data.threadMessages, message.ts());
        if (at >= 0) {
            m_data.threadMessages.replace(at, message);
            changes |= StoreChange::secondaryView;
        }
    }
    outcome.changes = changes;
}

// An unknown ts removes nothing. seenReplies keeps the ts, so a late repeat of a deleted
// thread-only reply is still recognised and not counted again.
void Folder::removeMessage(const QString& channel, const QString& ts)
{
    ChangeSet changes = ChangeSet::messagesOf(channel);
    const auto loaded = m_data.messages.find(channel);
    if (loaded != m_data.messages.end())
        loaded->removeIf([&](const Message& m) { return m.ts() == ts; });
    if (threadIn(channel) &&
        m_data.threadMessages.removeIf([&](const Message& m) { return m.ts() == ts; }) > 0)
        changes |= StoreChange::secondaryView;
    outcome.changes = changes;
}

// The channel's list and the open thread hold separate copies of a message, so each is updated on
// its own; a broadcast reply can be in both. copyWith names only the reactions, and the other
// values carry over.
void Folder::applyReactions(const QString& channel, const QString& ts, const QList<Reaction>& reactions)
{
    ChangeSet changes = ChangeSet::messagesOf(channel);
    const auto loaded = m_data.messages.find(channel);
    if (loaded != m_data.messages.end()) {
        const qsizetype at = indexOfTs(*loaded, ts);
        if (at >= 0)
            loaded->replace(at, loaded->at(at).copyWith({.reactions = reactions}));
    }
    if (threadIn(channel)) {
        const qsizetype at = findTs(m_data.threadMessages, ts);
        if (at >= 0) {
            m_data.threadMessages.replace(at,
                                          m_data.threadMessages.at(at).copyWith({.reactions = reactions}));
            changes |= StoreChange::secondaryView;
        }
    }
    outcome.changes = changes;
}

// A member has at most one entry per channel. A repeated signal moves its end to now plus the
// lifetime, and a signal from another thread moves the entry there instead of adding a second.
void Folder::setTyping(const QString& channel, const QString& userId, const QString& threadTs)
{
    const QDateTime until = m_now.addMSecs(kTypingEntryLifetimeMs);
    auto& entries = m_data.typing[channel];
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const TypingEntry& e) { return e.userId == userId; });
    if (it == entries.end()) {
        entries.append({userId, until, threadTs});
    } else {
        it->until = until; // keeps the place it was first recorded in
        it->threadTs = threadTs;
    }
    outcome.changes = StoreChange::typing;
}

// Names absent from the event keep their known values, and email and status are taken from the
// roster. The event's texts are all read first, so an error cannot leave a half-changed member.
void Folder::applyUserChanged(const QJsonObject& user)
{
    const QString id = optText(user, "id");
    const auto displayName = maybeText(user, "display_name");
    const auto realName = maybeText(user, "real_name");
    const User* known = m_data.users.find(id);
    if (!known) {
        lookUp(id);
    } else {
        // known points into the roster, so the new User is built completely before replace changes
        // what it points at.
        m_data.users.replace(User::fromJson(QJsonObject{
            {QStringLiteral("id"), known->id()},
            {QStringLiteral("email"), known->email()},
            {QStringLiteral("display_name"), displayName.value_or(known->displayName())},
            {QStringLiteral("real_name"), realName.value_or(known->realName())},
            {QStringLiteral("status_emoji"), known->statusEmoji()},
            {QStringLiteral("status_text"), known->statusText()},
        }));
    }
    outcome.changes = StoreChange::members;
}

} // namespace

FoldOutcome foldEvent(WorkspaceData& data, const QJsonObject& event, const QString& myId,
                      const QDateTime& now)
{
    // A new Folder for each event starts with an empty outcome. After an error that outcome is
    // discarded along with any follow-ups in it.
    Folder folder(data, myId, now);
    try {
        folder.fold(event);
    } catch (const DecodeError&) {
        // Dropped whole: every branch decodes before it writes, so the data is as it was.
        return {};
    }
    return folder.outcome;
}

} // namespace ostrel
