/*
 * Draws a three-quarter arc that turns once every 900 ms, repainting on each step of a looping
 * animation that starts when the widget is shown and stops when it is hidden. A free function
 * draws the same arc for callers with their own painter and angle.
 */
#include "common/spinner.h"

#include "theme/ostrel_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ostrel {

Spinner::Spinner(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_spin(new QVariantAnimation(this))
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::setInk(const QColor& ink)
{
    m_ink = ink;
    update();
}

bool Spinner::isSpinning() const
{
    return m_spin->state() == QAbstractAnimation::Running;
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A side of 20 gives a 2-pixel pen; below 15 the floor of 1.5 applies.
    const qreal pen = std::max(1.5, m_side / 10.0);
    QPen stroke(m_ink.isValid() ? m_ink : OstrelTheme::of(this).textMuted, pen);
    stroke.setCapStyle(Qt::RoundCap);
    p.setPen(stroke);
    const QRectF arc = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc counts sixteenths of a degree, counter-clockwise, so the minus turns the arc
    // clockwise: 90 degrees becomes -1440.
    p.drawArc(arc, -m_spin->currentValue().toInt() * 16, 270 * 16);
}

void paintSpinnerArc(QPainter& painter, const QRectF& rect, const QColor& color, int angle)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(rect.adjusted(1.5, 1.5, -1.5, -1.5), -angle * 16, 270 * 16);
    painter.restore();
}

} // namespace ostrel
