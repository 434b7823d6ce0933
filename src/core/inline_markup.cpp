#include "inline_markup.h"

#include "emoji_shortcodes.h"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel {
namespace {

constexpr bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

constexpr int hexValue(char16_t c)
{
    if (c <= u'9')
        return c - u'0';
    return (c | 0x20) - u'a' + 10;
}

// A member id: 36 hexadecimal digits and dashes.
constexpr bool isIdChar(char16_t c)
{
    return isHexDigit(c) || c == u'-';
}

// A shortcode name: lower-case letters, digits, "_", "+" and "-".
constexpr bool isShortcodeChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'+' || c == u'-';
}

// The characters the scanner stops at: those that can open markup, and ":" (a plain run holding
// none needs no shortcode pass).
constexpr std::array<bool, 128> kStops = [] {
    std::array<bool, 128> t{};
    for (char c : {'<', '*', '_', '~', '`', '#', ':'})
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

constexpr bool isStop(char16_t c)
{
    return c < 128 && kStops[c];
}

// The first stop character at or after `p`, or `n`. Most message text is plain, so the scan looks
// at eight characters at a time where it can.
qsizetype skipPlain(const char16_t* s, qsizetype p, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i star = _mm_set1_epi16(u'*');
    const __m128i underscore = _mm_set1_epi16(u'_');
    const __m128i tilde = _mm_set1_epi16(u'~');
    const __m128i backtick = _mm_set1_epi16(u'`');
    const __m128i hash = _mm_set1_epi16(u'#');
    const __m128i colon = _mm_set1_epi16(u':');
    for (; p + 8 <= n; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const __m128i a = _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, star));
        const __m128i b = _mm_or_si128(_mm_cmpeq_epi16(v, underscore), _mm_cmpeq_epi16(v, tilde));
        const __m128i c = _mm_or_si128(_mm_cmpeq_epi16(v, backtick), _mm_cmpeq_epi16(v, hash));
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, _mm_cmpeq_epi16(v, colon)));
        if (const int mask = _mm_movemask_epi8(any))
            return p + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    while (p < n && !isStop(s[p]))
        ++p;
    return p;
}

// The shortcode table's indexes sorted by name, so a name found in the text is looked up without
// building a string.
const std::vector<qint16>& shortcodeOrder()
{
    static const std::vector<qint16> order = [] {
        const QList<EmojiEntry>& table = emojiShortcodes();
        std::vector<qint16> out(table.size());
        for (qsizetype i = 0; i < table.size(); ++i)
            out[i] = qint16(i);
        std::sort(out.begin(), out.end(), [&](qint16 a, qint16 b) {
            return QStringView(table[a].name) < QStringView(table[b].name);
        });
        return out;
    }();
    return order;
}

qint16 shortcodeIndex(QStringView name)
{
    const QList<EmojiEntry>& table = emojiShortcodes();
    const std::vector<qint16>& order = shortcodeOrder();
    const auto it = std::lower_bound(order.begin(), order.end(), name,
                                     [&](qint16 i, QStringView n) { return QStringView(table[i].name) < n; });
    if (it == order.end() || QStringView(table[*it].name) != name)
        return -1;
    return *it;
}

// The first position at or after a given one where a character occurs, remembered: the scanner asks
// from positions that only grow, so each occurrence is searched for once and a long text full of
// unclosed markers stays linear.
class NextOf
{
public:
    NextOf(QStringView text, char16_t c)
        : m_text(text)
        , m_c(c)
    {}
    // The text's length when there is none.
    qsizetype from(qsizetype pos)
    {
        if (m_pos < pos) {
            m_pos = m_text.indexOf(QChar(m_c), pos);
            if (m_pos < 0)
                m_pos = m_text.size();
        }
        return m_pos;
    }

private:
    QStringView m_text;
    char16_t m_c;
    qsizetype m_pos = -1;
};

InlineRun makeRun(InlineKind kind, qsizetype start, qsizetype end, qsizetype textStart, qsizetype textEnd,
                  bool decoded)
{
    InlineRun run;
    run.kind = kind;
    run.decoded = decoded;
    run.start = qint32(start);
    run.end = qint32(end);
    run.textStart = qint32(textStart);
    run.textEnd = qint32(textEnd);
    run.targetStart = run.textStart;
    run.targetEnd = run.textEnd;
    return run;
}

class Scanner
{
public:
    Scanner(QStringView text, QList<InlineRun>& out)
        : m_text(text)
        , m_s(text.utf16())
        , m_n(text.size())
        , m_out(out)
        , m_gt(text, u'>')
        , m_bar(text, u'|')
        , m_star(text, u'*')
        , m_underscore(text, u'_')
        , m_tilde(text, u'~')
        , m_backtick(text, u'`')
    {}

    void run()
    {
        qsizetype plainStart = 0;
        bool colon = false;
        qsizetype p = 0;
        while ((p = skipPlain(m_s, p, m_n)) < m_n) {
            const char16_t c = m_s[p];
            if (c == u':') {
                // A shortcode, known or not, is plain text to the markup: ":white_check_mark:" keeps
                // its underscores instead of opening italics. The plain pass decides what it shows.
                colon = true;
                p = shortcodeEnd(p);
                continue;
            }
            InlineRun match;
            if (!matchAt(p, c, match)) {
                ++p;
                continue;
            }
            plain(plainStart, p, colon);
            m_out.append(match);
            p = match.end;
            plainStart = p;
            colon = false;
        }
        plain(plainStart, m_n, colon);
    }

private:
    // The position after the shortcode ":name:" opening at `p`, or `p + 1` when none opens there.
    qsizetype shortcodeEnd(qsizetype p) const
    {
        qsizetype j = p + 1;
        while (j < m_n && isShortcodeChar(m_s[j]))
            ++j;
        return j > p + 1 && j < m_n && m_s[j] == u':' ? j + 1 : p + 1;
    }

    bool matchAt(qsizetype p, char16_t c, InlineRun& match)
    {
        switch (c) {
        case u'<':
            return angle(p, match);
        case u'*':
            return delimited(p, m_star, InlineKind::bold, match);
        case u'_':
            return delimited(p, m_underscore, InlineKind::italic, match);
        case u'~':
            return delimited(p, m_tilde, InlineKind::strike, match);
        case u'`':
            return delimited(p, m_backtick, InlineKind::code, match);
        case u'#':
            return colorCode(p, match);
        default:
            return false;
        }
    }

    // Mention, broadcast, labelled link and bare link, tried in that order.
    bool angle(qsizetype p, InlineRun& match)
    {
        const qsizetype idEnd = p + 2 + 36;
        if (idEnd < m_n && m_s[p + 1] == u'@' && m_s[idEnd] == u'>' &&
            std::all_of(m_s + p + 2, m_s + idEnd, isIdChar)) {
            match = makeRun(InlineKind::mention, p, idEnd + 1, p + 2, idEnd, false);
            return true;
        }
        if (p + 1 < m_n && m_s[p + 1] == u'!') {
            const QStringView rest = m_text.sliced(p + 2);
            for (QStringView word :
                 {QStringView(u"here"), QStringView(u"channel"), QStringView(u"everyone")}) {
                if (rest.size() > word.size() && rest.startsWith(word) && rest[word.size()] == u'>') {
                    match = makeRun(InlineKind::broadcast, p, p + 3 + word.size(), p + 2, p + 2 + word.size(),
                                    false);
                    return true;
                }
            }
        }
        // Both link forms end at the first ">"; a labelled link's target runs to the first "|" before it.
        const qsizetype gt = m_gt.from(p + 1);
        if (gt == m_n)
            return false;
        const qsizetype bar = m_bar.from(p + 1);
        if (bar < gt && bar > p + 1 && gt > bar + 1) {
            match = makeRun(InlineKind::link, p, gt + 1, bar + 1, gt, true);
            match.targetStart = qint32(p + 1);
            match.targetEnd = qint32(bar);
            return true;
        }
        const QStringView rest = m_text.sliced(p + 1, gt - p - 1);
        const qsizetype scheme = rest.startsWith(u"https://") ? 8 : rest.startsWith(u"http://") ? 7 : 0;
        if (scheme > 0 && rest.size() > scheme) {
            match = makeRun(InlineKind::bareLink, p, gt + 1, p + 1, gt, false);
            return true;
        }
        return false;
    }

    // Bold, italic, strike and code: at least one character, none of them the marker, between two markers.
    bool delimited(qsizetype p, NextOf& next, InlineKind kind, InlineRun& match)
    {
        const qsizetype close = next.from(p + 1);
        if (close == m_n || close == p + 1)
            return false;
        match = makeRun(kind, p, close + 1, p + 1, close, kind != InlineKind::code);
        return true;
    }

    // Six or three hex digits, with no further hex digit after them.
    bool colorCode(qsizetype p, InlineRun& match)
    {
        qsizetype digits = 0;
        while (digits < 7 && p + 1 + digits < m_n && isHexDigit(m_s[p + 1 + digits]))
            ++digits;
        if (digits != 3 && digits != 6)
            return false;
        match = makeRun(InlineKind::colorCode, p, p + 1 + digits, p, p + 1 + digits, false);
        match.color = *InlineMarkup::swatchColor(m_text.sliced(p + 1, digits));
        return true;
    }

    // Text between markup: decoded, with known shortcodes split out as emoji runs. An unknown
    // shortcode stays in the text but still uses up both its colons.
    void plain(qsizetype from, qsizetype to, bool colon)
    {
        if (from == to)
            return;
        qsizetype runStart = from;
        if (colon) {
            qsizetype q = from;
            while (true) {
                const qsizetype open = m_text.sliced(0, to).indexOf(u':', q);
                if (open < 0)
                    break;
                qsizetype j = open + 1;
                while (j < to && isShortcodeChar(m_s[j]))
                    ++j;
                if (j == open + 1 || j == to || m_s[j] != u':') {
                    q = j;
                    continue;
                }
                const qint16 index = shortcodeIndex(m_text.sliced(open + 1, j - open - 1));
                if (index >= 0) {
                    if (open > runStart)
                        m_out.append(makeRun(InlineKind::plain, runStart, open, runStart, open, true));
                    InlineRun emoji = makeRun(InlineKind::emoji, open, j + 1, open + 1, j, false);
                    emoji.emoji = index;
                    m_out.append(emoji);
                    runStart = j + 1;
                }
                q = j + 1;
            }
        }
        if (to > runStart)
            m_out.append(makeRun(InlineKind::plain, runStart, to, runStart, to, true));
    }

    QStringView m_text;
    const char16_t* m_s;
    qsizetype m_n;
    QList<InlineRun>& m_out;
    NextOf m_gt;
    NextOf m_bar;
    NextOf m_star;
    NextOf m_underscore;
    NextOf m_tilde;
    NextOf m_backtick;
};

} // namespace

void InlineMarkup::parse(QStringView text, QList<InlineRun>& out)
{
    Scanner(text, out).run();
}

QList<InlineRun> InlineMarkup::parse(QStringView text)
{
    QList<InlineRun> out;
    parse(text, out);
    return out;
}

namespace {

// A headline with its "<mark>" tags taken out and the brackets the server escaped put back, so that
// it reads as message text; every position of it knows where it came from.
struct UnmarkedHeadline
{
    QString text;
    // For each position of `text` (and its end): from[i] is the offset in the headline of character
    // i, after any tag before it; upTo[i] the offset just after character i-1, before any tag.
    QList<qint32> from;
    QList<qint32> upTo;
    // The marked stretches, in positions of `text`.
    QList<std::pair<qint32, qint32>> marks;

    void add(QStringView headline, qsizetype at, qsizetype end)
    {
        for (qsizetype p = at; p < end;) {
            qsizetype width = 1;
            QChar c = headline[p];
            if (headline.sliced(p).startsWith(u"&lt;")) {
                c = u'<';
                width = 4;
            } else if (headline.sliced(p).startsWith(u"&gt;")) {
                c = u'>';
                width = 4;
            }
            text.append(c);
            from.append(qint32(p));
            upTo.append(qint32(p + width));
            p += width;
        }
    }
};

UnmarkedHeadline unmark(QStringView headline)
{
    static constexpr QStringView open = u"<mark>";
    static constexpr QStringView close = u"</mark>";
    UnmarkedHeadline out;
    out.upTo.append(0);
    qsizetype plainStart = 0;
    for (qsizetype at = headline.indexOf(open); at >= 0; at = headline.indexOf(open, plainStart)) {
        const qsizetype end = headline.indexOf(close, at + open.size());
        if (end < 0)
            break; // no later "<mark>" can be closed either
        out.add(headline, plainStart, at);
        const qint32 markStart = qint32(out.text.size());
        out.add(headline, at + open.size(), end);
        out.marks.append({markStart, qint32(out.text.size())});
        plainStart = end + close.size();
    }
    out.add(headline, plainStart, headline.size());
    out.from.append(qint32(headline.size()));
    return out;
}

// Cuts `run` where a mark begins or ends inside what it shows: text runs into pieces of the same
// kind, each marked or not; a run shown as something other than its text (an emoji, a name) is
// marked whole when a mark touches it.
void splitAtMarks(const InlineRun& run, const QList<std::pair<qint32, qint32>>& marks, QList<InlineRun>& out)
{
    const bool whole =
        run.kind == InlineKind::emoji || run.kind == InlineKind::mention || run.kind == InlineKind::broadcast;
    QList<qint32> cuts{run.textStart};
    for (const auto& [from, to] : marks) {
        for (qint32 c : {from, to}) {
            if (!whole && c > run.textStart && c < run.textEnd)
                cuts.append(c);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.append(run.textEnd);
    const auto marked = [&](qint32 a, qint32 b) {
        return std::any_of(marks.cbegin(), marks.cend(), [&](const auto& m) {
            return a == b ? (m.first <= a && a < m.second) : (m.first < b && a < m.second);
        });
    };
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        InlineRun piece = run;
        piece.textStart = cuts[i];
        piece.textEnd = cuts[i + 1];
        if (i > 0)
            piece.start = piece.textStart;
        if (i + 2 < cuts.size())
            piece.end = piece.textEnd;
        piece.marked = whole ? marked(run.start, run.end) : marked(piece.textStart, piece.textEnd);
        if (piece.marked && piece.kind == InlineKind::plain) {
            piece.kind = InlineKind::mark;
            piece.marked = false;
        }
        out.append(piece);
    }
}

} // namespace

QList<InlineRun> InlineMarkup::parseHeadline(QStringView text)
{
    const UnmarkedHeadline unmarked = unmark(text);
    QList<InlineRun> pieces;
    for (const InlineRun& run : parse(unmarked.text))
        splitAtMarks(run, unmarked.marks, pieces);
    // Back to positions of the headline: the shown ranges exactly, the runs end to end, so the tags
    // and escaped brackets fall inside the runs around them.
    const auto start = [&](qint32 p) { return unmarked.from[p]; };
    const auto end = [&](qint32 p) { return unmarked.upTo[p]; };
    QList<InlineRun> out;
    out.reserve(pieces.size());
    for (InlineRun run : pieces) {
        run.textStart = run.textStart == run.textEnd ? end(run.textStart) : start(run.textStart);
        run.textEnd = end(run.textEnd);
        run.targetStart = start(run.targetStart);
        run.targetEnd = end(run.targetEnd);
        run.start = out.isEmpty() ? 0 : out.last().end;
        run.end = end(run.end);
        out.append(run);
    }
    if (!out.isEmpty())
        out.last().end = qint32(text.size());
    return out;
}

std::optional<quint32> InlineMarkup::swatchColor(QStringView digits)
{
    if ((digits.size() != 3 && digits.size() != 6) ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return isHexDigit(c.unicode()); }))
        return std::nullopt;
    quint32 rgb = 0;
    for (QChar c : digits) {
        const int v = hexValue(c.unicode());
        rgb = digits.size() == 3 ? (rgb << 8) | quint32(v * 17) : (rgb << 4) | quint32(v);
    }
    return 0xFF000000u | rgb;
}

} // namespace ostrel
