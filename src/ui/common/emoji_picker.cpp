/*
 * Builds a grid of emoji buttons on a rounded surface with a drop shadow that the widget paints
 * itself. A click passes the emoji's name, not its glyph, first to the callback and then to the
 * picked() signal. The shadow lies inside the widget's own rectangle, so the layout margins and
 * paintEvent() must both take its size from the same theme value.
 */
#include "common/emoji_picker.h"

#include "common/drop_shadow.h"
#include "common/element_keys.h"
#include "emoji_shortcodes.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {
namespace {

constexpr int kCell = 32;
constexpr int kPadding = 6;
constexpr qreal kRadius = 8;

// One emoji: the glyph on a hover tile.
class EmojiButton : public QAbstractButton
{
public:
    EmojiButton(const QString& glyph, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(glyph);
        setFixedSize(kCell, kCell);
        setCursor(Qt::PointingHandCursor);
        // Reachable with Tab, but a mouse click does not take the focus from another widget.
        setFocusPolicy(Qt::TabFocus);
        // Requests a repaint when the pointer enters or leaves, which the hover tile depends on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            QPainterPath tile;
            tile.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
            p.fillPath(tile, theme.mutedSurface);
        }
        p.setPen(theme.text);
        p.setFont(TextStyle::emojiLarge.font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

EmojiPicker::EmojiPicker(std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(keys::emojiPicker);
    setAttribute(Qt::WA_TranslucentBackground);

    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* grid = new QGridLayout(this);
    const QMargins shadow = dropShadowMargins(theme.shadowPopover);
    grid->setContentsMargins(shadow + QMargins(kPadding, kPadding, kPadding, kPadding));
    grid->setSpacing(0);
    // Keeps the picker at the size its layout asks for.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    const QList<EmojiEntry>& emoji = quickEmoji();
    for (qsizetype i = 0; i < emoji.size(); ++i) {
        const QString name = emoji[i].name;
        auto* button = new EmojiButton(emoji[i].glyph, this);
        button->setObjectName(keys::emoji(name));
        button->setToolTip(u':' + name + u':');
        button->setAccessibleName(name);
        // With 8 columns, index 11 lands in row 1, column 3.
        grid->addWidget(button, static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
        // The name and callback are captured by value because the constructor's locals are gone by
        // the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, name, onPick] {
            // Calling an empty std::function would throw. The signal is emitted afterwards through
            // this object, so the callback must not delete the picker directly.
            if (onPick)
                onPick(name);
            emit picked(name);
        });
    }
}

void EmojiPicker::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    const QRectF surface = QRectF(rect()).marginsRemoved(dropShadowMargins(theme.shadowPopover).toMarginsF());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDropShadow(p, surface, kRadius, theme.shadowPopover);
    QPainterPath shape;
    // The half-pixel inset centres the 1-wide border on pixel centres and keeps it within the
    // surface.
    shape.addRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(shape, theme.popoverSurface);
    p.setPen(QPen(theme.border, 1));
    p.drawPath(shape);
}

} // namespace ostrel
