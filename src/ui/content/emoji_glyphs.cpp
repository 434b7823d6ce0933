#include "content/emoji_glyphs.h"

#include "theme/fonts.h"
#include "theme/text_style.h"

#include <QFontMetricsF>

namespace ostrel {
namespace {

char32_t codePointAt(QStringView text, qsizetype at, qsizetype* length)
{
    const QChar c = text.at(at);
    // An unpaired surrogate falls through as its own value with length 1, so the next unit is read
    // only when it exists.
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    }
    *length = 1;
    return c.unicode();
}

bool isPictograph(char32_t cp)
{
    return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) ||
           (cp >= 0x2300 && cp <= 0x23FF) || (cp >= 0x2B00 && cp <= 0x2BFF);
}

bool isRegionalIndicator(char32_t cp)
{
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// What may follow a pictograph within one emoji.
bool isModifier(char32_t cp)
{
    return cp == 0xFE0F || cp == 0xFE0E || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}

} // namespace

qsizetype EmojiGlyphs::clusterEnd(QStringView text, qsizetype at)
{
    // Ends early for Latin text: the lowest pictograph is U+2300, and surrogates lie higher still.
    // `at` must be a valid index.
    if (text.at(at).unicode() < 0x2300)
        return at;
    qsizetype length = 0;
    const char32_t first = codePointAt(text, at, &length);
    if (!isPictograph(first))
        return at;
    qsizetype end = at + length;
    // Indicators also pass isPictograph(), so they are taken here, two at most: four in a row give
    // two clusters of 4 units each.
    if (isRegionalIndicator(first)) {
        if (end < text.size() && isRegionalIndicator(codePointAt(text, end, &length)))
            end += length;
        return end;
    }
    while (end < text.size()) {
        const char32_t next = codePointAt(text, end, &length);
        if (isModifier(next)) {
            end += length;
            continue;
        }
        // A joiner counts only with a pictograph behind it: two surrogate pairs joined this way
        // end at 2 + 1 + 2 = 5 units, while a trailing joiner stays outside.
        if (next == 0x200D && end + 1 < text.size()) {
            qsizetype joinedLength = 0;
            if (isPictograph(codePointAt(text, end + 1, &joinedLength))) {
                end += 1 + joinedLength;
                continue;
            }
        }
        break;
    }
    return end;
}

const EmojiGlyphs::Glyph& EmojiGlyphs::of(const QString& cluster, int pixelSize)
{
    static QHash<QString, Glyph> cache;
    const QString key = QString::number(pixelSize) + u'/' + cluster;
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    const QFont font = TextStyle::body.at(pixelSize).font();
    Glyph g;
    g.text.setTextFormat(Qt::PlainText);
    g.text.setText(cluster);
    g.text.prepare(QTransform(), font);
    g.font = font;
    const QFontMetricsF metrics(font);
    g.advance = metrics.horizontalAdvance(cluster);
    g.ascent = metrics.ascent();
    return *cache.insert(key, g);
}

} // namespace ostrel
