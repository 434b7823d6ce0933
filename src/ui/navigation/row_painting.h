#pragma once
// What the threads and activity lists share: painting plain text lines into painted rows, and
// opening a thread from a row.

#include <QCoroTask>
#include <QFont>
#include <QPointer>
#include <QString>

class QColor;
class QFontMetrics;
class QPainter;
class QRect;

namespace ostrel {

class AppState;

// Paints `text` as plain text on one line at `rect`'s top, cut with "…"; gives the line's height.
int paintRowLine(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                 const QColor& color, Qt::Alignment align = Qt::AlignLeft);
// The width `text` needs on one line, rounded up with room to spare so that it is never cut.
[[nodiscard]] int rowTextWidth(const QString& text, const QFont& font);
// The lines (1 or 2) `text` takes at `width`, at most two.
[[nodiscard]] int rowTextLines(const QString& text, const QFont& font, int width);
[[nodiscard]] int rowTextLines(const QString& text, const QFontMetrics& metrics, int width);
// Paints `text` as plain text on at most two lines, the second cut with "…"; gives the height used.
int paintRowText(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                 const QColor& color);

// Selects the conversation, then, while it is still the selected one, opens the thread of `rootTs`
// there. A failed load shows in the thread panel.
QCoro::Task<> openThreadIn(QPointer<AppState> state, QString conversationId, QString rootTs);

} // namespace ostrel
