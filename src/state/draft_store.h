#pragma once
// What every composer writes and has not yet seen land: the conversations' drafts (kept on the
// server), the thread boxes' text (kept here, never on the server), the messages sent and not yet
// answered, and edits refused after their composer moved on. One per signed-in store, so nothing
// carries over to another member.
//
// The rules it keeps for the composers:
//   - a conversation's draft is written only for the member's edit (after a pause) or a flush on
//     leaving, and never while its server copy is still being read and the member has not typed
//     (so an empty box never lands over a draft the member has not seen);
//   - an empty draft waits while a send to that conversation is in flight, and lands once the
//     server has stored the message;
//   - restoring, clearing and putting refused text back are not edits: they save nothing.
//
//     DraftStore& drafts = state->drafts();
//     const QString saved = co_await drafts.restore(id);   // the server's copy
//     drafts.edited(id, text);                             // each change the member makes
//     drafts.flush(id, text);                              // leaving the conversation
//     const QString clientMsgId = drafts.enqueue(id, {}, wire, typed);   // Enter
//     drafts.settle(clientMsgId, stored);                  // the server's answer

#include "message.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class QTimer;

namespace ostrel {

class DraftStore : public QObject
{
    Q_OBJECT
public:
    using Reader = std::function<QCoro::Task<QString>(QString conversationId)>;
    using Writer = std::function<QCoro::Task<>(QString conversationId, QString text)>;
    using IdMaker = std::function<QString()>;

    static constexpr int kSaveDelayMs = 700;

    DraftStore(Reader read, Writer write, IdMaker newId, QObject* parent = nullptr);
    ~DraftStore() override;

    // How long after the member's last change a draft is written.
    void setSaveDelay(int ms) { m_saveDelayMs = ms; }

    // ---- Conversation drafts ----

    // The server's copy of the draft ("" when there is none or it could not be read). Until it has
    // arrived, a flush of that conversation writes nothing unless the member has typed there.
    QCoro::Task<QString> restore(QString conversationId);
    // The member changed the text: it is written after the pause, unless changed again meanwhile.
    void edited(const QString& conversationId, const QString& text);
    // The composer leaves the conversation: the text is written now (see the rules above).
    void flush(const QString& conversationId, const QString& text);
    // Forgets a pending write (an edit of a message began; the field no longer holds the draft).
    void cancelPending(const QString& conversationId);
    [[nodiscard]] bool isSavePending(const QString& conversationId) const;

    // ---- Thread boxes: their text per (conversation, thread), in memory only ----

    [[nodiscard]] QString threadText(const QString& conversationId, const QString& threadTs) const;
    void keepThreadText(const QString& conversationId, const QString& threadTs, const QString& text);

    // ---- Outbox ----

    struct Outgoing
    {
        QString clientMsgId;
        QString conversationId;
        QString threadTs;
        QString wire;  // as posted
        QString typed; // as the member wrote it, for putting back
    };
    // A message leaves its composer: it gets its client message id now and stays here until the
    // server answers. A conversation send owes that conversation an empty draft; a thread send
    // empties its box.
    QString enqueue(const QString& conversationId, const QString& threadTs, const QString& wire,
                    const QString& typed);
    // The server's answer: the entry leaves the outbox and is given back (nothing for an unknown id).
    // Once a conversation has nothing in flight, a stored message lets its owed empty draft land.
    std::optional<Outgoing> settle(const QString& clientMsgId, bool stored);
    [[nodiscard]] bool isSending(const QString& conversationId) const;
    [[nodiscard]] const QList<Outgoing>& outbox() const { return m_outbox; }
    // A refused message whose composer has moved on: its text goes in front of the thread box's
    // text, or of the conversation's saved draft.
    void putBack(const Outgoing& refused);

    // ---- Edits the server refused after their composer moved on ----

    struct RefusedEdit
    {
        Message message;
        QString typed;
    };
    void keepRefusedEdit(const QString& conversationId, const QString& threadTs, RefusedEdit edit);
    [[nodiscard]] std::optional<RefusedEdit> takeRefusedEdit(const QString& conversationId,
                                                             const QString& threadTs);

private:
    void write(const QString& conversationId, const QString& text);
    QCoro::Task<> putBackInDraft(QString conversationId, QString typed);

    Reader m_read;
    Writer m_write;
    IdMaker m_newId;
    int m_saveDelayMs = kSaveDelayMs;
    // Reads of the server's copy still on their way, per conversation, with no edit since.
    QHash<QString, int> m_reading;
    QHash<QString, QTimer*> m_pendingSaves;
    QHash<QString, QString> m_pendingText;
    QSet<QString> m_emptyDraftOwed;
    QList<Outgoing> m_outbox;
    QHash<QString, QString> m_threadText;
    QHash<QString, RefusedEdit> m_refusedEdits;
};

} // namespace ostrel
