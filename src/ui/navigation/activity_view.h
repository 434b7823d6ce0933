#pragma once
// What other members did that concerns the member, newest first: mentions of them, reactions to
// their messages and replies in threads they follow, computed from what the store holds. Filter
// chips narrow the list; Up and Down move the focus mark, Right or Enter open the focused item (its
// conversation, and its thread beside it when it lives in one); Escape goes back to the
// conversation. "Mark all read" clears everything quietly.

#include "navigation/row_painting.h"
#include "thread_activity.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace ostrel {

class AppState;
class ChangeSet;
class PaneText;
class RowListView;

class ActivityView : public QWidget
{
    Q_OBJECT
public:
    // `onClose` takes the member back to the conversation view.
    ActivityView(AppState* state, std::function<void()> onClose, QWidget* parent = nullptr);

    [[nodiscard]] RowListView* list() const { return m_list; }
    [[nodiscard]] ActivityFilter filter() const { return m_filter; }
    void setFilter(ActivityFilter filter);
    [[nodiscard]] int focusIndex() const { return m_focusIndex; }
    // The items of the last rebuild, in order.
    [[nodiscard]] const QList<ActivityItem>& shown() const { return m_shown; }
    // The first line of an item as painted: the actor's name and what they did.
    [[nodiscard]] QString actionLine(const ActivityItem& item) const;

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
    void moveFocus(int delta);
    void openFocused();
    void open(const ActivityItem& item);
    [[nodiscard]] int rowHeight(const ActivityItem& item, int width) const;
    [[nodiscard]] int estimatedRowHeight(const ActivityItem& item, int width) const;
    void paintRow(QPainter& p, const ActivityItem& item, const QRect& rect, bool hovered, bool focused) const;

    QPointer<AppState> m_state;
    std::function<void()> m_onClose;
    QList<QAbstractButton*> m_chips;
    QWidget* m_empty;
    PaneText* m_emptyHint;
    RowListView* m_list;
    ActivityFilter m_filter = ActivityFilter::all;
    int m_focusIndex = 0;
    QList<ActivityItem> m_shown;
    mutable RowExcerpts m_excerpts; // laid out as the list measures and paints
};

} // namespace ostrel
