/*
 * Paints a scrolling list of equally high rows on one viewport, with no widget per row. Subclasses
 * supply each row's key, its painting and optionally named parts inside it, while this class does
 * the geometry, scrolling, highlight and mouse handling. All positions come from the row height,
 * the row count and the scroll bar's value, so these must agree: a new count or size goes through
 * updateRange(). A press and a release on the same element end in activated(), carrying the row
 * and that element's key.
 */
#include "navigation/find_row_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace ostrel {

// The row height is used as a divisor and must be above zero. Mouse tracking is needed for
// rowHovered() to fire without a button held, and one scroll step moves one row.
FindRowList::FindRowList(int rowHeight, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_rowHeight(rowHeight)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(m_rowHeight);
}

// A highlight past the new end moves to the last row: with row 7 highlighted, a count of 5 gives 4
// and a count of 0 gives -1, meaning none. The layout is told as well, because sizeHint() depends
// on the count.
void FindRowList::setRowCount(int count)
{
    m_rowCount = std::max(0, count);
    if (m_highlighted >= m_rowCount)
        m_highlighted = m_rowCount - 1;
    updateRange();
    updateGeometry();
    viewport()->update();
}

// Any row outside the list clears the highlight. Only the old and new rows are repainted, and
// rowRect() gives an empty rectangle for -1.
void FindRowList::setHighlighted(int row)
{
    row = row < 0 || row >= m_rowCount ? -1 : row;
    if (row == m_highlighted)
        return;
    const QRect before = rowRect(m_highlighted);
    m_highlighted = row;
    viewport()->update(before);
    viewport()->update(rowRect(m_highlighted));
}

// In viewport coordinates, so a scrolled-off row gets a position outside the view: row 3 at height
// 64 with the bar at 100 has its top at 92.
QRect FindRowList::rowRect(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return {};
    return {0, row * m_rowHeight - verticalScrollBar()->value(), viewport()->width(), m_rowHeight};
}

// The reverse of rowRect(). Negative positions are refused first because integer division rounds
// towards zero and would count a point just above the list as row 0.
int FindRowList::rowAt(const QPoint& point) const
{
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return -1;
    const int row = (point.y() + verticalScrollBar()->value()) / m_rowHeight;
    return row < m_rowCount ? row : -1;
}

QList<std::pair<QString, QRect>> FindRowList::rowParts(int, const QSize&) const
{
    return {};
}

// Asks each row for its key and parts in turn, so the cost grows with the list. Subclasses that
// can find the row from the key more cheaply may override it.
int FindRowList::rowOfKey(const QString& key) const
{
    for (int row = 0; row < m_rowCount; ++row) {
        if (rowKey(row) == key)
            return row;
        const auto parts = rowParts(row, {viewport()->width(), m_rowHeight});
        if (std::any_of(parts.begin(), parts.end(), [&key](const auto& p) { return p.first == key; }))
            return row;
    }
    return -1;
}

// An unknown key gives row -1 and so an empty rectangle, which ends the search before rowKey() is
// asked for a row that does not exist.
QRect FindRowList::elementRect(const QString& key) const
{
    const int row = rowOfKey(key);
    const QRect rect = rowRect(row);
    if (rect.isNull())
        return {};
    if (rowKey(row) == key)
        return rect;
    for (const auto& [partKey, partRect] : rowParts(row, rect.size())) {
        if (partKey == key)
            return partRect.translated(rect.topLeft());
    }
    return {};
}

// Parts win over the row they lie in, and the first listed wins where two overlap.
QString FindRowList::elementAt(const QPoint& point) const
{
    const int row = rowAt(point);
    if (row < 0)
        return {};
    const QRect rect = rowRect(row);
    for (const auto& [partKey, partRect] : rowParts(row, rect.size())) {
        if (partRect.translated(rect.topLeft()).contains(point))
            return partKey;
    }
    return rowKey(row);
}

// Scrolls no further than needed. With 64 pixel rows and a 180 pixel view at the top, row 5 ends
// at 384, so the bar moves to 204.
void FindRowList::ensureVisible(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int top = row * m_rowHeight;
    const int bottom = top + m_rowHeight;
    const int viewTop = bar->value();
    const int viewHeight = viewport()->height();
    if (top < viewTop)
        bar->setValue(top);
    else if (bottom > viewTop + viewHeight)
        bar->setValue(std::clamp(bottom - viewHeight, 0, bar->maximum()));
}

void FindRowList::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

QSize FindRowList::sizeHint() const
{
    return {QAbstractScrollArea::sizeHint().width(), m_rowCount * m_rowHeight};
}

// Ten 64 pixel rows in a 180 pixel view give a range of 0 to 460. When everything fits the range
// is 0 to 0.
void FindRowList::updateRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, m_rowCount * m_rowHeight - viewport()->height()));
}

void FindRowList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const int offset = verticalScrollBar()->value();
    // Only rows touching the exposed area are painted: for pixels 0 to 179 with the bar at 100,
    // rows 1 to 4. An empty list gives a last row of -1 and skips the loop.
    const int first = std::max(0, (exposed.top() + offset) / m_rowHeight);
    const int last = std::min(m_rowCount - 1, (exposed.bottom() + offset) / m_rowHeight);
    for (int row = first; row <= last; ++row) {
        const QRect rect = rowRect(row);
        // Saving and clipping for each row keeps its pen, font and overflow from reaching the
        // next, even when paintRow() returns early.
        painter.save();
        painter.setClipRect(rect);
        paintRow(painter, row, rect, row == m_highlighted);
        painter.restore();
    }
}

void FindRowList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void FindRowList::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Fires on every move over a row, including moves within the same one, and not at all over empty
// space.
void FindRowList::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        emit rowHovered(row);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void FindRowList::mousePressEvent(QMouseEvent* event)
{
    // Remembers the element's key and not its position. Pressing another button clears it.
    m_pressed = event->button() == Qt::LeftButton ? elementAt(event->position().toPoint()) : QString();
    event->accept();
}

void FindRowList::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before any return, so one press can lead to at most one activation.
    const QString pressed = std::exchange(m_pressed, QString());
    if (event->button() != Qt::LeftButton || pressed.isEmpty())
        return;
    const QPoint at = event->position().toPoint();
    // A click counts where it began and ended on the same element.
    if (elementAt(at) != pressed)
        return;
    emit activated(rowAt(at), pressed);
}

} // namespace ostrel
