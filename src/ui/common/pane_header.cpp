/*
 * Draws a header's text, buttons and background by hand instead of through style sheets. Each
 * piece keeps only an ink role or a glyph and turns it into colours in paintEvent(), through
 * paneInk() or the theme directly. Setters that can change the wanted size also call
 * updateGeometry() so the layout asks for the size hint again; the others only repaint.
 */
#include "common/pane_header.h"

#include "common/glyph_icon.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace ostrel {

QColor paneInk(const OstrelTheme& theme, PaneInk ink)
{
    switch (ink) {
    case PaneInk::muted:
        return theme.textMuted;
    case PaneInk::link:
        return theme.accent;
    case PaneInk::green:
        return fixedColor(kResolvedGreen);
    case PaneInk::text:
        break;
    }
    // Reached for PaneInk::text and for a value outside the enum.
    return theme.text;
}

PaneText::PaneText(const QString& text, const QFont& font, PaneInk ink, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_ink(ink)
{
    setFont(font);
    setAccessibleName(text);
}

void PaneText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PaneText::setInk(PaneInk ink)
{
    m_ink = ink;
    update();
}

QSize PaneText::sizeHint() const
{
    const QFontMetrics fm(font());
    // The extra pixel keeps a text given exactly its hinted width from being elided.
    return {fm.horizontalAdvance(m_text) + 1, fm.height()};
}

QSize PaneText::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    // A long text may shrink to the width of three ellipses, while a shorter text never asks for
    // more than its full width.
    return {std::min(sizeHint().width(), fm.horizontalAdvance(QStringLiteral("…")) * 3), fm.height()};
}

void PaneText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(paneInk(OstrelTheme::of(this), m_ink));
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

PaneButton::PaneButton(char16_t icon, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setText(text);
    setFont(TextStyle::smallStrong.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A button with only an icon gets no accessible name here; its creator has to set one.
    if (!text.isEmpty())
        setAccessibleName(text);
}

void PaneButton::setGlyph(char16_t icon, const QString& text)
{
    m_icon = icon;
    setText(text);
    // An icon-only button takes its tooltip as accessible name, so set the tooltip before calling
    // this.
    setAccessibleName(text.isEmpty() ? toolTip() : text);
    updateGeometry();
    update();
}

void PaneButton::setInk(PaneInk ink)
{
    m_ink = ink;
    update();
}

QSize PaneButton::sizeHint() const
{
    const int h = metrics::headerButton;
    if (text().isEmpty())
        return {h, h};
    // Matches the layout in paintEvent(): gap, small icon, 6 pixels, text, gap. Change the two
    // together.
    return {metrics::gap + metrics::iconSmall + 6 + fontMetrics().horizontalAdvance(text()) + metrics::gap,
            h};
}

void PaneButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaneButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PaneButton::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Keyboard focus gets the same background as hover, so a button reached with Tab stands out.
    if (m_hovered || isDown() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.isDark ? theme.border : theme.mutedSurface);
        p.drawRoundedRect(QRectF(rect()), metrics::radius, metrics::radius);
    }
    const QColor ink = paneInk(theme, m_ink);
    // An icon alone is larger and centred; beside a text it is small and starts at the left gap.
    const int iconSize = text().isEmpty() ? metrics::icon : metrics::iconSmall;
    const int iconX = text().isEmpty() ? (width() - iconSize) / 2 : metrics::gap;
    p.drawPixmap(QPoint(iconX, (height() - iconSize) / 2),
                 glyphPixmap(m_icon, iconSize, ink, false, devicePixelRatioF()));
    if (text().isEmpty())
        return;
    p.setPen(ink);
    // The rectangle runs past the right edge, which does not matter for left-aligned text: the
    // widget clips it.
    p.drawText(QRect(iconX + iconSize + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

PaneHeader::PaneHeader(QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setFixedHeight(metrics::threads::headerHeight);
    // The bottom margin of 1 keeps the children off the border line that paintEvent() draws in the
    // last pixel row.
    m_row->setContentsMargins(metrics::threads::headerInset, 0, metrics::threads::headerInset - 4, 1);
    m_row->setSpacing(metrics::gap);
}

void PaneHeader::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.fillRect(rect(), theme.surface);
    p.fillRect(QRect(0, height() - 1, width(), 1), theme.border);
}

} // namespace ostrel
