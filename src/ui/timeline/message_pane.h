#pragma once
// The message pane: the selected conversation's message list (a fresh one per conversation) and the
// typing line under it, or "No messages yet" for a conversation without messages.

#include <QPointer>
#include <QWidget>

namespace ostrel {

class AppState;
class ChangeSet;
class Composer;
class MessageList;
class TypingLine;

class MessagePane : public QWidget
{
    Q_OBJECT
public:
    explicit MessagePane(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] MessageList* list() const { return m_list; }
    [[nodiscard]] TypingLine* typingLine() const { return m_typing; }
    [[nodiscard]] Composer* composer() const { return m_composer; }

private:
    void sync(const ChangeSet& what);
    // Hands the list the store's current messages, divider and open plan.
    void configure();

    QPointer<AppState> m_state;
    MessageList* m_list = nullptr;
    QWidget* m_empty;
    TypingLine* m_typing;
    Composer* m_composer = nullptr;
    QString m_conversationId;
    bool m_configQueued = false;
    // The store's open-at request last handed to the list.
    quint64 m_openAtSerial = 0;
};

} // namespace ostrel
