/*
 * Splits source text into comment, string, number and keyword tokens and gives each kind its look.
 * CodeLanguage::forTag() picks a rule set from a table that is built once and shared, and
 * highlight() scans the text from left to right under those rules. At each position it tries
 * comments first, then strings, numbers and words. The scanning helpers answer with the end of a
 * match or -1, and a character that fits nothing is passed over without a token.
 */
#include "code_language.h"

#include <QString>

#include <algorithm>
#include <array>

namespace ostrel {
namespace {

// Sorts by UTF-16 code unit, so upper case comes before lower case ("True" before "and"). The
// binary search in isKeyword() depends on this order. N also ties each list to the size declared
// for its member: adding a word without raising that size does not compile.
template <size_t N> std::array<QStringView, N> sortedWords(std::array<QStringView, N> words)
{
    std::sort(words.begin(), words.end());
    return words;
}

// The rules of every language in the table; "dart" and any tag the table does not list use the first.
struct Languages
{
    std::array<QStringView, 63> dartWords = sortedWords(std::to_array<QStringView>({
        u"var",     u"final",   u"const",    u"void",    u"int",        u"double",  u"num",      u"bool",
        u"String",  u"dynamic", u"class",    u"extends", u"implements", u"with",    u"mixin",    u"enum",
        u"return",  u"if",      u"else",     u"for",     u"while",      u"do",      u"switch",   u"case",
        u"default", u"break",   u"continue", u"new",     u"this",       u"super",   u"import",   u"export",
        u"library", u"part",    u"as",       u"show",    u"hide",       u"async",   u"await",    u"yield",
        u"true",    u"false",   u"null",     u"static",  u"get",        u"set",     u"factory",  u"in",
        u"is",      u"late",    u"required", u"try",     u"catch",      u"finally", u"throw",    u"rethrow",
        u"assert",  u"Future",  u"List",     u"Map",     u"Set",        u"Widget",  u"override",
    }));
    std::array<QStringView, 50> jsWords = sortedWords(std::to_array<QStringView>({
        u"var",        u"let",       u"const",   u"function", u"return",  u"if",      u"else",      u"for",
        u"while",      u"do",        u"switch",  u"case",     u"default", u"break",   u"continue",  u"new",
        u"this",       u"class",     u"extends", u"super",    u"import",  u"export",  u"from",      u"as",
        u"async",      u"await",     u"yield",   u"true",     u"false",   u"null",    u"undefined", u"typeof",
        u"instanceof", u"of",        u"in",      u"try",      u"catch",   u"finally", u"throw",     u"delete",
        u"void",       u"interface", u"type",    u"enum",     u"public",  u"private", u"readonly",  u"string",
        u"number",     u"boolean",
    }));
    std::array<QStringView, 47> goWords = sortedWords(std::to_array<QStringView>({
        u"package", u"import",  u"func",   u"var",     u"const",  u"type",     u"struct",      u"interface",
        u"map",     u"chan",    u"go",     u"defer",   u"return", u"if",       u"else",        u"for",
        u"range",   u"switch",  u"case",   u"default", u"break",  u"continue", u"fallthrough", u"select",
        u"true",    u"false",   u"nil",    u"iota",    u"string", u"int",      u"int64",       u"uint",
        u"uint64",  u"float64", u"byte",   u"rune",    u"error",  u"bool",     u"make",        u"new",
        u"len",     u"cap",     u"append", u"copy",    u"delete", u"panic",    u"recover",
    }));
    std::array<QStringView, 36> pythonWords = sortedWords(std::to_array<QStringView>({
        u"def",   u"return", u"if",       u"elif",   u"else",    u"for",  u"while",  u"import", u"from",
        u"as",    u"class",  u"try",      u"except", u"finally", u"with", u"lambda", u"True",   u"False",
        u"None",  u"and",    u"or",       u"not",    u"in",      u"is",   u"pass",   u"break",  u"continue",
        u"yield", u"global", u"nonlocal", u"raise",  u"assert",  u"del",  u"async",  u"await",  u"self",
    }));
    std::array<QStringView, 22> shellWords = sortedWords(std::to_array<QStringView>({
        u"if",    u"then",   u"else",   u"elif", u"fi",    u"for",      u"in",   u"do",
        u"done",  u"while",  u"until",  u"case", u"esac",  u"function", u"echo", u"export",
        u"local", u"return", u"source", u"set",  u"unset", u"read",
    }));
    std::array<QStringView, 3> jsonWords =
        sortedWords(std::to_array<QStringView>({u"true", u"false", u"null"}));

    // Each rule set keeps a span into its word array, not a copy of the words. The arrays are
    // declared first because members are initialised in declaration order. A copied Languages
    // would still point into the arrays of the object it came from.
    CodeLanguage dart{u"//", true, dartWords};
    CodeLanguage js{u"//", true, jsWords};
    CodeLanguage go{u"//", true, goWords};
    CodeLanguage python{u"#", false, pythonWords};
    CodeLanguage shell{u"#", false, shellWords};
    CodeLanguage json{u"//", true, jsonWords};
};

// The table is built on the first call, once even if several threads arrive together, and lives
// until the program exits. References handed out by forTag() therefore stay valid.
const Languages& languages()
{
    static const Languages table;
    return table;
}

constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool isIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

constexpr bool isWordChar(char16_t c)
{
    return isIdentStart(c) || isDigit(c);
}

// Consulted only for the character after a backslash in stringEnd(); without a backslash, only a
// line feed ends the search for a closing quote.
constexpr bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// A quoted string on one line, backslash escaping the next character; -1 when it is not closed.
qsizetype stringEnd(QStringView code, qsizetype p)
{
    // Expects a quote at `p` and returns the index just past its partner, so a match is at least p
    // + 2 and can't be confused with -1. The other quote character is ordinary content.
    const char16_t quote = code[p].unicode();
    for (qsizetype i = p + 1; i < code.size(); ++i) {
        const char16_t c = code[i].unicode();
        if (c == quote)
            return i + 1;
        if (c == u'\\') {
            if (i + 1 == code.size() || isLineBreak(code[i + 1].unicode()))
                return -1;
            // Steps over the escaped character, so an escaped quote does not close the string: in
            // "a\"b" with its outer quotes, the quote at 3 is skipped and the one at 5 gives the
            // end 6.
            ++i;
        } else if (c == u'\n') {
            return -1;
        }
    }
    return -1;
}

// Digits and underscores, then an optional fraction, standing as a whole word: "12.5" is one number,
// "12.5x" only "12", "12x" none. -1 when there is none at `p`.
qsizetype numberEnd(QStringView code, qsizetype p)
{
    const qsizetype n = code.size();
    // Expects a digit at `p`. A digit that continues a word, like the 1 in "x1", does not begin a
    // number.
    if (p > 0 && isWordChar(code[p - 1].unicode()))
        return -1;
    qsizetype e = p + 1;
    while (e < n && (isDigit(code[e].unicode()) || code[e] == u'_'))
        ++e;
    // The dot belongs to the number only when a digit follows, so "3.max" gives "3". If the
    // fraction runs into a word character, the result falls back to the whole part: for "12.5x", f
    // stops at 4 on the "x" and the dot at 2 lets the last check return 2.
    if (e + 1 < n && code[e] == u'.' && isDigit(code[e + 1].unicode())) {
        qsizetype f = e + 2;
        while (f < n && isDigit(code[f].unicode()))
            ++f;
        if (f == n || !isWordChar(code[f].unicode()))
            return f;
    }
    if (e == n || !isWordChar(code[e].unicode()))
        return e;
    return -1;
}

} // namespace

CodeTokenStyle codeTokenStyle(CodeTokenKind kind)
{
    // There is no default case, so a compiler that checks enum switches can report a kind added
    // later. Keywords leave the switch and take the final return. The values are colour, bold,
    // italic.
    switch (kind) {
    case CodeTokenKind::comment:
        return {0xFF636C76, false, true};
    case CodeTokenKind::string:
        return {0xFF067D17, false, false};
    case CodeTokenKind::number:
        return {0xFF0550AE, false, false};
    case CodeTokenKind::keyword:
        break;
    }
    return {0xFF8250DF, true, false};
}

const CodeLanguage& CodeLanguage::forTag(QStringView tag)
{
    // Tags match as whole words after lower-casing, so "TSX" selects the js rules. Each branch
    // returns a reference into the shared table, and an empty tag reaches the last line like an
    // unlisted one.
    const Languages& l = languages();
    const QString t = tag.toString().toLower();
    if (t == u"js" || t == u"javascript" || t == u"jsx" || t == u"ts" || t == u"typescript" || t == u"tsx")
        return l.js;
    if (t == u"go" || t == u"golang")
        return l.go;
    if (t == u"py" || t == u"python")
        return l.python;
    if (t == u"sh" || t == u"bash" || t == u"shell" || t == u"zsh")
        return l.shell;
    if (t == u"json" || t == u"jsonc")
        return l.json;
    return l.dart;
}

bool CodeLanguage::isKeyword(QStringView word) const
{
    // Compares exact code units: under the Python rules "True" is a keyword and "true" is not.
    return std::binary_search(m_keywords.begin(), m_keywords.end(), word);
}

QList<CodeToken> CodeLanguage::highlight(QStringView code) const
{
    QList<CodeToken> out;
    const qsizetype n = code.size();
    // Returns the token's end so that the caller can move `p` past it in the same statement.
    // Offsets count UTF-16 units.
    const auto add = [&](CodeTokenKind kind, qsizetype start, qsizetype end) {
        out.append({kind, qint32(start), qint32(end)});
        return end;
    };
    // Where the next "*/" is, remembered: code full of "/*" that never close stays linear.
    qsizetype nextClose = -1;
    qsizetype p = 0;
    while (p < n) {
        const char16_t c = code[p].unicode();
        if (m_blockComments && c == u'/' && p + 1 < n && code[p + 1] == u'*') {
            if (nextClose < p + 2) {
                nextClose = code.indexOf(u"*/", p + 2);
                if (nextClose < 0)
                    nextClose = n; // none from here on
            }
            if (nextClose < n) {
                p = add(CodeTokenKind::comment, p, nextClose + 2);
                continue;
            }
        }
        // An unclosed block comment also gets here and is then read as ordinary code. The line
        // feed stays outside the token.
        if (code.sliced(p).startsWith(m_lineComment)) {
            qsizetype end = code.indexOf(u'\n', p);
            p = add(CodeTokenKind::comment, p, end < 0 ? n : end);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // With no closing quote, only the quote itself is skipped and the rest of the line is
            // still scanned for tokens.
            if (const qsizetype end = stringEnd(code, p); end > 0) {
                p = add(CodeTokenKind::string, p, end);
                continue;
            }
        } else if (isDigit(c)) {
            if (const qsizetype end = numberEnd(code, p); end > 0) {
                p = add(CodeTokenKind::number, p, end);
                continue;
            }
        } else if (isIdentStart(c)) {
            // Takes the whole word before looking it up, so "format" does not light up its "for"
            // and the digits in "x12" are not seen as a number. `p` moves past the word whether or
            // not it is a keyword.
            qsizetype end = p + 1;
            while (end < n && isWordChar(code[end].unicode()))
                ++end;
            if (isKeyword(code.sliced(p, end - p)))
                add(CodeTokenKind::keyword, p, end);
            p = end;
            continue;
        }
        // Guarantees progress after a failed string, number or block comment and for all other
        // characters, such as spaces and operators.
        ++p;
    }
    return out;
}

} // namespace ostrel
