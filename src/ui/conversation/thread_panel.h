#pragma once
// The open thread beside the conversation: a header with the thread's channel, its resolved state,
// the resolve toggle and the close control; the parent message and its replies in the message list's
// thread mode (a fresh list per thread, keyed "threadlist-{ts}"); who is typing in this thread; and
// the reply composer, which sends into this thread only. A thread whose replies could not be loaded
// shows a failure line with a retry instead of passing for an empty thread. Escape closes it.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace ostrel {

class AppState;
class ChangeSet;
class Composer;
class MessageList;
class PaneButton;
class PaneText;
class TypingLine;

class ThreadPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ThreadPanel(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] MessageList* list() const { return m_list; }
    [[nodiscard]] Composer* composer() const { return m_composer; }
    [[nodiscard]] TypingLine* typingLine() const { return m_typing; }
    // The thread shown: its conversation and root ts.
    [[nodiscard]] const QString& conversationId() const { return m_conversationId; }
    [[nodiscard]] const QString& threadTs() const { return m_threadTs; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync(const ChangeSet& what);
    // A new thread: a fresh list, the composer moved to it, the keyboard in the reply box.
    void showThread(const QString& conversationId, const QString& threadTs);
    void syncHeader();
    void configure();
    void retry();

    QPointer<AppState> m_state;
    QString m_conversationId;
    QString m_threadTs;
    PaneText* m_channel;
    QWidget* m_badge;
    PaneButton* m_toggle;
    QWidget* m_failure;
    MessageList* m_list = nullptr;
    TypingLine* m_typing;
    Composer* m_composer = nullptr;
    bool m_configQueued = false;
};

} // namespace ostrel
