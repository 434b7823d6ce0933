/*
 * Converts message text between what a member types and its wire form: linksToWire puts bare web
 * addresses in angle brackets, mentionsToWire turns "@name" into a bracketed mention, and
 * editableText turns mentions back into "@name" for editing. Each scans left to right, copying the
 * untouched stretch before every replacement and the tail at the end; `copied` marks where the
 * uncopied text starts. All three consult codeMask, so nothing inside code is converted. The mask
 * is indexed by positions in the input, so it must be built from the same unmodified string that
 * is scanned.
 */
#include "mention_wire.h"

#include "entity_decoding.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace ostrel {

namespace {

struct Candidate
{
    QString typed; // what follows the "@"
    QString wire;
};

// Members longest name first (roster order among equal lengths), then the special mentions.
std::vector<Candidate> candidatesFor(const QList<User>& members)
{
    std::vector<Candidate> out;
    out.reserve(size_t(members.size()) + 3);
    for (const auto& member : members) {
        if (!member.displayName().isEmpty())
            out.push_back({member.displayName(), QStringLiteral("<@%1>").arg(member.id())});
    }
    // The first match wins in mentionsToWire, so with members "Ann" and "Ann Lee" the longer name
    // must be tried first, or "@Ann Lee" would become Ann's mention followed by " Lee".
    std::stable_sort(out.begin(), out.end(),
                     [](const Candidate& a, const Candidate& b) { return a.typed.size() > b.typed.size(); });
    // Added after the sort so that they stay last: a member displayed as "here" takes precedence
    // over the special mention.
    for (const char* special : {"here", "channel", "everyone"}) {
        const QString word = QString::fromLatin1(special);
        out.push_back({word, QStringLiteral("<!%1>").arg(word)});
    }
    return out;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool startsFence(QStringView line)
{
    qsizetype i = 0;
    // U+FEFF is tested by itself because isSpace does not count it as a space.
    while (i < line.size() && (line[i].isSpace() || line[i] == QChar(0xFEFF)))
        ++i;
    return line.mid(i).startsWith(u"```");
}

// Marks every position of `text` that lies in a fenced block or a backtick span.
std::vector<bool> codeMask(const QString& text)
{
    std::vector<bool> code(size_t(text.size()), false);
    bool inFence = false;
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        const bool fenceLine = startsFence(line);
        if (inFence || fenceLine) {
            // The opening and closing fence lines are marked along with the lines between them. A
            // fence that is never closed runs to the end of the text.
            std::fill(code.begin() + lineStart, code.begin() + lineEnd, true);
            if (fenceLine)
                inFence = !inFence;
        } else {
            // "`" + at least one other character + "`", found left to right.
            for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                if (line[i] != QLatin1Char('`') || line[i + 1] == QLatin1Char('`'))
                    continue;
                const qsizetype close = line.indexOf(QLatin1Char('`'), i + 1);
                // No backtick is left on this line, so no later span can close either.
                if (close < 0)
                    break;
                std::fill(code.begin() + lineStart + i, code.begin() + lineStart + close + 1, true);
                // The closing backtick is used up and cannot open another span: in "`a`b`c`" the
                // spans are "`a`" and "`c`", and "b" stays ordinary text.
                i = close;
            }
        }
        lineStart = lineEnd + 1;
    }
    return code;
}

// Where the address starting at `at` ends, its trailing punctuation and unmatched ")" left out.
qsizetype addressEnd(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && !text[end].isSpace() && text[end] != u'<' && text[end] != u'>')
        ++end;
    for (;;) {
        if (end <= at)
            return end;
        const QChar last = text[end - 1];
        // One character goes per round, since dropping one may expose another: "page)." loses the
        // "." and then the unmatched ")".
        if (QStringView(u".,;:!?'\"*_~").contains(last)) {
            --end;
            continue;
        }
        if (last == u')') {
            const QStringView address = text.mid(at, end - at);
            // Only a surplus ")" is dropped, so "page_(a)" keeps its bracket while "page_(a))"
            // loses the last one.
            if (address.count(u'(') < address.count(u')')) {
                --end;
                continue;
            }
        }
        return end;
    }
}

// The length of the scheme ("http://" or "https://", any case) at `at`, or 0.
qsizetype schemeAt(QStringView text, qsizetype at)
{
    for (const QStringView scheme : {QStringView(u"https://"), QStringView(u"http://")}) {
        if (text.mid(at).startsWith(scheme, Qt::CaseInsensitive))
            return scheme.size();
    }
    return 0;
}

} // namespace

QString linksToWire(const QString& text)
{
    if (!text.contains(u"://"))
        return text;
    const auto code = codeMask(text);
    QString out;
    out.reserve(text.size() + 8);
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'<' && !code[size_t(i)]) {
            // Already wire form (a link, a mention): copied as it is, up to its closing bracket.
            const qsizetype close = text.indexOf(u'>', i + 1);
            // `copied` stays put, so the skipped stretch goes out unchanged with the next copy. A
            // "<" that is never closed is passed over as a plain character.
            i = close < 0 ? i + 1 : close + 1;
            continue;
        }
        const qsizetype scheme =
            code[size_t(i)] || (i > 0 && isWordChar(text[i - 1])) ? 0 : schemeAt(text, i);
        if (scheme == 0) {
            ++i;
            continue;
        }
        const qsizetype end = addressEnd(text, i);
        if (end <= i + scheme) {
            i += scheme;
            continue;
        }
        out.append(QStringView(text).mid(copied, i - copied));
        out.append(u'<');
        out.append(QStringView(text).mid(i, end - i));
        out.append(u'>');
        copied = i = end;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

QString mentionsToWire(const QString& text, const QList<User>& members)
{
    if (!text.contains(QLatin1Char('@')))
        return text;
    const auto candidates = candidatesFor(members);
    const auto code = codeMask(text);

    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    qsizetype at = text.indexOf(QLatin1Char('@'));
    while (at >= 0) {
        qsizetype next = at + 1;
        // The character before the "@" must not be a word character, which keeps a mail address
        // such as "bob@here" from becoming a mention.
        const bool mayStart = !code[size_t(at)] && (at == 0 || !isWordChar(text[at - 1]));
        if (mayStart) {
            const QStringView rest = QStringView(text).mid(at + 1);
            for (const auto& candidate : candidates) {
                if (!rest.startsWith(candidate.typed))
                    continue;
                out.append(QStringView(text).mid(copied, at - copied));
                out.append(candidate.wire);
                // For "hi @Ann Lee!" the "@" is at 3 and the name has 7 characters, so copying
                // resumes at 3 + 1 + 7 = 11, the "!". Searching from there also skips any "@"
                // inside the name itself.
                copied = at + 1 + candidate.typed.size();
                next = copied;
                break;
            }
        }
        at = text.indexOf(QLatin1Char('@'), next);
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

QString editableText(const QString& text, const QList<User>& members)
{
    // Without a "<" there can be no mention, but entities still have to be decoded.
    if (!text.contains(QLatin1Char('<')))
        return decodeEntities(text);
    QHash<QString, QString> names;
    for (const User& member : members)
        if (!member.displayName().isEmpty())
            names.insert(member.id(), member.displayName());
    const auto code = codeMask(text);

    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(QLatin1Char('<'));
    while (at >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), at + 1);
        // With no ">" ahead, no later mention can be complete; the rest is copied as the tail.
        if (close < 0)
            break;
        qsizetype next = at + 1;
        const bool mayStart = !code[size_t(at)] && (at == 0 || !isWordChar(text[at - 1]));
        const QStringView inner = QStringView(text).mid(at + 1, close - at - 1);
        QString typed;
        // An id that is not in `members`, or whose display name is empty, yields an empty string,
        // and the mention then stays in its bracketed form.
        if (mayStart && inner.startsWith(u'@'))
            typed = names.value(inner.mid(1).toString());
        else if (mayStart && (inner == u"!here" || inner == u"!channel" || inner == u"!everyone"))
            typed = inner.mid(1).toString();
        if (!typed.isEmpty()) {
            // Only the text around a mention goes through entity decoding. The name is inserted as
            // it is, so a display name that happens to contain something like "&amp;" is not
            // altered.
            appendDecodedEntities(out, QStringView(text).mid(copied, at - copied));
            out.append(u'@' + typed);
            copied = close + 1;
            next = copied;
        }
        at = text.indexOf(QLatin1Char('<'), next);
    }
    // Also decodes the code and the brackets left unconverted since the last mention, or the
    // entire text when none was replaced.
    appendDecodedEntities(out, QStringView(text).mid(copied));
    return out;
}

} // namespace ostrel
