#include "common/row_list_view.h"

#include "common/avatar_photos.h"
#include "theme/ostrel_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace ostrel {

RowListView::RowListView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hosting view keeps the keyboard; the list only shows where it is.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // Rows paint avatars from the photo store: a photo that arrives shows at once.
    connect(&AvatarPhotos::instance(), &AvatarPhotos::photoReady, viewport(), qOverload<>(&QWidget::update));
}

void RowListView::setRows(qsizetype count, Delegate delegate)
{
    m_delegate = std::move(delegate);
    m_count = count;
    m_hovered = -1;
    m_pressed = -1;
    relayout();
}

void RowListView::relayout()
{
    const int width = viewport()->width();
    m_laidOutWidth = width;
    const bool lazy = bool(m_delegate.estimate);
    m_heights.resize(m_count);
    m_measured.fill(false, m_count);
    m_measuredCount = 0;
    for (qsizetype i = 0; i < m_count; ++i) {
        if (lazy) {
            m_heights[i] = m_delegate.estimate(i, width);
        } else {
            m_heights[i] = m_delegate.height ? m_delegate.height(i, width) : 0;
            m_measured[i] = true;
            ++m_measuredCount;
        }
    }
    m_tops.resize(m_count + 1);
    updateTops(0);
    updateScrollRange();
    if (lazy)
        measureFrom(verticalScrollBar()->value());
    viewport()->update();
}

void RowListView::updateTops(qsizetype from)
{
    int y = from > 0 ? m_tops[from] : 0;
    for (qsizetype i = from; i < m_count; ++i) {
        m_tops[i] = y;
        y += m_heights[i];
    }
    m_tops[m_count] = y;
}

bool RowListView::measure(qsizetype row)
{
    if (row < 0 || row >= m_count || m_measured[row])
        return false;
    m_measured[row] = true;
    ++m_measuredCount;
    const int height = m_delegate.height ? m_delegate.height(row, m_laidOutWidth) : 0;
    if (height == m_heights[row])
        return false;
    m_heights[row] = height;
    return true;
}

void RowListView::measureFrom(int contentY)
{
    if (m_count == 0 || m_measuredCount == m_count)
        return;
    qsizetype first = rowAtY(std::max(0, contentY));
    if (first < 0)
        first = m_count - 1; // past the end: the last rows
    // The rows the viewport shows and a screen more, so that a step of the scroll bar finds them
    // measured; rows above keep their heights, so nothing on screen moves.
    const int want = 2 * std::max(viewport()->height(), 1);
    // A reader at the end (the scroll bar dragged down) stays at the end, however the rows there
    // measure: the last row shows.
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() > 0 && bar->value() >= bar->maximum();
    bool changed = false;
    int covered = 0;
    for (qsizetype row = first; row < m_count && covered < want; ++row) {
        changed |= measure(row);
        covered += m_heights[row];
    }
    if (!changed)
        return;
    updateTops(first);
    updateScrollRange();
    if (atEnd)
        bar->setValue(bar->maximum()); // measures what it brings into view in turn
}

void RowListView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, m_tops.value(m_count) - viewport()->height()));
}

void RowListView::ensureRowVisible(qsizetype row)
{
    if (row < 0 || row >= m_count)
        return;
    if (m_measuredCount < m_count) {
        // The row and a viewport's height of rows above it are measured first: scrolling to bring
        // it in then measures nothing that would move it.
        bool changed = measure(row);
        int covered = m_heights[row];
        for (qsizetype above = row - 1; above >= 0 && covered < viewport()->height(); --above) {
            changed |= measure(above);
            covered += m_heights[above];
        }
        if (changed) {
            updateTops(0);
            updateScrollRange();
        }
    }
    QScrollBar* bar = verticalScrollBar();
    const int top = m_tops[row];
    const int bottom = m_tops[row + 1];
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

QRect RowListView::rowRect(qsizetype row) const
{
    if (row < 0 || row >= m_count)
        return {};
    const int y = m_tops[row] - verticalScrollBar()->value();
    return {0, y, viewport()->width(), m_tops[row + 1] - m_tops[row]};
}

QRect RowListView::elementRect(const QString& key) const
{
    if (!m_delegate.keys)
        return {};
    for (qsizetype i = 0; i < m_count; ++i) {
        if (m_delegate.keys(i).contains(key))
            return rowRect(i);
    }
    return {};
}

QString RowListView::elementAt(const QPoint& point) const
{
    const qsizetype row = rowAtY(point.y() + verticalScrollBar()->value());
    if (row < 0 || !m_delegate.keys)
        return {};
    return m_delegate.keys(row).value(0);
}

qsizetype RowListView::rowAtY(int contentY) const
{
    if (m_count == 0 || contentY < 0 || contentY >= m_tops[m_count])
        return -1;
    // The last row whose top is at or above the point.
    const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cbegin() + m_count, contentY);
    return qsizetype(it - m_tops.cbegin()) - 1;
}

void RowListView::scrollContentsBy(int, int)
{
    measureFrom(verticalScrollBar()->value());
    viewport()->update();
}

void RowListView::paintEvent(QPaintEvent* event)
{
    measureFrom(verticalScrollBar()->value());
    QPainter p(viewport());
    p.fillRect(event->rect(), OstrelTheme::of(this).surface);
    m_painted = 0;
    if (!m_delegate.paint || m_count == 0)
        return;
    const int offset = verticalScrollBar()->value();
    const QRect exposed = event->rect();
    const int firstY = exposed.top() + offset;
    qsizetype row = rowAtY(firstY);
    if (row < 0)
        row = firstY < 0 ? 0 : m_count; // above the rows, or below the last one
    for (; row < m_count && m_tops[row] - offset < exposed.bottom() + 1; ++row) {
        const QRect rect = rowRect(row);
        if (rect.height() <= 0)
            continue;
        p.save();
        p.setClipRect(rect);
        m_delegate.paint(p, row, rect, row == m_hovered);
        p.restore();
        ++m_painted;
    }
}

void RowListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (viewport()->width() != m_laidOutWidth) {
        relayout();
    } else {
        updateScrollRange();
        measureFrom(verticalScrollBar()->value());
    }
}

void RowListView::setHovered(qsizetype row)
{
    if (row == m_hovered)
        return;
    const QRect old = rowRect(m_hovered);
    m_hovered = row;
    viewport()->update(old);
    viewport()->update(rowRect(row));
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RowListView::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(rowAtY(event->position().toPoint().y() + verticalScrollBar()->value()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void RowListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = rowAtY(event->position().toPoint().y() + verticalScrollBar()->value());
    event->accept();
}

void RowListView::mouseReleaseEvent(QMouseEvent* event)
{
    const qsizetype pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0)
        return;
    const qsizetype row = rowAtY(event->position().toPoint().y() + verticalScrollBar()->value());
    // The host may replace the rows (or go) while it acts on the click: nothing after this call.
    if (row == pressed && m_delegate.activate)
        m_delegate.activate(row);
}

bool RowListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHovered(-1);
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace ostrel
