/*
 * Provides a tab that loads rows asynchronously and the list that displays them. AsyncTab runs its
 * loader, numbers each attempt, and shows one of three stacked pages: a spinner, a message with an
 * optional Retry button, or the list. DenseList paints its rows directly and works out positions
 * from one common row height, so scrolling, hit testing and painting share the same arithmetic.
 * Hovered, pressed and focused rows are indexes into the current rows, with -1 for none, and
 * setRows() resets them. A row reacts to the mouse and keyboard only if it has an activate
 * callback.
 */
#include "conversation/async_tab.h"

#include "api_error.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/spinner.h"
#include "common/ui_log.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace ostrel {

namespace hm = metrics::header;

DenseList::DenseList(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(keys::tabList);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport leaves its background unfilled, so whatever lies behind the list shows between
    // the rows.
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
}

void DenseList::setRows(QList<DenseRow> rows)
{
    m_rows = std::move(rows);
    // The old indexes mean nothing in the new list: a hovered row 7 would be out of range once
    // only three rows remain.
    m_hovered = -1;
    m_pressed = -1;
    m_focused = -1;
    const bool clickable =
        std::any_of(m_rows.cbegin(), m_rows.cend(), [](const DenseRow& r) { return bool(r.activate); });
    // A list with nothing to activate is skipped by Tab. If the list already has focus, the first
    // clickable row takes it over, as no focusInEvent() will follow.
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    if (hasFocus())
        m_focused = clickableFrom(0, 1);
    // A single row with a detail makes all rows tall. Heights must stay uniform, because rowAt()
    // and paintEvent() find rows by dividing.
    m_twoLines =
        std::any_of(m_rows.cbegin(), m_rows.cend(), [](const DenseRow& r) { return !r.detail.isEmpty(); });
    // Must follow m_twoLines, since the range is computed from rowHeight().
    updateRange();
    viewport()->update();
}

int DenseList::rowHeight() const
{
    return m_twoLines ? hm::denseRowHeight : hm::denseRowSingle;
}

void DenseList::updateRange()
{
    // One gap above the rows and one below. Ten rows of 40 with a gap of 8 make 416, so a viewport
    // of 300 scrolls from 0 to 116; a list that fits gets a range of 0.
    const int total = int(m_rows.size()) * rowHeight() + 2 * metrics::gap;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight());
}

QRect DenseList::rowRect(int row) const
{
    const int h = rowHeight();
    // In viewport coordinates, so a row scrolled out at the top has a negative y.
    return QRect(0, metrics::gap - verticalScrollBar()->value() + row * h, viewport()->width(), h);
}

int DenseList::rowAt(QPoint point) const
{
    const int y = point.y() - (metrics::gap - verticalScrollBar()->value());
    // Tested before dividing, because integer division rounds towards zero: -5 / 40 is 0 and the
    // gap above would count as the first row.
    if (y < 0)
        return -1;
    const int row = y / rowHeight();
    return row < m_rows.size() ? row : -1;
}

QRect DenseList::elementRect(const QString& key) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // An empty key finds nothing, even if some rows have no key.
        if (!key.isEmpty() && m_rows.at(i).key == key)
            return rowRect(i);
    }
    return {};
}

void DenseList::setHovered(int row)
{
    // A row without a callback counts as no row, so it gets neither the highlight nor the hand
    // cursor.
    if (row >= 0 && !m_rows.at(row).activate)
        row = -1;
    if (row == m_hovered)
        return;
    m_hovered = row;
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

int DenseList::clickableFrom(int from, int step) const
{
    // Steps over rows that cannot be activated, down with step 1 and up with -1. A start outside
    // the list gives -1, which setFocusedRow() ignores, so Down on the last clickable row leaves
    // the focus where it is.
    for (int i = from; i >= 0 && i < m_rows.size(); i += step) {
        if (m_rows.at(i).activate)
            return i;
    }
    return -1;
}

void DenseList::setFocusedRow(int row)
{
    if (row < 0)
        return;
    m_focused = row;
    // Keep the row in view.
    const QRect rect = rowRect(row);
    // Scrolls just far enough. QRect::bottom() is the last pixel inside, hence the + 1: in a
    // viewport of 300, a row from 290 to 329 scrolls by 30 and then ends at 299.
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top());
    else if (rect.bottom() >= viewport()->height())
        bar->setValue(bar->value() + rect.bottom() - viewport()->height() + 1);
    viewport()->update();
}

void DenseList::keyPressEvent(QKeyEvent* event)
{
    // Keypad keys carry KeypadModifier, so it is masked out to let the keypad's Enter work. Other
    // modifiers leave the key to the base class.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || m_focused < 0)
        return QAbstractScrollArea::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Down:
        setFocusedRow(clickableFrom(m_focused + 1, 1));
        break;
    case Qt::Key_Up:
        setFocusedRow(clickableFrom(m_focused - 1, -1));
        break;
    case Qt::Key_Home:
        setFocusedRow(clickableFrom(0, 1));
        break;
    case Qt::Key_End:
        setFocusedRow(clickableFrom(int(m_rows.size()) - 1, -1));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The callback is copied out of the row first, so it stays alive even if running it
        // replaces the rows.
        if (const auto activate = m_rows.at(m_focused).activate)
            activate(this);
        break;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

void DenseList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // A row focused earlier is kept when the focus returns; only a list without one starts at its
    // first clickable row.
    if (m_focused < 0)
        setFocusedRow(clickableFrom(0, 1));
    viewport()->update();
}

void DenseList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The focused row is highlighted only while the list has focus, so losing it needs a repaint.
    viewport()->update();
}

void DenseList::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(rowAt(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void DenseList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_pressed = rowAt(event->position().toPoint());
}

void DenseList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // If setRows() ran between press and release, this is -1 and the release does nothing, so a
    // click cannot land on a row that took the old one's place.
    const int pressed = std::exchange(m_pressed, -1);
    // A click: pressed and released on the same row.
    if (pressed < 0 || pressed != rowAt(event->position().toPoint()))
        return;
    if (const auto activate = m_rows.at(pressed).activate) {
        m_focused = pressed; // the keyboard goes on from the row clicked
        activate(this);
    }
}

bool DenseList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        // No mouse move arrives once the pointer is outside, so the highlight has to be dropped
        // here.
        setHovered(-1);
    } else if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0 && !m_rows.at(row).toolTip.isEmpty())
            QToolTip::showText(help->globalPos(), m_rows.at(row).toolTip, viewport(), rowRect(row));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DenseList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll range and the page step both depend on the viewport's height.
    updateRange();
}

void DenseList::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const OstrelTheme& theme = OstrelTheme::of(this);
    const int h = rowHeight();
    const int top = metrics::gap - verticalScrollBar()->value();
    const QRect exposed = event->rect();
    // Only rows touching the exposed area are drawn. Scrolled by 200 with rows of 40 and a gap of
    // 8, top is -192, so an exposed strip from y 0 to 99 covers rows 4 to 7. For an empty list
    // last is -1 and the loop does not run.
    const int first = std::max(0, (exposed.top() - top) / h);
    const int last = std::min(int(m_rows.size()) - 1, (exposed.bottom() - top) / h);
    const QFont titleFont = TextStyle::label.font();
    const QFont detailFont = TextStyle::small.font();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    const int left = hm::sideMargin;
    // The icon's space is reserved even in rows without one, which keeps the titles aligned.
    const int textLeft = left + hm::denseIcon + metrics::gap + 2;
    const int textWidth = std::max(0, viewport()->width() - textLeft - hm::sideMargin);
    const qreal dpr = devicePixelRatioF();
    for (int i = first; i <= last; ++i) {
        const DenseRow& row = m_rows.at(i);
        const int y = top + i * h;
        const bool focused = i == m_focused && hasFocus();
        if (i == m_hovered || focused)
            p.fillRect(QRect(0, y, viewport()->width(), h), theme.hover);
        if (focused)
            p.fillRect(QRect(0, y, metrics::threads::focusBar, h), theme.accent);
        if (row.icon)
            p.drawPixmap(QPoint(left, y + (h - hm::denseIcon) / 2),
                         glyphPixmap(row.icon, hm::denseIcon, theme.textMuted, false, dpr));
        p.setFont(titleFont);
        p.setPen(theme.text);
        // In a list of tall rows, a row without a detail still centres its title over the full
        // height.
        if (row.detail.isEmpty()) {
            p.drawText(QRect(textLeft, y, textWidth, h), Qt::AlignVCenter | Qt::AlignLeft,
                       titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
            continue;
        }
        // The two lines are centred as one block: heights 16 and 14 in a row of 44 leave 7 above
        // and below.
        const int lineTop = y + (h - titleMetrics.height() - detailMetrics.height()) / 2;
        p.drawText(QRect(textLeft, lineTop, textWidth, titleMetrics.height()), Qt::AlignLeft,
                   titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
        p.setFont(detailFont);
        p.setPen(theme.textMuted);
        p.drawText(QRect(textLeft, lineTop + titleMetrics.height(), textWidth, detailMetrics.height()),
                   Qt::AlignLeft, detailMetrics.elidedText(row.detail, Qt::ElideRight, textWidth));
    }
}

// Tries the most specific wording first: the server's error code with its status, then an
// unreachable server, then an answer that could not be read. The failure must not be null, as
// rethrowing a null exception_ptr is undefined; run() calls this only when it caught something.
QString tabFailureText(const std::exception_ptr& failure)
{
    if (const auto api = apiErrorOf(failure))
        return QStringLiteral("%1 (http %2)").arg(api->code()).arg(api->statusCode());
    try {
        std::rethrow_exception(failure);
    } catch (const TransportError&) {
        // The transport's own wording ("ConnectionRefusedError") means nothing to a member.
        return QStringLiteral("the server could not be reached");
    } catch (...) {
    }
    return QStringLiteral("the answer could not be read");
}

AsyncTab::AsyncTab(const QString& key, QString emptyText, Loader load, QWidget* parent)
    : QWidget(parent)
    , m_emptyText(std::move(emptyText))
    , m_load(std::move(load))
{
    setObjectName(key);
    m_stack = new QStackedLayout(this);

    m_loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    m_spinner = new Spinner(hm::spinner, m_loading);
    m_spinner->setObjectName(keys::tabLoading);
    loadingColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_messageBox = new QWidget(this);
    auto* messageColumn = new QVBoxLayout(m_messageBox);
    messageColumn->addStretch(1);
    m_message = new QLabel(m_messageBox);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(TextStyle::label.font());
    m_message->setForegroundRole(QPalette::PlaceholderText);
    messageColumn->addWidget(m_message);
    m_retry = new QPushButton(QStringLiteral("Retry"), m_messageBox);
    m_retry->setObjectName(keys::tabRetry);
    m_retry->setCursor(Qt::PointingHandCursor);
    messageColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    messageColumn->addStretch(1);
    connect(m_retry, &QPushButton::clicked, this, &AsyncTab::reload);
    m_stack->addWidget(m_messageBox);

    m_list = new DenseList(this);
    m_stack->addWidget(m_list);
    // Comes last because reload() shows the loading page at once, which needs the stack and its
    // pages to exist.
    reload();
}

QString AsyncTab::message() const
{
    // The label keeps its old text in the other phases, so the phase decides whether that text
    // counts.
    return m_phase == Phase::failed || m_phase == Phase::empty ? m_message->text() : QString();
}

void AsyncTab::reload()
{
    // An earlier load is not cancelled, only outnumbered: if load 1 is still pending when Retry
    // starts load 2, the answer to 1 no longer matches m_loads and is dropped.
    const quint64 number = ++m_loads;
    show(Phase::loading);
    run(number);
}

QCoro::Task<> AsyncTab::run(quint64 number)
{
    QPointer<AsyncTab> self(this);
    QList<DenseRow> rows;
    // The failure is stored and dealt with after the try block, so that errors pass the same
    // staleness check as answers.
    std::exception_ptr failure;
    try {
        rows = co_await m_load();
    } catch (...) {
        failure = std::current_exception();
        qCDebug(lcUi) << Q_FUNC_INFO << "failed:" << failureCode(failure);
    }
    // Gone, or a newer load has started: this answer is stale.
    if (!self || number != m_loads)
        co_return;
    if (failure)
        show(Phase::failed, QStringLiteral("Could not load this tab: ") + tabFailureText(failure));
    else if (rows.isEmpty())
        show(Phase::empty, m_emptyText);
    else {
        // Filled before the page is switched, so the list does not appear with the rows of an
        // earlier load.
        m_list->setRows(std::move(rows));
        show(Phase::loaded);
    }
}

void AsyncTab::show(Phase phase, const QString& text)
{
    m_phase = phase;
    switch (phase) {
    case Phase::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case Phase::failed:
    case Phase::empty:
        // Failure and emptiness share one label and differ by its object name, so a lookup by key
        // can tell them apart. Only a failure offers Retry.
        m_message->setObjectName(phase == Phase::failed ? keys::tabFailure : keys::tabEmpty);
        m_message->setText(text);
        m_retry->setVisible(phase == Phase::failed);
        m_stack->setCurrentWidget(m_messageBox);
        break;
    case Phase::loaded:
        m_stack->setCurrentWidget(m_list);
        break;
    }
    // Emitted for each phase shown, loading included, so a listener has to look at the phase to
    // know whether the load has ended.
    emit settled();
}

} // namespace ostrel
