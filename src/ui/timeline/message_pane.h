#pragma once
// The message pane: the selected conversation's message list (a fresh one per conversation) and the
// typing line under it. While nothing is loaded yet a spinner (once the load has taken a moment),
// "Couldn't load messages. Retry" when the load failed, and "No messages yet" only for a
// conversation the server says is empty.

#include <QPointer>
#include <QWidget>

class QTimer;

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
    // Shows the list, the spinner, the failure line or the empty state as the history load stands.
    void showLoadState(bool empty);

    QPointer<AppState> m_state;
    MessageList* m_list = nullptr;
    QWidget* m_empty;
    QWidget* m_loading;
    QWidget* m_failure;
    // The spinner waits a moment, so a quick load never flashes it.
    QTimer* m_spinnerDelay;
    bool m_spinnerDue = false;
    TypingLine* m_typing;
    Composer* m_composer = nullptr;
    QString m_conversationId;
    bool m_configQueued = false;
    // The store's open-at request last handed to the list.
    quint64 m_openAtSerial = 0;
};

} // namespace ostrel
