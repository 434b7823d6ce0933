/*
 * Draws the check box and radio button indicators with theme colours and passes each other
 * primitive on to Fusion. The theme is looked up on every draw, so a repaint picks up a palette
 * change without a new style object. Ink depends on two flags: on or off picks the colour, and
 * disabled halves its opacity.
 */
#include "theme/ostrel_style.h"

#include "theme/ostrel_theme.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace ostrel {

// The proxy takes ownership of the Fusion style created here.
OstrelStyle::OstrelStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

void OstrelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
        return QProxyStyle::drawPrimitive(element, option, painter, widget);

    const OstrelTheme& theme = OstrelTheme::of(widget);
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    QColor ink = on ? theme.accent : theme.inputBorder;
    if (!enabled)
        ink.setAlphaF(0.5);
    // The outline is 1.6 wide, so 0.8 falls outside this box; the one-pixel inset keeps it within
    // the option's rectangle.
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (element == PE_IndicatorRadioButton) {
        painter->setPen(QPen(ink, 1.6));
        painter->setBrush(theme.surface);
        painter->drawEllipse(box);
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            // A 16-pixel indicator gives a 14-pixel box, an inset of 3.78 and a dot 6.44 across.
            const qreal inset = box.width() * 0.27;
            painter->drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        }
    } else {
        painter->setPen(QPen(ink, 1.6));
        painter->setBrush(on ? ink : theme.surface);
        painter->drawRoundedRect(box, 2.5, 2.5);
        if (on) {
            QPen tick(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(tick);
            const QPointF tl = box.topLeft();
            const qreal w = box.width();
            const qreal h = box.height();
            const QPointF points[] = {tl + QPointF(w * 0.22, h * 0.52), tl + QPointF(w * 0.42, h * 0.72),
                                      tl + QPointF(w * 0.78, h * 0.30)};
            painter->drawPolyline(points, 3);
        }
    }
    // The ring needs both flags, so focus gained by a mouse click alone draws none.
    if (option->state & State_HasFocus && option->state & State_KeyboardFocusChange) {
        painter->setPen(QPen(theme.accent, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(-1, -1, 1, 1), 4, 4);
    }
    painter->restore();
}

void installAppStyle()
{
    // The application takes ownership of the style.
    QApplication::setStyle(new OstrelStyle);
}

} // namespace ostrel
