#pragma once
// What the composers of one signed-in store remember between them while the app runs: the thread
// composers' unsent text per (conversation, thread), which never goes to the server, and the
// conversation sends still in flight, so an empty draft is never stored over a message that has not
// reached the server yet. It lives as long as the store, so nothing carries over to another member.

#include "message.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace ostrel {

class AppState;

class ComposerMemory : public QObject
{
    Q_OBJECT
public:
    // The memory of `state`'s composers, made on first use and owned by the store.
    [[nodiscard]] static ComposerMemory& of(AppState* state);

    [[nodiscard]] QString threadText(const QString& conversationId, const QString& threadTs) const;
    void setThreadText(const QString& conversationId, const QString& threadTs, const QString& text);

    void sendStarted(const QString& conversationId) { ++m_inFlight[conversationId]; }
    void sendEnded(const QString& conversationId);
    [[nodiscard]] bool isSending(const QString& conversationId) const
    {
        return m_inFlight.value(conversationId) > 0;
    }
    // An empty draft that was held back while a send was in flight.
    void oweEmptyDraft(const QString& conversationId) { m_emptyDraftOwed.insert(conversationId); }
    bool takeOwedEmptyDraft(const QString& conversationId) { return m_emptyDraftOwed.remove(conversationId); }

    // An edit the server refused after its composer had moved on: the composer that next shows that
    // conversation (and thread) takes it back into editing.
    struct RefusedEdit
    {
        Message message;
        QString typed;
    };
    void keepRefusedEdit(const QString& conversationId, const QString& threadTs, RefusedEdit edit);
    [[nodiscard]] std::optional<RefusedEdit> takeRefusedEdit(const QString& conversationId,
                                                             const QString& threadTs);

private:
    explicit ComposerMemory(QObject* parent);

    QHash<QString, QString> m_threadText;
    QHash<QString, int> m_inFlight;
    QSet<QString> m_emptyDraftOwed;
    QHash<QString, RefusedEdit> m_refusedEdits;
};

} // namespace ostrel
