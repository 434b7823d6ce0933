/*
 * Paints the composer's icon buttons straight from their state. The setters, the hover events and
 * two lazily made animations only record a value and ask for an update, and paintEvent then
 * combines them into one picture. Enabling or disabling a send button by whatever route, setBusy
 * included, ends in changeEvent, which starts the fade between its two fills. The animations are
 * children of the button and are reused once made.
 */
#include "composer_button.h"

#include "common/glyph_icon.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace ostrel {

ComposerButton::ComposerButton(char16_t icon, const QString& tooltip, const QString& key, QWidget* parent,
                               Look look)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_look(look)
{
    setObjectName(key);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab but not by click, so pressing a button leaves the caret in the text
    // field.
    setFocusPolicy(Qt::TabFocus);
}

void ComposerButton::setIcon(char16_t icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void ComposerButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void ComposerButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // For the send look this also reaches changeEvent, so the fill fades while the arc starts to
    // turn.
    setEnabled(!busy);
    if (busy && !m_spin) {
        m_spin = new QVariantAnimation(this);
        m_spin->setStartValue(0);
        m_spin->setEndValue(360);
        m_spin->setDuration(900);
        // A loop count of -1 repeats until stop(): one full turn every 900 ms.
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    if (m_spin) {
        if (busy)
            m_spin->start();
        else
            m_spin->stop();
    }
    update();
}

QSize ComposerButton::sizeHint() const
{
    return {metrics::headerButton, metrics::headerButton};
}

void ComposerButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (m_look != Look::send || event->type() != QEvent::EnabledChange)
        return;
    if (!m_fill) {
        m_fill = new QVariantAnimation(this);
        connect(m_fill, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // The enabled state has already flipped here, so a fade at rest starts from the opposite end:
    // 0 when just enabled, 1 when just disabled. A fade still running is picked up where it is, so
    // disabling at 0.4 runs from 0.4 to 0 without a jump. The value must be read before stop(), as
    // the state decides which case applies.
    const qreal from = m_fill->state() == QAbstractAnimation::Running ? m_fill->currentValue().toReal()
                                                                      : (isEnabled() ? 0.0 : 1.0);
    m_fill->stop();
    m_fill->setStartValue(from);
    m_fill->setEndValue(isEnabled() ? 1.0 : 0.0);
    m_fill->setDuration(int(ostrelMotion().count()));
    m_fill->start();
}

void ComposerButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ComposerButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ComposerButton::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The brand colour is a deep aubergine that vanishes on the dark surface; there the focus blue marks
    // a button that is on.
    const QColor onInk = theme.isDark ? fixedColor(kFocusBlue) : theme.brand;
    QColor ink = m_active ? onInk : theme.textMuted;
    if (m_look == Look::send) {
        const bool running = m_fill && m_fill->state() == QAbstractAnimation::Running;
        // Without a running fade the enabled state alone gives the end colour, which also covers a
        // button that has never changed state.
        const qreal t = running ? m_fill->currentValue().toReal() : (isEnabled() ? 1.0 : 0.0);
        const QColor idle = theme.isDark ? theme.mutedSurface : fixedColor(kSendDisabledFill);
        // Linear per channel: from 0.2 to 0.6 at t = 0.25 gives 0.3.
        const auto mix = [t](const QColor& a, const QColor& b) {
            return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                    float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                    float(a.blueF() + (b.blueF() - a.blueF()) * t));
        };
        p.setPen(Qt::NoPen);
        p.setBrush(mix(idle, fixedColor(kConfirmGreen)));
        p.drawRoundedRect(box, metrics::radiusSmall, metrics::radiusSmall);
        ink = mix(theme.textMuted, fixedColor(kInkOnFill));
    } else if ((m_hovered && isEnabled()) || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.mutedSurface);
        p.drawRoundedRect(box, metrics::radiusSmall, metrics::radiusSmall);
    }
    if (m_busy) {
        const int angle = m_spin ? m_spin->currentValue().toInt() : 0;
        // The 2 px pen reaches 1 px beyond its path, so the arc's outer edge is exactly iconSmall
        // across.
        const qreal r = metrics::iconSmall / 2.0 - 1;
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise, so the negated angle turns the
        // three-quarter arc clockwise.
        p.drawArc(QRectF(box.center() - QPointF(r, r), QSizeF(2 * r, 2 * r)), -angle * 16, 270 * 16);
        return;
    }
    const int px = metrics::iconSmall;
    const QPixmap picture = glyphPixmap(m_icon, px, ink, false, devicePixelRatioF());
    p.drawPixmap(QPointF(box.center().x() - px / 2.0, box.center().y() - px / 2.0), picture);
}

} // namespace ostrel
