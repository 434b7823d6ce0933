#pragma once
// What the threads and activity lists share: painting plain text lines into painted rows, the
// message excerpts the rows show, and opening a thread from a row.

#include "content/content_context.h"

#include <QCoroTask>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>

class QColor;
class QPainter;
class QRect;

namespace ostrel {

class AppState;

// Paints `text` as plain text on one line at `rect`'s top, cut with "…"; gives the line's height.
int paintRowLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                 const QColor& color, Qt::Alignment align = Qt::AlignLeft);
// The width `text` needs on one line, rounded up with room to spare so that it is never cut.
[[nodiscard]] int rowTextWidth(const QString& text, const QFont& font);

class MessageContentCache;
class MessageContentLayout;

// The message texts of a painted list's rows, drawn as the timeline draws them (markup, emoji,
// mentions by name; plain text to Qt) on at most two lines. Each row keeps its layout between
// rebuilds while the row, its text and the names it shows stay the same; rows are laid out only
// when the list measures or paints them.
class RowExcerpts
{
public:
    RowExcerpts();
    ~RowExcerpts();
    RowExcerpts(const RowExcerpts&) = delete;
    RowExcerpts& operator=(const RowExcerpts&) = delete;

    // The names, conversations and palette the next layouts use; `rows` is how many the list has
    // now (layouts of rows gone are let go once they pile up).
    void setContext(ContentContext context, qsizetype rows);
    // The excerpt of `text` for the row `key`, laid out `width` wide.
    MessageContentLayout& layout(const QString& key, const QString& text, bool muted, int width);
    // The height of a line of excerpt text.
    [[nodiscard]] qreal lineHeight() const;

private:
    ContentContext m_context;
    QHash<QString, std::shared_ptr<MessageContentCache>> m_rows;
};

// Selects the conversation, then, while it is still the selected one, opens the thread of `rootTs`
// there. A failed load shows in the thread panel.
QCoro::Task<> openThreadIn(QPointer<AppState> state, QString conversationId, QString rootTs);

} // namespace ostrel
