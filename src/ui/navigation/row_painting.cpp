/*
 * Paints single text lines into painted rows, hands out cached message excerpts and opens threads.
 * RowExcerpts must get its context through setContext before layout is asked for, as each layout
 * is made from the stored one. The excerpt caches are found by row key.
 */
#include "navigation/row_painting.h"

#include "app_state.h"
#include "content/content_styles.h"
#include "content/message_content_cache.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace ostrel {

int paintRowLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                 const QColor& color, Qt::Alignment align)
{
    const QFontMetrics fm(font);
    painter.setFont(font);
    painter.setPen(color);
    // Line breaks become spaces before the text is measured, so the cut is worked out on the very
    // line that is drawn.
    const QString shown = fm.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                        Qt::ElideRight, rect.width());
    painter.drawText(QRect(rect.left(), rect.top(), rect.width(), fm.height()),
                     align | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return fm.height();
}

int rowTextWidth(const QString& text, const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2;
}

RowExcerpts::RowExcerpts() = default;
RowExcerpts::~RowExcerpts() = default;

// With 10 rows the limit is 84 kept layouts; the 85th empties the whole hash, and rows still shown
// are laid out again when next asked for.
void RowExcerpts::setContext(ContentContext context, qsizetype rows)
{
    m_context = std::move(context);
    // The layouts of rows that left the list are dropped in one go once they outnumber the rows.
    if (m_rows.size() > 2 * rows + 64)
        m_rows.clear();
}

MessageContentLayout& RowExcerpts::layout(const QString& key, const QString& text, bool muted, int width)
{
    std::shared_ptr<MessageContentCache>& cache = m_rows[key];
    if (!cache)
        cache = std::make_shared<MessageContentCache>();
    ContentSource source;
    source.ts = key;
    source.text = text;
    source.excerptLines = 2;
    source.excerptMuted = muted;
    return cache->layoutFor(source, m_context, std::max(1, width));
}

qreal RowExcerpts::lineHeight() const
{
    return m_context.theme ? ContentStyles::of(*m_context.theme).bodyLineHeight : 22;
}

QCoro::Task<> openThreadIn(QPointer<AppState> state, QString conversationId, QString rootTs)
{
    if (!state)
        co_return;
    // The store can be destroyed during this wait, so the pointer is tested again before use.
    co_await state->select(conversationId);
    // Another conversation was chosen meanwhile: this thread is not opened over it.
    if (!state || state->selectedId() != conversationId)
        co_return;
    co_await state->openThread(rootTs);
}

} // namespace ostrel
