/*
 * Replaces the label with a turning arc while work runs. setBusy switches the enabled flag, the
 * text and the animation together; each animation step asks for a repaint, and paintEvent draws
 * the arc over the ordinary button.
 */
#include "common/busy_button.h"
#include "theme/ostrel_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ostrel {

BusyButton::BusyButton(const QString& label, QWidget* parent)
    : QPushButton(label, parent)
    , m_label(label)
    , m_spin(new QVariantAnimation(this))
{
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    // The label given to the constructor comes back, not a text set later.
    setText(busy ? QString() : m_label);
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
}

void BusyButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = 18;
    const QRectF arc(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    QPen pen(fixedColor(kInkOnFill), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts sixteenths of a degree counter-clockwise, so the minus turns the arc clockwise: 90
    // gives -1440.
    const int start = -m_spin->currentValue().toInt() * 16;
    p.drawArc(arc.adjusted(1, 1, -1, -1), start, 270 * 16);
}

} // namespace ostrel
