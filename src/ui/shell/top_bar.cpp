/*
 * Builds the bar out of fixed-position children and paints the brand colour behind them. The
 * constructor creates the word, the search field and two icon buttons, and turns Return and the
 * button clicks into the bar's own signals, so the screen that owns the bar decides what they do.
 * There is no layout object: every resize runs placeChildren, which works inwards from both ends
 * and gives the search field what is left.
 */
#include "shell/top_bar.h"

#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/material_icons.h"
#include "theme/fonts.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace ostrel {
namespace {

constexpr int kSearchWidth = 520;
constexpr int kSearchHeight = metrics::fieldHeight;
// The search hint: white at this alpha reads on the field over either brand colour.
constexpr int kSearchHintAlpha = 215;

} // namespace

TopBar::TopBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(keys::topBar);
    setFixedHeight(kHeight);

    auto* word = new QLabel(QStringLiteral("OSTREL"), this);
    // This is a copy of the heading font, so the wider letter spacing stays with the word and does
    // not touch other headings.
    QFont wordFont = TextStyle::heading.font();
    wordFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    word->setFont(wordFont);
    word->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fixedColor(kInkOnFill))));
    // No layout sizes the word, and placeChildren reads its width and height, so it must take its
    // final size here, after the font is set.
    word->adjustSize();
    m_word = word;

    m_search = new QLineEdit(this);
    m_search->setObjectName(keys::searchField);
    m_search->setPlaceholderText(QStringLiteral("Search Vennick"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setFixedHeight(kSearchHeight);
    m_search->setFont(TextStyle::caption.font());
    QAction* lens = m_search->addAction(
        QIcon(glyphPixmap(icons::search, metrics::iconSmall, fixedColor(kInkOnFill, 200), false, 2)),
        QLineEdit::LeadingPosition);
    // The field shows the picture as a button; a screen reader needs its name.
    lens->setText(QStringLiteral("Search"));
    // One ink gives the whole field its look: 16 per cent of it for the background, 24 per cent
    // with focus and 28 per cent for the border.
    const QColor ink = fixedColor(kInkOnFill);
    // The ink goes through the palette, not the style sheet: a sheet's text colour would replace
    // the placeholder's with a half-transparent one that does not read on the bar.
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
                       " padding: 0 %4px; }"
                       "QLineEdit:focus { background: %5; }")
            .arg(cssColorAt(ink, 0.16), cssColorAt(ink, 0.28))
            .arg(metrics::radius)
            .arg(metrics::fieldPadding)
            .arg(cssColorAt(ink, 0.24)));
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::PlaceholderText, fixedColor(kInkOnFill, kSearchHintAlpha));
    m_search->setPalette(palette);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { emit searchSubmitted(m_search->text()); });

    m_help = makeIconButton(keys::topBarHelpButton, icons::keyboard, QStringLiteral("Keyboard shortcuts"));
    m_prefs = makeIconButton(keys::topBarPreferencesButton, icons::tune, QStringLiteral("Preferences"));
    connect(m_help, &QToolButton::clicked, this, &TopBar::helpRequested);
    connect(m_prefs, &QToolButton::clicked, this, &TopBar::preferencesRequested);
}

// The bar owns the button and placeChildren positions it; the caller connects the click. The tip
// doubles as the accessible name because the button shows a picture and no text.
QToolButton* TopBar::makeIconButton(const QString& key, char16_t icon, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(key);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIcon(QIcon(glyphPixmap(icon, metrics::icon, fixedColor(kInkOnFill), false, 2)));
    button->setIconSize(QSize(metrics::icon, metrics::icon));
    button->setFixedSize(30, 30);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(metrics::radius)
                              .arg(cssColorAt(fixedColor(kInkOnFill), 0.18)));
    return button;
}

void TopBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).brand);
}

void TopBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void TopBar::placeChildren()
{
    const int mid = (height() - kSearchHeight) / 2;
    m_word->move(16, (height() - m_word->height()) / 2);
    m_prefs->move(width() - 12 - m_prefs->width(), (height() - m_prefs->height()) / 2);
    // Placed from the preferences button's left edge, so that button has to be moved first.
    m_help->move(m_prefs->x() - 4 - m_help->width(), m_prefs->y());
    // Centred, but never over the word or the buttons.
    const int left = m_word->x() + m_word->width() + 16;
    const int right = m_help->x() - 16;
    // At width 1200 with an 80-pixel word, left is 112 and right is 1108, so the field gets its
    // full 520. At 600, right is 508 and it shrinks to 396. When the two sides meet, the result is
    // 0 and not negative.
    const int w = std::max(0, std::min(kSearchWidth, right - left));
    // At width 1200 the centred x is 340 and stands; at 600 it would be 102, so it is pushed to
    // 112. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const int x = std::clamp((width() - w) / 2, left, std::max(left, right - w));
    m_search->setGeometry(x, mid, w, kSearchHeight);
}

} // namespace ostrel
