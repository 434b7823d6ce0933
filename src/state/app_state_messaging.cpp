// AppState's messaging actions: sending, editing, deleting, reacting, saving, pinning, marking
// unread, drafts, the typing signal and uploads. None of them changes the message lists: the server
// answers each change with a socket event, which the event path folds in.

#include "app_state.h"
#include "state_logging.h"
#include "timeline_rules.h"

#include "detached.h"
#include "kavro_api.h"
#include "mention_wire.h"
#include "typing_signal.h"
#include "uuid4.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>

namespace ostrel {

// Blank text or no selection gives nullopt without a request. The trim is only a test: the text
// goes out with its spaces. Each call draws a new client id, so sending the same text twice makes
// two distinct posts.
QCoro::Task<std::optional<Message>> AppState::send(QString text, QString threadTs)
{
    if (!m_data.selectedId || text.trimmed().isEmpty())
        co_return std::nullopt;
    const QString conversation = *m_data.selectedId;
    co_return co_await m_api->postMessage(conversation, text, _uuid4(), threadTs);
}

QString AppState::toWire(const QString& text) const
{
    // Mentions are converted first, so linksToWire works on text that already holds their wire
    // form.
    return linksToWire(mentionsToWire(text, m_data.users.inOrder()));
}

QCoro::Task<Message> AppState::editMessage(Message message, QString text)
{
    co_return co_await m_api->editMessage(_conversationOf(message), message.ts(), text);
}

QCoro::Task<> AppState::deleteMessage(Message message)
{
    co_await m_api->deleteMessage(_conversationOf(message), message.ts());
}

QCoro::Task<> AppState::toggleReaction(Message message, QString name)
{
    const QString conversation = _conversationOf(message);
    const auto& reactions = message.reactions();
    // The name is settled against the reactions already on the message before the comparison, and
    // the same result goes into the add or remove request.
    name = reactionNameFor(name, reactions);
    // Whether to add or remove is judged from the message passed in, not from the stored list, so
    // a stale copy decides by its old reactions.
    const bool mine = std::any_of(reactions.cbegin(), reactions.cend(),
                                  [&](const Reaction& r) { return r.name() == name && r.reacted(); });
    if (mine) {
        co_await m_api->removeReaction(conversation, message.ts(), name);
        co_return;
    }
    QPointer<AppState> self(this);
    co_await m_api->addReaction(conversation, message.ts(), name);
    // Reached only when the reaction was added, since a failed request throws past it. It runs
    // detached, so the caller does not wait for it.
    if (self)
        startDetached(this, m_api->bumpEmoji(name));
}

QCoro::Task<> AppState::saveMessage(Message message)
{
    co_await m_api->save(_conversationOf(message), message.ts());
}

QCoro::Task<> AppState::pinMessage(Message message)
{
    co_await m_api->pin(_conversationOf(message), message.ts());
}

QString AppState::permalink(const Message& message) const
{
    QString ts = message.ts();
    ts.remove(QLatin1Char('.'));
    return QStringLiteral("ostrel://archives/%1/p%2").arg(_conversationOf(message), ts);
}

QCoro::Task<> AppState::markUnreadFrom(Message message)
{
    QPointer<AppState> self(this);
    const QString conversationId = _conversationOf(message);
    // The server is asked first: if this throws, neither the divider nor the hold has been
    // touched.
    co_await m_api->markUnread(conversationId, message.ts());
    if (!self)
        co_return;
    // The member stays where they are. The open conversation is not marked read again while they
    // stay (messages arriving in it leave it unread), and its divider moves to the message.
    if (m_data.selectedId == conversationId) {
        // While this id is held, _onEvent skips the read marks the fold asks for in this
        // conversation; select() clears it.
        m_heldUnreadId = conversationId;
        // The reference keeps the list returned by value() alive, so the iterators below stay
        // valid and belong to the same list.
        const QList<Message>& loaded = m_data.messages.value(conversationId);
        const auto at = std::find_if(loaded.cbegin(), loaded.cend(),
                                     [&](const Message& m) { return m.ts() == message.ts(); });
        // The last read message is the one just before the marked one: with times 10, 20 and 30
        // loaded, marking 20 gives "10". The first message has no predecessor, and one that is not
        // loaded has no known one, so both give "0".
        m_lastReadAtSelect =
            at == loaded.cbegin() || at == loaded.cend() ? QStringLiteral("0") : std::prev(at)->ts();
        // The plan was fetched before this mark, so it is dropped in favour of the time set above.
        m_openPlan.reset();
        _notify(ChangeSet(StoreChange::selection) | ChangeSet::messagesOf(conversationId));
    }
    // The mark is done; a reload that fails only leaves the sidebar's counts as they were.
    try {
        co_await refreshConversations();
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "reload failed; carrying on without it:" << failureCode(std::current_exception());
    }
}

QCoro::Task<QList<MessageEdit>> AppState::editHistory(QString conversationId, QString ts)
{
    co_return co_await m_api->editHistory(conversationId, ts);
}

// A failed load looks like an empty draft to the caller, but m_drafted keeps its earlier state
// because _noteDraft is not reached.
QCoro::Task<QString> AppState::loadDraft(QString conversationId)
{
    try {
        QString text = co_await m_api->draft(conversationId);
        _noteDraft(conversationId, text);
        co_return text;
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        co_return QString();
    }
}

QCoro::Task<> AppState::saveDraft(QString conversationId, QString text)
{
    try {
        co_await m_api->saveDraft(conversationId, text);
        _noteDraft(conversationId, text);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
        // A draft that did not reach the server is simply not kept.
    }
}

// Notifies only when a conversation gains or loses its draft: going from "a" to "ab" changes
// nothing here, and text of spaces alone counts as no draft.
void AppState::_noteDraft(const QString& conversationId, const QString& text)
{
    const bool drafted = !text.trimmed().isEmpty();
    if (drafted == m_drafted.contains(conversationId))
        return;
    if (drafted)
        m_drafted.insert(conversationId);
    else
        m_drafted.remove(conversationId);
    _notify(StoreChange::conversations);
}

// Returns true only when a signal really went out.
bool AppState::notifyTyping(const QString& threadTs)
{
    if (!m_data.selectedId || !isSocketOpen())
        return false;
    const QDateTime now = _now();
    if (!typingSignalDue(m_lastTypingSent, now))
        return false;
    if (!m_realtime.sendTyping(*m_data.selectedId, threadTs))
        return false;
    // Noted only after a successful send, so a refused one does not delay the next attempt. A
    // single time is kept, not one per conversation or thread.
    m_lastTypingSent = now;
    return true;
}

QCoro::Task<> AppState::uploadFile(QString conversationId, QString localPath, QString threadTs)
{
    if (conversationId.isEmpty())
        co_return;
    QPointer<AppState> self(this);
    const QString name = QFileInfo(localPath).fileName();
    co_await m_api->uploadFile(conversationId, name, localPath, threadTs);
    if (!self)
        co_return;
    // Run after the upload has finished, so the file data is fetched again with the new file on
    // the server. A failed upload throws before this.
    co_await _hydrateFiles(conversationId);
    if (!self)
        co_return;
    _notify(ChangeSet(StoreChange::sideData));
}

// A message without a channel is taken to belong to the selected conversation, and the result is
// empty when none is selected. The answer can change with the selection, so callers that need it
// after a co_await work it out beforehand and keep it.
QString AppState::_conversationOf(const Message& message) const
{
    if (!message.channel().isEmpty())
        return message.channel();
    return m_data.selectedId.value_or(QString());
}

QString AppState::_uuid4()
{
    return uuid4(m_random);
}

} // namespace ostrel
