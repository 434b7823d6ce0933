/*
 * Builds the emoji popover and turns a click or Enter into a shortcode name. Search text, tab,
 * tone, tone offer and frequent list each change some state and then lead to showFor, which
 * rebuilds the grid from that state, so the state must be set before the rebuild. A chosen name
 * leaves through choose, as a callback and as a signal, without any skin tone. The tone lives in
 * the application-wide setting: a click writes it there, and the picker redraws when the setting
 * announces the change. The small button classes paint themselves from the theme at each paint.
 */
#include "common/emoji_picker.h"

#include "common/drop_shadow.h"
#include "common/element_keys.h"
#include "emoji_shortcodes.h"
#include "emoji_tone_setting.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace ostrel {
namespace {

constexpr int kCell = 32;
constexpr int kPadding = 6;
constexpr qreal kRadius = 8;
constexpr int kTabHeight = 28;
constexpr int kToneCell = 24;

// The tab key's part for a group name: lower case, each run of other characters one "-".
QString groupSlug(const QString& group)
{
    // Leading separators are dropped because nothing is written while the result is empty.
    // "Smileys & People" gives "smileys-people": the space adds "-", then "&" and the next space
    // find it already there.
    QString out;
    for (const QChar c : group.toLower()) {
        if (c.isLetterOrNumber())
            out += c;
        else if (!out.isEmpty() && !out.endsWith(u'-'))
            out += u'-';
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    return out;
}

QString toneLabel(SkinTone tone)
{
    // With no default case, a compiler that checks enum switches can report a tone left without a
    // label. The empty return covers a value outside the enum.
    switch (tone) {
    case SkinTone::none:
        return QStringLiteral("Default skin tone");
    case SkinTone::light:
        return QStringLiteral("Light skin tone");
    case SkinTone::mediumLight:
        return QStringLiteral("Medium-light skin tone");
    case SkinTone::medium:
        return QStringLiteral("Medium skin tone");
    case SkinTone::mediumDark:
        return QStringLiteral("Medium-dark skin tone");
    case SkinTone::dark:
        return QStringLiteral("Dark skin tone");
    }
    return {};
}

// A category tab: its emoji, muted until chosen; the chosen one underlined in the accent colour.
class TabButton : public QAbstractButton
{
public:
    TabButton(const QString& glyph, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(glyph);
        setCheckable(true);
        // Exclusivity holds among buttons with the same parent, so the tabs must share a holder
        // that the tone buttons are not in.
        setAutoExclusive(true);
        setFixedHeight(kTabHeight);
        setCursor(Qt::PointingHandCursor);
        // Tab focus without click focus: a mouse click leaves the keyboard in the search field.
        setFocusPolicy(Qt::TabFocus);
        // Hover repaints the button as the mouse enters and leaves, which paintEvent needs because
        // it reads underMouse().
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
            // The tile stops 3 px above the bottom edge: at a height of 28 it ends at 25, clear of
            // the underline that fills 26 to 28.
            tile.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -3), 4, 4);
            p.fillPath(tile, theme.mutedSurface);
        }
        if (isChecked())
            p.fillRect(QRectF(3, height() - 2, width() - 6, 2), theme.accent);
        else
            p.setOpacity(0.55);
        // The opacity set above for an unchosen tab reaches just the glyph, since the hover tile
        // is already painted. Moving it earlier would fade the tile too.
        p.setPen(theme.text);
        p.setFont(TextStyle::body.font());
        p.drawText(rect().adjusted(0, 0, 0, -2), Qt::AlignCenter, text());
    }
};

// A skin-tone choice: a waving hand in that tone, the chosen one on a tile ringed in the accent.
class ToneButton : public QAbstractButton
{
public:
    ToneButton(const QString& glyph, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(glyph);
        setCheckable(true);
        setAutoExclusive(true);
        setFixedSize(kToneCell, kToneCell);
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
        if (isChecked() || underMouse() || hasFocus()) {
            QPainterPath tile;
            // The 1 px inset leaves room for the ring: a 1.5 px pen reaches 0.75 px outside the
            // path and would otherwise be cut at the widget's edge.
            tile.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
            p.fillPath(tile, theme.mutedSurface);
            if (isChecked()) {
                p.setPen(QPen(theme.accent, 1.5));
                p.drawPath(tile);
            }
        }
        p.setPen(theme.text);
        p.setFont(TextStyle::label.font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The glyph the picker shows for a name: the quick table's, else the shortcode table's; "" when
// the name is unknown.
QString reactionGlyphOf(const QString& name)
{
    // glyphFor and the frequent tiles in showFor both look names up here, so they agree on the
    // glyph before a tone is applied.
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

// The grid host starts without a parent; the scroll area takes ownership of it in setWidget. The
// first showFor comes last because it uses the heading, the scroll area, the grid and the
// "nothing" label, which must all be set up by then.
EmojiPicker::EmojiPicker(std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent)
    , m_onPick(std::move(onPick))
    , m_search(new QLineEdit(this))
    , m_heading(new QLabel(this))
    , m_scroll(new QScrollArea(this))
    , m_gridHost(new QWidget)
    , m_grid(new QGridLayout(m_gridHost))
    , m_nothing(new QLabel(this))
{
    // Read before the tone row is built, which checks the button equal to m_tone. Later changes
    // arrive through toneChanged.
    m_tone = appEmojiTone().tone();
    setObjectName(keys::emojiPicker);
    setAttribute(Qt::WA_TranslucentBackground);

    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* column = new QVBoxLayout(this);
    // The margins keep the content off the band where paintEvent draws the shadow. paintEvent
    // takes the same shadow margins off to find the surface, so both must use the same shadow.
    const QMargins shadow = dropShadowMargins(theme.shadowPopover);
    column->setContentsMargins(shadow + QMargins(kPadding, kPadding, kPadding, kPadding));
    column->setSpacing(kPadding);
    // The widget follows its layout's size hint, so hiding the tone row shrinks the picker.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Room for the grid's scroll bar, so a long category does not change the picker's width.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    // Eight cells of 32 px make 256, plus the style's scroll bar extent.
    const int width = kColumns * kCell + scrollBar;

    m_search->setObjectName(keys::emojiSearch);
    m_search->setPlaceholderText(QStringLiteral("Search emoji"));
    m_search->setFixedWidth(width);
    m_search->setFont(TextStyle::caption.font());
    column->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { showFor(text); });
    // m_first is empty when nothing matches, and Enter then does nothing.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (!m_first.isEmpty())
            choose(m_first);
    });

    // The tabs: a clock for the frequent and quick emoji, then each group's first emoji.
    // Each row of choices has its own holder, so the two stay exclusive apart.
    auto* tabRow = new QWidget(this);
    auto* tabs = new QHBoxLayout(tabRow);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    QStringList tabNames{QStringLiteral("Frequently used")};
    tabNames += emojiGroupNames();
    for (int i = 0; i < tabNames.size(); ++i) {
        // The loop index is the tab number, and group i - 1 belongs to tab i. An empty group gets
        // no button, as it has no first emoji to show, but the numbers after it do not move up. A
        // button's place in m_tabs can therefore differ from its tab number, which is why the
        // number is stored as a property.
        const QList<EmojiEntry> group = i == 0 ? QList<EmojiEntry>() : emojiInGroup(i - 1);
        if (i > 0 && group.isEmpty())
            continue;
        const char32_t clock = 0x1F558;
        auto* tab = new TabButton(i == 0 ? QString::fromUcs4(&clock, 1) : group.first().glyph, tabRow);
        tab->setObjectName(keys::emojiTab(i == 0 ? QStringLiteral("frequent") : groupSlug(tabNames[i])));
        tab->setToolTip(tabNames[i]);
        tab->setAccessibleName(tabNames[i]);
        tab->setProperty("tab", i);
        tab->setChecked(i == 0);
        connect(tab, &QAbstractButton::clicked, this, [this, i] { setTab(i); });
        tabs->addWidget(tab);
        m_tabs.append(tab);
    }
    // The list holds at least the "frequent" tab, so the divisor is not zero. Whole pixels are
    // used: a width of 270 over 8 tabs gives 33 each, with 6 px left over.
    const int tabWidth = width / static_cast<int>(m_tabs.size());
    for (QAbstractButton* tab : m_tabs)
        tab->setFixedWidth(tabWidth);
    column->addWidget(tabRow);

    m_heading->setObjectName(keys::emojiHeading);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(TextStyle::smallStrong.font());
    m_heading->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_heading);

    m_gridHost->setObjectName(keys::emojiGrid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // One height for every tab and search, so the picker keeps its size.
    m_scroll->setFixedSize(width, kVisibleRows * kCell);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_gridHost);
    m_gridHost->setAutoFillBackground(false); // setWidget turns it on; the popover's surface shows

    column->addWidget(m_scroll);

    m_nothing->setText(QStringLiteral("No emoji found"));
    m_nothing->setTextFormat(Qt::PlainText);
    m_nothing->setFont(TextStyle::caption.font());
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->setForegroundRole(QPalette::PlaceholderText);
    // The label spans the first row of the same grid the tiles use. It can share those cells
    // because showFor hides it whenever there are tiles.
    m_grid->addWidget(m_nothing, 0, 0, 1, kColumns);

    auto* toneRow = new QWidget(this);
    m_toneRow = toneRow;
    auto* tones = new QHBoxLayout(toneRow);
    tones->setContentsMargins(0, 0, 0, 0);
    tones->setSpacing(2);
    auto* toneCaption = new QLabel(QStringLiteral("Skin tone"), toneRow);
    toneCaption->setTextFormat(Qt::PlainText);
    toneCaption->setFont(TextStyle::small.font());
    toneCaption->setForegroundRole(QPalette::PlaceholderText);
    tones->addWidget(toneCaption);
    tones->addStretch(1);
    const QString hand = QString::fromUcs4(U"\U0001F44B", 1);
    for (int i = 0; i < kSkinToneCount; ++i) {
        // Relies on the tones being numbered from 0 without gaps. The buttons are appended in that
        // order, so applyTone can use a tone's value as an index into m_tones.
        const auto tone = static_cast<SkinTone>(i);
        auto* button = new ToneButton(emojiWithTone(hand, tone), toneRow);
        button->setObjectName(keys::emojiTone(skinToneName(tone)));
        button->setToolTip(toneLabel(tone));
        button->setAccessibleName(toneLabel(tone));
        button->setChecked(tone == m_tone);
        // The click changes the shared setting, not m_tone. The picker updates itself in
        // applyTone, the same way as for a change made elsewhere.
        connect(button, &QAbstractButton::clicked, this, [tone] { appEmojiTone().setTone(tone); });
        tones->addWidget(button);
        m_tones.append(button);
    }
    column->addWidget(toneRow);
    connect(&appEmojiTone(), &EmojiToneSetting::toneChanged, this,
            [this](SkinTone tone) { applyTone(tone); });
    showFor({});
}

// Also callable from code: checking a button this way does not emit clicked, so it does not come
// back here.
void EmojiPicker::setTab(int tab)
{
    for (QAbstractButton* button : m_tabs) {
        if (button->property("tab").toInt() == tab)
            button->setChecked(true);
    }
    if (tab == m_tab)
        return;
    // Must be set before the rebuild, which reads it. An empty field emits no textChanged when
    // cleared, so that case calls showFor directly; otherwise clear() triggers it, and a second
    // call would build the grid twice.
    m_tab = tab;
    if (m_search->text().isEmpty())
        showFor({});
    else
        m_search->clear(); // shows the tab
}

void EmojiPicker::applyTone(SkinTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    // Needed when the tone was changed outside this picker's own row. setChecked does not emit
    // clicked, so nothing is written back to the setting.
    m_tones.value(static_cast<int>(tone))->setChecked(true);
    showFor(m_search->text());
}

void EmojiPicker::setTonesOffered(bool offered)
{
    if (offered == m_tonesOffered)
        return;
    // Set before showFor, which reads it to decide whether the tiles carry a tone.
    m_tonesOffered = offered;
    m_toneRow->setVisible(offered);
    showFor(m_search->text());
}

QString EmojiPicker::glyphFor(const QString& name) const
{
    const QString glyph = reactionGlyphOf(name);
    // The same condition as for the tiles in showFor, so the inserted glyph looks like the picked
    // one. With tones not offered the glyph stays plain even if m_tone is set.
    return glyph.isEmpty() || !m_tonesOffered ? glyph : emojiWithTone(glyph, m_tone);
}

// Rebuilds the tiles from scratch. A search goes before the tab; m_tab is kept meanwhile, so
// emptying the field brings its emoji back. The "nothing" label sits in the grid but not in
// m_buttons, so it outlives the rebuild.
void EmojiPicker::showFor(const QString& query)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    QList<EmojiEntry> shown;
    // " :Smile: " becomes "smile", so a pasted shortcode works. Text of nothing but spaces or a
    // colon comes out empty and shows the tab.
    const QString typed = query.trimmed().toLower().remove(u':');
    if (!typed.isEmpty()) {
        // At most 48 matches in 8 columns make 6 rows, just what the scroll area shows at once.
        shown = searchEmoji(typed, kMostFound);
    } else if (m_tab > 0) {
        shown = emojiInGroup(m_tab - 1);
    } else {
        // One tile per glyph: "+1" among the frequent ones stands for the quick "thumbsup" too.
        QStringList glyphs;
        // An unknown or repeated name is passed over without using up one of the 8 places. For
        // "+1", "thumbsup", "tada" the first two share a glyph, so two tiles result and the thumb
        // keeps the name "+1". Glyphs are compared without tones.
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
    }
    m_heading->setText(m_tab > 0 ? emojiGroupNames().value(m_tab - 1) : QStringLiteral("Frequently used"));
    m_heading->setVisible(typed.isEmpty());
    m_first = shown.isEmpty() ? QString() : shown.first().name;
    m_nothing->setVisible(shown.isEmpty());
    // Otherwise the new content would open at the offset the previous one was scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString name = shown[i].name;
        // The tone changes the glyph alone; the name used for the key, tooltip and pick stays
        // plain.
        const QString glyph = m_tonesOffered ? emojiWithTone(shown[i].glyph, m_tone) : shown[i].glyph;
        auto* button = new EmojiButton(glyph, m_gridHost);
        button->setObjectName(keys::emoji(name));
        button->setToolTip(u':' + name + u':');
        button->setAccessibleName(name);
        // Fills row by row: tile 10 goes to row 1, column 2, both counted from 0.
        m_grid->addWidget(button, static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
        connect(button, &QAbstractButton::clicked, this, [this, name] { choose(name); });
        m_buttons.append(button);
    }
}

void EmojiPicker::setFrequent(const QStringList& names)
{
    // The comparison includes order, so the same names in a new order still rebuild the grid.
    if (names == m_frequent)
        return;
    m_frequent = names;
    showFor(m_search->text());
}

void EmojiPicker::choose(const QString& name)
{
    // Calling an empty std::function throws, and the constructor allows one to be left out. The
    // signal is emitted either way.
    if (m_onPick)
        m_onPick(name);
    emit picked(name);
}

void EmojiPicker::hideEvent(QHideEvent* event)
{
    // Clearing emits textChanged, which rebuilds the grid for the current tab. m_tab itself is not
    // reset here.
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
    // The shadow goes first so that the surface covers its inner part. The margin around it stays
    // see-through through the translucent background set in the constructor.
    paintDropShadow(p, surface, kRadius, theme.shadowPopover);
    QPainterPath shape;
    // Half a pixel inwards lets the 1 px border fill whole pixels: an edge at 10 puts the line's
    // centre at 10.5, covering 10 to 11.
    shape.addRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(shape, theme.popoverSurface);
    p.setPen(QPen(theme.border, 1));
    p.drawPath(shape);
}

} // namespace ostrel
