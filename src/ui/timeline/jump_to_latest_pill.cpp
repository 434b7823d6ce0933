/*
 * A button that sizes and paints itself as a capsule with a label, a chevron and a soft shadow.
 * setCount turns the count into a label and resizes the widget through sizeHint, and paintEvent
 * takes the same margins off again, so the numbers in the two must be changed together.
 */
#include "timeline/jump_to_latest_pill.h"

#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "timeline_rules.h"

#include <QFontMetrics>
#include <QPainter>

namespace ostrel {

namespace {
constexpr char16_t kChevronDown = 0xE5CF; // expand_more
}

JumpToLatestPill::JumpToLatestPill(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(keys::jumpToLatest);
    setCursor(Qt::PointingHandCursor);
    // Set before setCount, because the size is measured with this font.
    setFont(TextStyle::labelStrong.at(13).font());
    setCount(0);
}

void JumpToLatestPill::setCount(int count)
{
    const QString label = jumpPillLabel(count);
    // Counts that give the same label need no resize.
    if (label == text())
        return;
    setText(label);
    setAccessibleName(label);
    resize(sizeHint());
}

QSize JumpToLatestPill::sizeHint() const
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // The last 8 in each direction is room for the shadow: 4 on either side, 1 above and 7 below.
    // The rest of the width is 16 before the text, 4 between text and chevron, and 12 after it.
    return {textWidth + 16 + metrics::iconSmall + 4 + 12 + 8, metrics::timeline::pillHeight + 8};
}

void JumpToLatestPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF capsule = QRectF(rect()).adjusted(4, 1, -4, -7);
    const qreal radius = capsule.height() / 2;
    // The soft shadow: a few widening layers of the shadow colour, 2 pixels down.
    for (int i = 4; i >= 1; --i) {
        QColor shade = fixedColor(kPillShadow);
        shade.setAlphaF(shade.alphaF() / 4);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        // The widest layer, at i = 4, reaches 4 pixels past the sides and 6 below the capsule,
        // within the 4 and 7 kept free. Each layer has a quarter of the alpha, so the shade builds
        // up towards the capsule.
        const QRectF r = capsule.translated(0, 2).adjusted(-i, -i / 2.0, i, i);
        p.drawRoundedRect(r, radius + i, radius + i);
    }
    // The pen is still off from the loop, so the fill gets no outline.
    p.setBrush(fixedColor(kPillFill));
    p.drawRoundedRect(capsule, radius, radius);
    const QColor ink = fixedColor(kInkOnFill);
    p.setPen(ink);
    p.setFont(font());
    // What remains is exactly the measured text width when the widget has its sizeHint, so the
    // label isn't clipped.
    const QRectF textRect = capsule.adjusted(16, 0, -(12 + metrics::iconSmall + 4), 0);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    const QPixmap chevron = glyphPixmap(kChevronDown, metrics::iconSmall, ink, false, devicePixelRatioF());
    p.drawPixmap(QPointF(textRect.right() + 4, capsule.center().y() - metrics::iconSmall / 2.0), chevron);
}

} // namespace ostrel
