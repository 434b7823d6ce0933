#include "spell_words.h"

#include "composer_text.h"

#include <algorithm>

namespace ostrel {
namespace {

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

// Whether the token (a run without whitespace) is something other than prose.
bool isNonProseToken(QStringView token)
{
    if (token.contains(u"://") || token.startsWith(u"www.", Qt::CaseInsensitive) ||
        token.startsWith(u"mailto:", Qt::CaseInsensitive))
        return true;
    if (token.contains(u'@'))
        return true;
    // Markers may stand in front: "*#general*" is still a channel name.
    qsizetype i = 0;
    while (i < token.size() && (token[i] == u'*' || token[i] == u'_' || token[i] == u'~' || token[i] == u'('))
        ++i;
    if (i < token.size() && token[i] == u'#')
        return true;
    // An emoji shortcode: ":name:" with at least one character between the colons.
    const qsizetype open = token.indexOf(u':');
    return open >= 0 && token.indexOf(u':', open + 2) > open;
}

// The ranges of code: backtick spans and fenced blocks (a line whose left-trimmed text starts with
// three backticks opens or closes one).
QList<WordRange> codeRanges(QStringView text, const QList<ComposerSpan>& spans)
{
    QList<WordRange> ranges;
    qsizetype fenceStart = -1;
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        if (text.mid(lineStart, lineEnd - lineStart).trimmed().startsWith(u"```")) {
            if (fenceStart < 0) {
                fenceStart = lineStart;
            } else {
                ranges.append({fenceStart, lineEnd - fenceStart});
                fenceStart = -1;
            }
        }
        lineStart = lineEnd + 1;
    }
    if (fenceStart >= 0)
        ranges.append({fenceStart, text.size() - fenceStart});
    for (const ComposerSpan& span : spans)
        if (span.code())
            ranges.append({span.start, span.length()});
    return ranges;
}

bool insideAny(const QList<WordRange>& ranges, qsizetype pos)
{
    for (const WordRange& r : ranges)
        if (pos >= r.start && pos < r.end())
            return true;
    return false;
}

} // namespace

QList<WordRange> spellCheckWords(QStringView text)
{
    return spellCheckWords(text, parseComposerSpans(text));
}

QList<WordRange> spellCheckWords(QStringView text, const QList<ComposerSpan>& spans)
{
    QList<WordRange> words;
    if (text.isEmpty())
        return words;
    const QList<WordRange> code = codeRanges(text, spans);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype tokenStart = i;
        while (i < n && !text[i].isSpace())
            ++i;
        const QStringView token = text.mid(tokenStart, i - tokenStart);
        if (token.isEmpty() || isNonProseToken(token))
            continue;
        // An identifier ("v2", "snake_case") is skipped whole; markers and punctuation around the token
        // do not count.
        qsizetype first = 0;
        qsizetype last = token.size();
        while (first < last && !token[first].isLetterOrNumber())
            ++first;
        while (last > first && !token[last - 1].isLetterOrNumber())
            --last;
        const QStringView core = token.mid(first, last - first);
        if (core.contains(u'_') || std::any_of(core.begin(), core.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        qsizetype j = 0;
        while (j < token.size()) {
            if (!token[j].isLetter()) {
                ++j;
                continue;
            }
            const qsizetype wordStart = j;
            while (j < token.size() &&
                   (token[j].isLetter() || token[j].isMark() ||
                    (isApostrophe(token[j]) && j + 1 < token.size() && token[j + 1].isLetter())))
                ++j;
            const qsizetype start = tokenStart + wordStart;
            if (!insideAny(code, start))
                words.append({start, j - wordStart});
        }
    }
    return words;
}

} // namespace ostrel
