/*
 * Draws a three-quarter arc that turns once every 900 ms while the widget is shown: showing starts
 * an endless animation, hiding stops it, and a new value schedules a repaint that reads the
 * current angle.
 */
#include "navigation/find_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ostrel {

FindSpinner::FindSpinner(int side, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_color(color)
    , m_spin(new QVariantAnimation(this))
{
    setFixedSize(side, side);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void paintSpinnerArc(QPainter& painter, const QRectF& rect, const QColor& color, int angle)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Arc angles count in sixteenths of a degree, counter-clockwise, so the negated start turns
    // the arc clockwise: angle 90 starts at -1440 and spans 4320.
    painter.drawArc(rect.adjusted(1.5, 1.5, -1.5, -1.5), -angle * 16, 270 * 16);
    painter.restore();
}

void FindSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSpinnerArc(p, rect(), m_color, m_spin->currentValue().toInt());
}

void FindSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void FindSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}

} // namespace ostrel
