/*
 * Draws an icon button by hand, while its optional label and its spinner are child widgets laid
 * over the painted surface. The setters store the new state and then ask Qt for a repaint or a new
 * layout, and painting works from that stored state. Going busy hides the label, shows the spinner
 * and stops the icon from being painted.
 */
#include "conversation/header_button.h"

#include "common/glyph_icon.h"
#include "common/spinner.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>

namespace ostrel {

namespace {
constexpr int kHeaderButtonLabelGap = 4;
} // namespace

// The button has no text of its own, so the tooltip doubles as the name for screen readers. Tab
// focus without click focus matters because paintEvent() draws the hover background for a focused
// button too: after a click it would otherwise stay lit.
HeaderButton::HeaderButton(char16_t icon, const QString& key, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_spinner(new Spinner(metrics::header::spinnerSmall, this))
{
    setObjectName(key);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A child that isn't hidden explicitly appears together with its parent.
    m_spinner->hide();
    setFixedHeight(metrics::headerButton);
}

void HeaderButton::setIcon(char16_t icon, bool outlined, Ink ink)
{
    if (icon == m_icon && outlined == m_outlined && ink == m_ink)
        return;
    m_icon = icon;
    m_outlined = outlined;
    m_ink = ink;
    update();
}

void HeaderButton::setLabel(const QString& text, const QString& labelKey)
{
    // An empty text deletes the label at once, so a pointer obtained earlier from label() must not
    // be kept across this call.
    if (text.isEmpty()) {
        delete m_label;
        m_label = nullptr;
    } else {
        if (!m_label) {
            m_label = new QLabel(this);
            m_label->setTextFormat(Qt::PlainText);
            m_label->setFont(TextStyle::captionStrong.font());
            // Lets clicks and hovering over the text reach the button underneath.
            m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_label->setForegroundRole(QPalette::PlaceholderText); // the muted colour, whatever the mode
        }
        m_label->setObjectName(labelKey);
        m_label->setText(text);
        m_label->adjustSize();
        // A label set while busy stays hidden until setBusy(false) shows it.
        m_label->setVisible(!m_busy);
    }
    placeChildren();
    updateGeometry();
}

void HeaderButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Leaving the busy state enables the button, whatever its enabled state was before.
    setEnabled(!busy);
    m_spinner->setVisible(busy);
    if (m_label)
        m_label->setVisible(!busy);
    update();
}

QSize HeaderButton::sizeHint() const
{
    int w = metrics::headerButton;
    // The label starts one gap after the icon, so the space to its right is the icon square's own
    // right padding plus half of metrics::gap.
    if (m_label)
        w += m_label->sizeHint().width() + kHeaderButtonLabelGap + metrics::gap / 2;
    return {w, metrics::headerButton};
}

QColor HeaderButton::inkColor() const
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    switch (m_ink) {
    case Ink::gold:
        return fixedColor(kStarGold);
    case Ink::text:
        return theme.text;
    case Ink::brand:
        return theme.isDark ? theme.text : theme.brand;
    case Ink::muted:
        break;
    }
    return theme.textMuted;
}

void HeaderButton::placeChildren()
{
    const int icon = metrics::icon;
    const int iconLeft = (metrics::headerButton - icon) / 2;
    if (m_label) {
        m_label->move(iconLeft + icon + kHeaderButtonLabelGap, (height() - m_label->height()) / 2);
    }
    // Centred over the full width, label space included, since the label is hidden while the
    // spinner shows.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void HeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const OstrelTheme& theme = OstrelTheme::of(this);
    if ((m_hovered || hasFocus()) && !m_busy) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.hover);
        p.drawRoundedRect(QRectF(rect()), metrics::radius, metrics::radius);
    }
    if (m_busy)
        return;
    const int icon = metrics::icon;
    // The same offset as in placeChildren(), which puts the label after the icon; change both
    // together.
    const int left = (metrics::headerButton - icon) / 2;
    p.drawPixmap(QPoint(left, (height() - icon) / 2),
                 glyphPixmap(m_icon, icon, inkColor(), m_outlined, devicePixelRatioF()));
}

void HeaderButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void HeaderButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void HeaderButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        placeChildren();
}

} // namespace ostrel

namespace ostrel {

void HeaderButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeChildren();
}

} // namespace ostrel
