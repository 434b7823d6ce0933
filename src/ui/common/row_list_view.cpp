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
    m_tops.resize(m_count + 1);
    int y = 0;
    for (qsizetype i = 0; i < m_count; ++i) {
        m_tops[i] = y;
        y += m_delegate.height ? m_delegate.height(i, width) : 0;
    }
    m_tops[m_count] = y;
    updateScrollRange();
    viewport()->update();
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

void RowListView::paintEvent(QPaintEvent* event)
{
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
    if (viewport()->width() != m_laidOutWidth)
        relayout();
    else
        updateScrollRange();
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
