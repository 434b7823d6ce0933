/*
 * Turns a theme into the fonts, colours and character formats that message content is drawn with.
 * A palette's set is built on the first request for its name and then kept, so later requests only
 * cost a look-up.
 */
#include "content/content_styles.h"

#include "theme/fonts.h"
#include "theme/ostrel_theme.h"

#include <QHash>

#include <memory>

namespace ostrel {
namespace {

QFont monospace(int pixelSize)
{
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::TypeWriter, QFont::PreferNoShaping);
    f.setPixelSize(pixelSize);
    return f;
}

ContentStyles make(const OstrelTheme& t)
{
    ContentStyles s;
    s.bodyFont = ContentStyles::font(t.messageBody.pixelSize, t.messageBody.weight);
    // Without a line height in the theme, 1.46 applies: a 15-pixel body gets lines of 21.9 pixels.
    s.bodyLineHeight = t.messageBody.pixelSize * t.messageBody.lineHeight.value_or(1.46);
    s.body = formatOf(s.bodyFont, t.messageBody.color);
    // The variants start as copies of the body format, so a change to the theme's body reaches
    // them too.
    s.bold = s.body;
    s.bold.setFontWeight(QFont::Bold);
    s.italic = s.body;
    s.italic.setFontItalic(true);
    s.strike = s.body;
    s.strike.setFontStrikeOut(true);
    s.jumboEmoji =
        formatOf(ContentStyles::font(t.messageBody.pixelSize * 2, t.messageBody.weight), t.messageBody.color);

    s.code = formatOf(monospace(13), inlineCodeInk(t));
    s.code.setBackground(inlineCodeFill(t));
    s.mention = formatOf(ContentStyles::font(15, QFont::Bold), t.accent);
    s.mention.setBackground(QColor::fromRgba(kMentionFill));
    s.richMention = withColor(s.bold, t.accent);
    s.link = formatOf(ContentStyles::font(15), t.accent);
    s.edited = formatOf(ContentStyles::font(12), t.textMuted);
    s.mark = formatOf(ContentStyles::font(15, QFont::Bold), t.messageBody.color);
    s.mark.setBackground(QColor::fromRgba(kMarkFill));
    // Replaces the theme's text colour set through formatOf, so it has to come after it.
    s.mark.setForeground(QColor::fromRgba(kCodeText)); // readable on the fixed highlight in every palette
    s.senderName =
        formatOf(ContentStyles::font(t.senderName.pixelSize, t.senderName.weight), t.senderName.color);
    s.statusGlyph = formatOf(ContentStyles::font(13), t.text);

    s.codeFont = monospace(13);
    s.codeLineHeight = 13 * 1.45;
    s.codeBase = formatOf(s.codeFont, t.text);
    s.codeLangFont = ContentStyles::font(11, QFont::Bold);
    s.codeLangFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    s.codeLang = formatOf(s.codeLangFont, t.textMuted);
    s.codeFill = codeBlockFill(t);
    s.codeBorder = codeBlockBorder(t);

    s.brandInk = brandInk(t);

    s.headerFont = ContentStyles::font(17, QFont::Black);
    s.buttonFont = ContentStyles::font(14, QFont::Bold);
    s.smallFont = ContentStyles::font(12);
    s.small = formatOf(s.smallFont, t.textMuted);
    s.placeholderFont = ContentStyles::font(13);
    s.preformattedFont = monospace(13);
    s.preformatted = formatOf(s.preformattedFont, t.text);
    return s;
}

} // namespace

QFont ContentStyles::font(int pixelSize, int weight)
{
    QFont f = textFont(pixelSize, weight);
    // Set after textFont so that it replaces whatever strategy that font came with.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QTextCharFormat formatOf(const QFont& font, const QColor& color)
{
    QTextCharFormat f;
    // Marks all font properties as set, so none is filled in from a surrounding format.
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    f.setForeground(color);
    return f;
}

// Works on its own copy, so the caller's format keeps its colour.
QTextCharFormat withColor(QTextCharFormat format, const QColor& color)
{
    format.setForeground(color);
    return format;
}

const ContentStyles& ContentStyles::of(const OstrelTheme& theme)
{
    // There are three fixed palettes, each known by its name.
    static QHash<QString, std::shared_ptr<const ContentStyles>> cache;
    // Only the name is compared, so a theme with changed colours under a known name still gets the
    // earlier styles.
    auto it = cache.constFind(theme.name);
    if (it == cache.cend())
        it = cache.insert(theme.name, std::make_shared<const ContentStyles>(make(theme)));
    return **it;
}

} // namespace ostrel
