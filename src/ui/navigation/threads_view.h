#pragma once
// The threads the member follows, newest and unread first. While the server's thread rows have not
// arrived (or could not be loaded) it lists the followed threads found in the loaded messages. Up
// and Down move the keyboard focus over the server's rows; Right, T or End open the focused thread
// beside its conversation, leaving the member in the reply box; Escape goes back to the
// conversation.

#include "navigation/row_painting.h"
#include "thread_activity.h"
#include "thread_row.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace ostrel {

class AppState;
class ChangeSet;
class PaneText;
class RowListView;

class ThreadsView : public QWidget
{
    Q_OBJECT
public:
    // `onClose` takes the member back to the conversation view.
    ThreadsView(AppState* state, std::function<void()> onClose, QWidget* parent = nullptr);

    [[nodiscard]] RowListView* list() const { return m_list; }
    // Whether the server's rows are shown (else the followed threads found locally).
    [[nodiscard]] bool isServerMode() const { return m_serverMode; }
    // The keys of the rows shown, in order.
    [[nodiscard]] QStringList rowKeys() const;
    // The header's count line ("3 unread", "5 following"), empty when it shows none.
    [[nodiscard]] QString countText() const;
    // The local rows shown (empty in server mode).
    [[nodiscard]] const QList<FollowedThread>& followedThreads() const { return m_local; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The focused row's mark shows only while the view holds the keyboard.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void sync(const ChangeSet& what);
    void rebuild();
    void openFocused();
    void openRow(const QString& conversationId, const QString& rootTs);
    [[nodiscard]] QString initialsOf(const QString& userId) const;
    [[nodiscard]] int serverRowHeight(const ThreadRow& row, int width) const;
    [[nodiscard]] int localRowHeight(const FollowedThread& row, int width) const;
    [[nodiscard]] int estimatedRowHeight(const QString& text, int width, bool local) const;
    // What a server row shows of its root: its text, or a note that it is gone.
    [[nodiscard]] static QString serverText(const ThreadRow& row);
    [[nodiscard]] static int excerptWidth(int rowWidth);
    [[nodiscard]] int excerptHeight(const QString& key, const QString& text, int rowWidth) const;
    void paintServerRow(QPainter& p, const ThreadRow& row, const QRect& rect, bool hovered,
                        bool focused) const;
    void paintLocalRow(QPainter& p, const FollowedThread& row, const QRect& rect, bool hovered) const;

    QPointer<AppState> m_state;
    std::function<void()> m_onClose;
    PaneText* m_count;
    QWidget* m_empty;
    PaneText* m_emptyHint;
    QWidget* m_emptyIcon;
    RowListView* m_list;
    bool m_serverMode = false;
    QList<ThreadRow> m_server;
    QList<FollowedThread> m_local;
    int m_focus = -1;
    bool m_focusedOnce = false;
    mutable RowExcerpts m_excerpts; // laid out as the list measures and paints
};

} // namespace ostrel
