/*
 * Per-conversation state decides whether text reaches the injected writer. Edits arm a timer,
 * flushes write straight away, and both end in write(), which holds an empty text back while
 * isSending() finds a conversation message in the outbox. enqueue() records that an empty draft is
 * owed, and settle() pays or drops that debt once the last such message is answered. Thread text
 * and refused edits stay in memory under a joined key and never reach the writer, while putBack()
 * sends refused text to one side or the other. Coroutines that touch the store after an await
 * check a QPointer first, since it may be destroyed meanwhile.
 */
#include "draft_store.h"

#include "detached.h"

#include <QPointer>
#include <QTimer>

namespace ostrel {
namespace {

QString threadKey(const QString& conversationId, const QString& threadTs)
{
    // The separator keeps pairs apart that would otherwise join alike: "C1" with "23" and "C12"
    // with "3".
    return conversationId + QChar(u'\x1f') + threadTs;
}

// The refused text in front of what was written since, separated by a line break.
QString joinedInFront(const QString& refused, const QString& since)
{
    if (since.isEmpty())
        return refused;
    // Refused "hello" and later "more" give "hello", a line break, then "more".
    return refused + u'\n' + since;
}

} // namespace

DraftStore::DraftStore(Reader read, Writer write, IdMaker newId, QObject* parent)
    : QObject(parent)
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_newId(std::move(newId))
{}

DraftStore::~DraftStore() = default;

QCoro::Task<QString> DraftStore::restore(QString conversationId)
{
    QPointer<DraftStore> self(this);
    // Counted, not flagged, because reads of one conversation can overlap; flush() stays blocked
    // until the count is back to zero or the entry is removed.
    ++m_reading[conversationId];
    QString text = co_await m_read(conversationId);
    if (!self)
        co_return text;
    const auto reading = m_reading.find(conversationId);
    // The entry may already be gone, as edited() and enqueue() remove it while the read is under
    // way.
    if (reading != m_reading.end() && --*reading <= 0)
        m_reading.erase(reading);
    co_return text;
}

void DraftStore::edited(const QString& conversationId, const QString& text)
{
    if (conversationId.isEmpty())
        return;
    // What the member types now is the draft, whatever the server's copy turns out to be.
    m_reading.remove(conversationId);
    m_emptyDraftOwed.remove(conversationId);
    // A reference into the hash, so the new timer is stored by assigning it. Each conversation
    // keeps one timer, connected once and reused.
    QTimer*& timer = m_pendingSaves[conversationId];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // The text is taken when the timer fires, so only the latest edit is written.
        connect(timer, &QTimer::timeout, this,
                [this, conversationId] { write(conversationId, m_pendingText.take(conversationId)); });
    }
    m_pendingText.insert(conversationId, text);
    // Starting a running timer restarts it, so the pause counts from the last change.
    timer->start(m_saveDelayMs);
}

void DraftStore::flush(const QString& conversationId, const QString& text)
{
    if (conversationId.isEmpty())
        return;
    // Comes before the reading check, so no older pending text can be written after this call,
    // even when the flush itself writes nothing.
    cancelPending(conversationId);
    if (m_reading.contains(conversationId))
        return;
    write(conversationId, text);
}

void DraftStore::cancelPending(const QString& conversationId)
{
    if (QTimer* timer = m_pendingSaves.value(conversationId))
        timer->stop();
    m_pendingText.remove(conversationId);
}

bool DraftStore::isSavePending(const QString& conversationId) const
{
    const QTimer* timer = m_pendingSaves.value(conversationId);
    return timer && timer->isActive();
}

void DraftStore::write(const QString& conversationId, const QString& text)
{
    if (text.isEmpty() && isSending(conversationId)) {
        // Held back until the message is on the server (or put back on a refusal).
        m_emptyDraftOwed.insert(conversationId);
        return;
    }
    // Non-empty text cancels the debt; otherwise settle() would later blank this newer draft.
    m_emptyDraftOwed.remove(conversationId);
    startDetached(this, m_write(conversationId, text));
}

QString DraftStore::threadText(const QString& conversationId, const QString& threadTs) const
{
    return m_threadText.value(threadKey(conversationId, threadTs));
}

void DraftStore::keepThreadText(const QString& conversationId, const QString& threadTs, const QString& text)
{
    if (text.isEmpty())
        m_threadText.remove(threadKey(conversationId, threadTs));
    else
        m_threadText.insert(threadKey(conversationId, threadTs), text);
}

QString DraftStore::enqueue(const QString& conversationId, const QString& threadTs, const QString& wire,
                            const QString& typed)
{
    Outgoing outgoing{m_newId(), conversationId, threadTs, wire, typed};
    if (threadTs.isEmpty()) {
        // Without this the timer could still save the text just sent as a draft.
        cancelPending(conversationId);
        m_reading.remove(conversationId);
        m_emptyDraftOwed.insert(conversationId);
    } else {
        keepThreadText(conversationId, threadTs, QString());
    }
    m_outbox.append(outgoing);
    return outgoing.clientMsgId;
}

std::optional<DraftStore::Outgoing> DraftStore::settle(const QString& clientMsgId, bool stored)
{
    const auto found = std::find_if(m_outbox.begin(), m_outbox.end(),
                                    [&](const Outgoing& o) { return o.clientMsgId == clientMsgId; });
    if (found == m_outbox.end())
        return std::nullopt;
    Outgoing outgoing = *found;
    // Erased before isSending() is asked, so the answered message no longer counts itself;
    // otherwise the empty write below would be held back again.
    m_outbox.erase(found);
    if (!outgoing.threadTs.isEmpty() || isSending(outgoing.conversationId))
        return outgoing;
    // Only now may the conversation's draft become empty: the message is on the server. A refused
    // one keeps the draft as it is; its text comes back.
    if (m_emptyDraftOwed.remove(outgoing.conversationId) && stored)
        write(outgoing.conversationId, QString());
    return outgoing;
}

bool DraftStore::isSending(const QString& conversationId) const
{
    return std::any_of(m_outbox.begin(), m_outbox.end(), [&](const Outgoing& o) {
        return o.threadTs.isEmpty() && o.conversationId == conversationId;
    });
}

void DraftStore::putBack(const Outgoing& refused)
{
    if (!refused.threadTs.isEmpty()) {
        keepThreadText(refused.conversationId, refused.threadTs,
                       joinedInFront(refused.typed, threadText(refused.conversationId, refused.threadTs)));
        return;
    }
    startDetached(this, putBackInDraft(refused.conversationId, refused.typed));
}

// Parameters are taken by value because the coroutine outlives the caller's references across its
// awaits.
QCoro::Task<> DraftStore::putBackInDraft(QString conversationId, QString typed)
{
    QPointer<DraftStore> self(this);
    const QString earlier = co_await m_read(conversationId);
    if (self)
        co_await m_write(conversationId, joinedInFront(typed, earlier));
}

void DraftStore::keepRefusedEdit(const QString& conversationId, const QString& threadTs, RefusedEdit edit)
{
    // A second refused edit for the same box replaces the first.
    m_refusedEdits.insert(threadKey(conversationId, threadTs), std::move(edit));
}

std::optional<DraftStore::RefusedEdit> DraftStore::takeRefusedEdit(const QString& conversationId,
                                                                   const QString& threadTs)
{
    const auto found = m_refusedEdits.find(threadKey(conversationId, threadTs));
    if (found == m_refusedEdits.end())
        return std::nullopt;
    // Moved out before the erase, which invalidates the iterator; a repeated call finds nothing.
    RefusedEdit edit = std::move(*found);
    m_refusedEdits.erase(found);
    return edit;
}

} // namespace ostrel
