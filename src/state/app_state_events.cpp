// AppState's live event ingestion: every server event from the socket folded into the store, in
// arrival order, plus the reloads that correct the local estimates.

#include "app_state.h"

#include "detached.h"
#include "json_read.h"
#include "kavro_api.h"
#include "typing_signal.h"

#include <QPointer>

#include <algorithm>

namespace ostrel {

namespace {

bool tsBefore(const Message& message, const QString& ts)
{
    return message.ts() < ts;
}

// Where a message with `ts` belongs in a list kept in `ts` order.
QList<Message>::const_iterator insertionPoint(const QList<Message>& list, const QString& ts)
{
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

Conversation readUpTo(const Conversation& conversation, const QString& ts)
{
    return conversation.copyWith({.badgeCount = 0, .lastRead = ts, .unreadDisplay = 0});
}

} // namespace

void AppState::_onEvent(const QJsonObject& event)
{
    const QJsonValue typeValue = event.value(QLatin1String("type"));
    if (!typeValue.isString())
        return;
    const QString type = typeValue.toString();
    // Each branch reads everything it needs before it changes anything, so a malformed event
    // (a DecodeError) leaves the store exactly as it was.
    try {
        if (type == QLatin1String("message")) {
            _ingest(requireRecord<Message>(event, "message"));
        } else if (type == QLatin1String("message_changed")) {
            _replace(requireRecord<Message>(event, "message"));
        } else if (type == QLatin1String("message_deleted")) {
            const QString channel = requireText(event, "channel");
            _removeMessage(channel, requireText(event, "ts"));
        } else if (type == QLatin1String("reaction_added") || type == QLatin1String("reaction_removed")) {
            const QString channel = requireText(event, "channel");
            const QString ts = requireText(event, "ts");
            _applyReactions(channel, ts, optRecordList<Reaction>(event, "reactions"));
        } else if (type == QLatin1String("user_typing")) {
            const QString channel = requireText(event, "channel");
            _setTyping(channel, requireText(event, "user"));
        } else if (type == QLatin1String("presence_change")) {
            const QString user = requireText(event, "user");
            m_presence.insert(user, requireText(event, "presence"));
            _notify();
        } else if (type == QLatin1String("huddle")) {
            const QString channel = requireText(event, "channel");
            const QJsonValue huddle = event.value(QLatin1String("huddle"));
            if (huddle.isUndefined() || huddle.isNull())
                m_huddles.remove(channel);
            else
                m_huddles.insert(channel, Huddle::fromJson(objectValue(huddle, "huddle")));
            _notify();
        } else if (type == QLatin1String("conversation_marked")) {
            const QString channel = requireText(event, "channel");
            const QString ts = requireText(event, "ts");
            _patchConv(channel, [&](const Conversation& c) { return readUpTo(c, ts); });
        } else if (type == QLatin1String("membership_changed") || type == QLatin1String("channel_created") ||
                   type == QLatin1String("conversation_updated")) {
            _reloadConversationsSoon();
        } else if (type == QLatin1String("conversation_deleted")) {
            const QString channel = optText(event, "channel");
            m_messages.remove(channel);
            m_seenReplies.remove(channel);
            _notify();
            startDetached(this, _afterConversationDeleted(channel));
        } else if (type == QLatin1String("user_changed")) {
            const QJsonValue user = event.value(QLatin1String("user"));
            if (user.isUndefined() || user.isNull())
                return;
            _applyUserChanged(objectValue(user, "user"));
        }
    } catch (const DecodeError&) {
        // Dropped whole; the connection and the store go on as before.
    }
}

void AppState::_ingest(const Message& message)
{
    const QString& channel = message.channel();
    const QString& ts = message.ts();
    const bool isReply = !message.threadTs().isEmpty();
    const bool counted = !isReply || message.isThreadBroadcast();

    refreshRosterIfUnknown(message.user());

    bool inserted = false;
    if (counted) {
        auto& list = m_messages[channel];
        const auto at = insertionPoint(list, ts);
        if (at != list.cend() && at->ts() == ts)
            return; // a repeated delivery
        list.insert(at - list.cbegin(), message);
        inserted = true;
    }

    if (isReply) {
        auto& seen = m_seenReplies[channel];
        const bool inOpenThread = m_selectedId == channel && findTs(m_threadMessages, ts) >= 0;
        const bool repeat = seen.contains(ts) || inOpenThread;
        seen.insert(ts);
        if (repeat && !inserted)
            return; // the same reply again: it has been counted already
        if (!repeat) {
            const auto loaded = m_messages.find(channel);
            if (loaded != m_messages.end()) {
                const qsizetype parentAt = indexOfTs(*loaded, message.threadTs());
                if (parentAt >= 0) {
                    const Message& parent = loaded->at(parentAt);
                    QStringList users = parent.replyUsers();
                    if (!users.contains(message.user()))
                        users.append(message.user());
                    loaded->replace(parentAt, parent.copyWith({.replyCount = parent.replyCount() + 1,
                                                               .replyUsers = users}));
                }
            }
            if (m_selectedId == channel && m_threadTs == message.threadTs())
                m_threadMessages.append(message);
        }
    }

    if (!_isMe(message.user())) {
        if (m_selectedId == channel) {
            // The open conversation is read as its messages arrive.
            _markReadSoon(channel, ts);
        } else {
            _changeConv(channel, [&](const Conversation& c) {
                return c.copyWith({.latestTs = ts, .unreadDisplay = c.unreadDisplay() + (counted ? 1 : 0)});
            });
            // The server's counts, badges included, replace the estimate when the reload lands.
            _reloadConversationsSoon();
        }
    }

    // Someone who sent a message has stopped typing.
    const auto typing = m_typing.find(channel);
    if (typing != m_typing.end()) {
        typing->removeIf([&](const TypingEntry& e) { return e.userId == message.user(); });
        if (typing->isEmpty())
            m_typing.erase(typing);
    }

    _notify();
}

void AppState::_replace(const Message& message)
{
    const auto loaded = m_messages.find(message.channel());
    if (loaded != m_messages.end()) {
        const qsizetype at = indexOfTs(*loaded, message.ts());
        if (at >= 0)
            loaded->replace(at, message);
    }
    if (m_selectedId == message.channel()) {
        const qsizetype at = findTs(m_threadMessages, message.ts());
        if (at >= 0)
            m_threadMessages.replace(at, message);
    }
    _notify();
}

void AppState::_removeMessage(const QString& channel, const QString& ts)
{
    const auto loaded = m_messages.find(channel);
    if (loaded != m_messages.end())
        loaded->removeIf([&](const Message& m) { return m.ts() == ts; });
    if (m_selectedId == channel)
        m_threadMessages.removeIf([&](const Message& m) { return m.ts() == ts; });
    _notify();
}

void AppState::_applyReactions(const QString& channel, const QString& ts, const QList<Reaction>& reactions)
{
    const auto loaded = m_messages.find(channel);
    if (loaded != m_messages.end()) {
        const qsizetype at = indexOfTs(*loaded, ts);
        if (at >= 0)
            loaded->replace(at, loaded->at(at).copyWith({.reactions = reactions}));
    }
    if (m_selectedId == channel) {
        const qsizetype at = findTs(m_threadMessages, ts);
        if (at >= 0)
            m_threadMessages.replace(at, m_threadMessages.at(at).copyWith({.reactions = reactions}));
    }
    _notify();
}

void AppState::_setTyping(const QString& channel, const QString& userId)
{
    const QDateTime until = _now().addMSecs(kTypingEntryLifetimeMs);
    auto& entries = m_typing[channel];
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const TypingEntry& e) { return e.userId == userId; });
    if (it == entries.end())
        entries.append({userId, until});
    else
        it->until = until; // keeps the place it was first recorded in
    _notify();
}

void AppState::_applyUserChanged(const QJsonObject& user)
{
    const QString id = optText(user, "id");
    const auto displayName = maybeText(user, "display_name");
    const auto realName = maybeText(user, "real_name");
    const User* known = m_users.find(id);
    if (!known) {
        refreshRosterIfUnknown(id);
    } else {
        m_users.replace(User::fromJson(QJsonObject{
            {QStringLiteral("id"), known->id()},
            {QStringLiteral("email"), known->email()},
            {QStringLiteral("display_name"), displayName.value_or(known->displayName())},
            {QStringLiteral("real_name"), realName.value_or(known->realName())},
            {QStringLiteral("status_emoji"), known->statusEmoji()},
            {QStringLiteral("status_text"), known->statusText()},
        }));
    }
    _notify();
}

QCoro::Task<> AppState::_afterConversationDeleted(QString id)
{
    QPointer<AppState> self(this);
    co_await refreshConversations();
    if (!self || m_selectedId != id)
        co_return;
    if (!m_conversations.isEmpty()) {
        co_await select(m_conversations.first().id());
        co_return;
    }
    m_selectedId.reset();
    m_lastReadAtSelect.clear();
    m_threadTs.reset();
    m_threadMessages.clear();
    m_openPlan.reset();
    _notify();
}

void AppState::refreshRosterIfUnknown(const QString& userId)
{
    if (userId.isEmpty() || User::isBot(userId) || m_users.contains(userId) || m_rosterRefreshing)
        return;
    m_rosterRefreshing = true;
    startDetached(this, _reloadRoster());
}

QCoro::Task<> AppState::_reloadRoster()
{
    QPointer<AppState> self(this);
    std::optional<QList<User>> roster;
    try {
        roster = co_await m_api->roster();
    } catch (...) {
    }
    if (!self)
        co_return;
    m_rosterRefreshing = false;
    if (!roster)
        co_return;
    m_users = Roster(*roster);
    _notify();
}

void AppState::_reloadConversationsSoon()
{
    if (m_conversationsReloading) {
        m_conversationsReloadAgain = true;
        return;
    }
    m_conversationsReloading = true;
    startDetached(this, _reloadConversationsLoop());
}

QCoro::Task<> AppState::_reloadConversationsLoop()
{
    QPointer<AppState> self(this);
    do {
        m_conversationsReloadAgain = false;
        try {
            co_await refreshConversations();
        } catch (...) {
            // The local estimate stays until the next reload.
        }
        if (!self)
            co_return;
    } while (m_conversationsReloadAgain);
    m_conversationsReloading = false;
}

void AppState::_markReadSoon(const QString& id, const QString& ts)
{
    const auto waiting = m_readMarksWaiting.find(id);
    if (waiting != m_readMarksWaiting.end()) {
        if (ts > *waiting)
            *waiting = ts;
        return;
    }
    m_readMarksWaiting.insert(id, QString());
    startDetached(this, _markReadLoop(id, ts));
}

QCoro::Task<> AppState::_markReadLoop(QString id, QString ts)
{
    QPointer<AppState> self(this);
    for (;;) {
        co_await _markRead(id, ts);
        if (!self)
            co_return;
        const QString next = m_readMarksWaiting.value(id);
        if (next <= ts) {
            m_readMarksWaiting.remove(id);
            co_return;
        }
        m_readMarksWaiting.insert(id, QString());
        ts = next;
    }
}

QStringList AppState::typingIn(const QString& conversationId) const
{
    QStringList names;
    const auto entries = m_typing.constFind(conversationId);
    if (entries == m_typing.constEnd())
        return names;
    const QDateTime now = _now();
    for (const auto& entry : *entries) {
        if (entry.until > now && !_isMe(entry.userId))
            names.append(displayName(entry.userId));
    }
    return names;
}

bool AppState::_isMe(const QString& userId) const
{
    return !userId.isEmpty() && userId == m_api->userId();
}

QDateTime AppState::_now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

} // namespace ostrel
