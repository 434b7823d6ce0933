#include "common/emoji_picker.h"

#include "common/drop_shadow.h"
#include "common/element_keys.h"
#include "composer_text.h"
#include "emoji_shortcodes.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ostrel {
namespace {

constexpr int kCell = 32;
constexpr int kPadding = 6;
constexpr qreal kRadius = 8;

// The glyph the picker shows for a name: the quick table's, else the shortcode table's; "" when
// the name is unknown.
QString reactionGlyphOf(const QString& name)
{
    const QString quick = quickEmojiGlyph(name);
    return quick.isEmpty() ? emojiGlyph(name, QString()) : quick;
}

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
        setFocusPolicy(Qt::TabFocus);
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
    , m_onPick(std::move(onPick))
    , m_search(new QLineEdit(this))
    , m_grid(new QGridLayout)
    , m_nothing(new QLabel(this))
{
    setObjectName(keys::emojiPicker);
    setAttribute(Qt::WA_TranslucentBackground);

    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* column = new QVBoxLayout(this);
    const QMargins shadow = dropShadowMargins(theme.shadowPopover);
    column->setContentsMargins(shadow + QMargins(kPadding, kPadding, kPadding, kPadding));
    column->setSpacing(kPadding);
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_search->setObjectName(keys::emojiSearch);
    m_search->setPlaceholderText(QStringLiteral("Search emoji"));
    m_search->setFixedWidth(kColumns * kCell);
    m_search->setFont(TextStyle::caption.font());
    column->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { showFor(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (!m_first.isEmpty())
            choose(m_first);
    });

    m_grid->setSpacing(0);
    column->addLayout(m_grid);
    m_nothing->setText(QStringLiteral("No emoji found"));
    m_nothing->setTextFormat(Qt::PlainText);
    m_nothing->setFont(TextStyle::caption.font());
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_nothing);
    showFor({});
}

void EmojiPicker::showFor(const QString& query)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    QList<EmojiEntry> shown;
    const QString typed = query.trimmed().toLower().remove(u':');
    if (typed.isEmpty()) {
        // One tile per glyph: "+1" among the frequent ones stands for the quick "thumbsup" too.
        QStringList glyphs;
        for (const QString& name : m_frequent) {
            const QString glyph = reactionGlyphOf(name);
            if (glyphs.size() < kMostFrequent && !glyph.isEmpty() && !glyphs.contains(glyph)) {
                glyphs.append(glyph);
                shown.append({name, glyph});
            }
        }
        for (const EmojiEntry& e : quickEmoji()) {
            if (!glyphs.contains(e.glyph))
                shown.append(e);
        }
    } else {
        for (const MentionOption& o : emojiOptionsFor(typed, kMostFound))
            shown.append({o.label.mid(1, o.label.size() - 2), o.glyph});
    }
    m_first = shown.isEmpty() ? QString() : shown.first().name;
    m_nothing->setVisible(shown.isEmpty());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString name = shown[i].name;
        auto* button = new EmojiButton(shown[i].glyph, this);
        button->setObjectName(keys::emoji(name));
        button->setToolTip(u':' + name + u':');
        button->setAccessibleName(name);
        m_grid->addWidget(button, static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
        connect(button, &QAbstractButton::clicked, this, [this, name] { choose(name); });
        m_buttons.append(button);
    }
}

void EmojiPicker::setFrequent(const QStringList& names)
{
    if (names == m_frequent)
        return;
    m_frequent = names;
    showFor(m_search->text());
}

void EmojiPicker::choose(const QString& name)
{
    if (m_onPick)
        m_onPick(name);
    emit picked(name);
}

void EmojiPicker::hideEvent(QHideEvent* event)
{
    if (!m_search->text().isEmpty())
        m_search->clear();
    QWidget::hideEvent(event);
}

void EmojiPicker::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    const QRectF surface = QRectF(rect()).marginsRemoved(dropShadowMargins(theme.shadowPopover).toMarginsF());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDropShadow(p, surface, kRadius, theme.shadowPopover);
    QPainterPath shape;
    shape.addRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(shape, theme.popoverSurface);
    p.setPen(QPen(theme.border, 1));
    p.drawPath(shape);
}

} // namespace ostrel
