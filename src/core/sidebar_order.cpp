/*
 * Orders the sidebar's conversations and steps a selection through them. Timestamps are parsed by
 * decimalKey and compared by compareKeys, so long digit strings order exactly. sidebarOrder
 * filters and sorts from scratch, while SidebarOrderCache keeps the last source list, its sort
 * keys and the result, and places just the changed conversations again when it can. Both paths
 * have to apply the same filter and ordering rules, or the cached list would drift from a fresh
 * one. isUnreadConversation is the one test behind the unread filter, the unread sort and unread
 * stepping.
 */
#include "sidebar_order.h"

#include <algorithm>
#include <vector>

namespace ostrel {

namespace {

// A decimal number as sign and significant digits: no leading zeros in the whole part, no trailing
// zeros in the fraction, sign 0 for zero (and for anything unreadable).
struct DecimalKey
{
    // The two parts are views into the parsed text, so that text must outlive the key wherever the
    // views are still read.
    int sign = 0;
    QStringView whole;
    QStringView fraction;
    // Both parts as integers (the fraction scaled to 18 digits) when they fit, which every real
    // timestamp does: sorting then compares two integers instead of two digit strings.
    bool fits = false;
    quint64 wholeValue = 0;
    quint64 fractionValue = 0;
};

// Eighteen nines are below the quint64 limit, so digitsValue cannot overflow for parts of this
// length.
constexpr qsizetype kMaxFastDigits = 18;

// Missing digits on the right count as zeros: with width 18, "5" gives 500000000000000000 and "45"
// gives 450000000000000000, so .5 ranks above .45.
quint64 digitsValue(QStringView digits, qsizetype width)
{
    quint64 value = 0;
    for (qsizetype i = 0; i < width; ++i)
        value = value * 10 + (i < digits.size() ? quint64(digits[i].unicode() - u'0') : 0);
    return value;
}

// ASCII digits only. QChar::isDigit also accepts digits of other scripts, for which subtracting
// u'0' in digitsValue would give wrong values.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Scans sign, whole digits, point and fraction, then trims the zeros that carry no value. "007.50"
// becomes whole "7" and fraction "5", the same key as "7.5"; "5." and ".5" are both accepted.
DecimalKey decimalKey(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype wholeStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    const qsizetype wholeEnd = i;
    qsizetype fractionStart = i;
    qsizetype fractionEnd = i;
    if (i < n && text[i] == u'.') {
        fractionStart = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        fractionEnd = i;
    }
    // Leftover characters or no digit at all ("", "-", ".", "12a") give the zero key.
    if (i != n || (wholeEnd - wholeStart) + (fractionEnd - fractionStart) == 0)
        return {};

    DecimalKey key;
    key.whole = text.sliced(wholeStart, wholeEnd - wholeStart);
    while (!key.whole.isEmpty() && key.whole.front() == u'0')
        key.whole = key.whole.sliced(1);
    key.fraction = text.sliced(fractionStart, fractionEnd - fractionStart);
    while (!key.fraction.isEmpty() && key.fraction.back() == u'0')
        key.fraction.chop(1);
    // Zero loses its sign here, so "-0.00" equals "0".
    if (key.whole.isEmpty() && key.fraction.isEmpty())
        return {};
    key.sign = negative ? -1 : 1;
    key.fits = key.whole.size() <= kMaxFastDigits && key.fraction.size() <= kMaxFastDigits;
    if (key.fits) {
        key.wholeValue = digitsValue(key.whole, key.whole.size());
        key.fractionValue = digitsValue(key.fraction, kMaxFastDigits);
    }
    return key;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Signs decide first, then magnitudes. The digit-string branches rely on the trimming in
// decimalKey: without leading zeros a longer whole part is larger, and fractions compare correctly
// from the left whatever their lengths.
int compareKeys(const DecimalKey& a, const DecimalKey& b)
{
    if (a.sign != b.sign)
        return a.sign < b.sign ? -1 : 1;
    if (a.sign == 0)
        return 0;
    int magnitude = 0;
    if (a.fits && b.fits) {
        if (a.wholeValue != b.wholeValue)
            magnitude = a.wholeValue < b.wholeValue ? -1 : 1;
        else if (a.fractionValue != b.fractionValue)
            magnitude = a.fractionValue < b.fractionValue ? -1 : 1;
    } else if (a.whole.size() != b.whole.size())
        magnitude = a.whole.size() < b.whole.size() ? -1 : 1;
    else if (const int w = sign(a.whole.compare(b.whole)); w != 0)
        magnitude = w;
    else
        magnitude = sign(a.fraction.compare(b.fraction));
    // A negative sign reverses the magnitude order: for -2 and -3 the magnitude is -1, and the
    // result 1 puts -2 above -3.
    return a.sign * magnitude;
}

} // namespace

QString sidebarSortName(SidebarSort sort)
{
    switch (sort) {
    case SidebarSort::alphabetical:
        return QStringLiteral("alphabetical");
    case SidebarSort::unread:
        return QStringLiteral("unread");
    case SidebarSort::recent:
        break;
    }
    return QStringLiteral("recent");
}

// Tries each mode's own name, so reading and writing cannot disagree. The match is exact and
// case-sensitive: "Recent" gives none. A new mode must be added to this list as well as to
// sidebarSortName.
std::optional<SidebarSort> parseSidebarSort(const QString& name)
{
    for (const auto sort : {SidebarSort::alphabetical, SidebarSort::recent, SidebarSort::unread}) {
        if (name == sidebarSortName(sort))
            return sort;
    }
    return std::nullopt;
}

SidebarSort sidebarSortFromName(const QString& name)
{
    return parseSidebarSort(name).value_or(SidebarSort::recent);
}

bool isUnreadConversation(const Conversation& conversation)
{
    return (conversation.unreadDisplay() > 0 && !conversation.isMuted()) || conversation.badgeCount() > 0;
}

int compareDecimalText(QStringView a, QStringView b)
{
    return compareKeys(decimalKey(a), decimalKey(b));
}

QList<Conversation> sidebarOrder(const QList<Conversation>& conversations, const SidebarFilter& filter,
                                 const std::function<QString(const Conversation&)>& label)
{
    const auto kept = [&filter](const Conversation& c) {
        if (filter.hideMuted && c.isMuted())
            return false;
        // A null set means no filter, whereas an empty set drops every conversation.
        if (filter.activeIds && !filter.activeIds->contains(c.id()))
            return false;
        return !filter.unreadsOnly || isUnreadConversation(c);
    };

    // Small rows are sorted; the conversations are copied out once, in their final order.
    std::vector<const Conversation*> order;
    if (filter.sort == SidebarSort::alphabetical) {
        // The label is computed and lower-cased once per row rather than in each comparison.
        std::vector<std::pair<QString, const Conversation*>> rows;
        rows.reserve(size_t(conversations.size()));
        for (const auto& c : conversations) {
            if (kept(c))
                rows.emplace_back(label(c).toLower(), &c);
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        order.reserve(rows.size());
        for (const auto& row : rows)
            order.push_back(row.second);
    } else {
        struct Row
        {
            DecimalKey recency;
            bool unread;
            const Conversation* conversation;
        };
        // Outside the unread mode the flag stays false in every row, so the comparison below falls
        // through to recency.
        const bool unreadFirst = filter.sort == SidebarSort::unread;
        std::vector<Row> rows;
        rows.reserve(size_t(conversations.size()));
        for (const auto& c : conversations) {
            if (kept(c))
                rows.push_back({decimalKey(c.latestTs()), unreadFirst && isUnreadConversation(c), &c});
        }
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            if (a.unread != b.unread)
                return a.unread;
            return compareKeys(a.recency, b.recency) > 0;
        });
        order.reserve(rows.size());
        for (const auto& row : rows)
            order.push_back(row.conversation);
    }

    QList<Conversation> out;
    out.reserve(qsizetype(order.size()));
    for (const Conversation* c : order)
        out.append(*c);
    return out;
}

// One listed conversation: what it sorts by and where it is in the server's list (which breaks
// ties, as the stable sort does).
struct SidebarOrderRow
{
    // Filled in alphabetical mode only; the recency fields and the unread flag are filled in the
    // other two modes.
    QString label;
    // The key reads this text, which the row holds so the key outlives the list it came from.
    QString recencyText;
    // Its views survive moving the row within the vector, because moving a QString hands over its
    // character buffer without relocating it.
    DecimalKey recency;
    bool unread = false;
    qsizetype index = 0;
};

// Invariant: rows is sorted by before(), and result[k] is the conversation of rows[k]. Each
// insertion or removal must be made in both at the same position.
struct SidebarOrderCache::State
{
    QList<Conversation> source;
    SidebarSort sort = SidebarSort::recent;
    std::vector<SidebarOrderRow> rows;
    QList<Conversation> result;

    // The index is unique per row, so two different rows never tie and each row has exactly one
    // place.
    [[nodiscard]] bool before(const SidebarOrderRow& a, const SidebarOrderRow& b) const
    {
        if (sort == SidebarSort::alphabetical) {
            if (const int c = a.label.compare(b.label); c != 0)
                return c < 0;
            return a.index < b.index;
        }
        if (a.unread != b.unread)
            return a.unread;
        if (const int c = compareKeys(a.recency, b.recency); c != 0)
            return c > 0;
        return a.index < b.index;
    }
};

namespace {

// Past this many changed conversations the order is computed afresh.
constexpr qsizetype kMostReplaced = 64;

// Repeats the tests of the lambda in sidebarOrder; a change to one belongs in the other.
bool keptBy(const SidebarFilter& filter, const Conversation& c)
{
    if (filter.hideMuted && c.isMuted())
        return false;
    if (filter.activeIds && !filter.activeIds->contains(c.id()))
        return false;
    return !filter.unreadsOnly || isUnreadConversation(c);
}

SidebarOrderRow rowOf(const Conversation& c, qsizetype index, const SidebarFilter& filter,
                      const SidebarOrderCache::Label& label)
{
    SidebarOrderRow row;
    row.index = index;
    if (filter.sort == SidebarSort::alphabetical) {
        row.label = label(c).toLower();
    } else {
        row.recencyText = c.latestTs();
        // Parsed from the row's own string, not from the conversation, so the views point at text
        // the row owns.
        row.recency = decimalKey(row.recencyText);
        row.unread = filter.sort == SidebarSort::unread && isUnreadConversation(c);
    }
    return row;
}

} // namespace

// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
SidebarOrderCache::SidebarOrderCache() = default;
SidebarOrderCache::~SidebarOrderCache() = default;

void SidebarOrderCache::reset()
{
    m_state.reset();
}

QList<Conversation> SidebarOrderCache::current() const
{
    return m_state ? m_state->result : QList<Conversation>();
}

// The returned reference points into the state. A later call may alter that list or replace the
// state, and reset() destroys it, so a caller that needs the list longer has to copy it.
const QList<Conversation>& SidebarOrderCache::order(const QList<Conversation>& conversations,
                                                    const SidebarFilter& filter, const Label& label,
                                                    bool sameContext)
{
    // The conversations that differ from the last list, when the list kept its ids and order.
    std::vector<qsizetype> changed;
    // Of the filter only the sort mode is checked here; the rest is taken from sameContext.
    // Passing true after hideMuted changed would leave untouched conversations filtered by the old
    // setting.
    bool incremental = sameContext && m_state && m_state->sort == filter.sort &&
                       m_state->source.size() == conversations.size();
    // Lists sharing storage are identical, so the scan is skipped, changed stays empty and the
    // kept result is returned as it is.
    if (incremental && !m_state->source.isSharedWith(conversations)) {
        for (qsizetype i = 0; i < conversations.size() && incremental; ++i) {
            const Conversation& now = conversations.at(i);
            const Conversation& was = m_state->source.at(i);
            if (now.sameAs(was))
                continue;
            // The count is tested before the push: the 64th change sees 63 and passes, the 65th
            // sees 64 and forces a fresh order. A different id means the list itself moved, which
            // makes the stored indexes useless.
            incremental = now.id() == was.id() && qsizetype(changed.size()) < kMostReplaced;
            changed.push_back(i);
        }
    }
    if (!incremental) {
        m_state = std::make_unique<State>();
        m_state->sort = filter.sort;
        m_state->rows.reserve(size_t(conversations.size()));
        for (qsizetype i = 0; i < conversations.size(); ++i) {
            if (keptBy(filter, conversations.at(i)))
                m_state->rows.push_back(rowOf(conversations.at(i), i, filter, label));
        }
        // A plain sort suffices, since the index tie-break already keeps the server's order.
        std::sort(
            m_state->rows.begin(), m_state->rows.end(),
            [this](const SidebarOrderRow& a, const SidebarOrderRow& b) { return m_state->before(a, b); });
        m_state->result.reserve(qsizetype(m_state->rows.size()));
        for (const SidebarOrderRow& row : m_state->rows)
            m_state->result.append(conversations.at(row.index));
        m_state->source = conversations;
        return m_state->result;
    }

    State& st = *m_state;
    st.source = conversations;
    for (const qsizetype i : changed) {
        // Searched by index because the row still carries its old key, so a binary search with the
        // new one could miss it. A conversation that was filtered out has no row.
        const auto at = std::find_if(st.rows.begin(), st.rows.end(),
                                     [i](const SidebarOrderRow& r) { return r.index == i; });
        if (at != st.rows.end()) {
            // Taken before the erase, which invalidates the iterator.
            const auto position = at - st.rows.begin();
            st.rows.erase(at);
            st.result.removeAt(position);
        }
        const Conversation& c = conversations.at(i);
        if (!keptBy(filter, c))
            continue;
        SidebarOrderRow row = rowOf(c, i, filter, label);
        // Rows still waiting for their turn hold old keys, but the vector remains sorted by the
        // keys it holds, so the binary search is valid.
        const auto place = std::lower_bound(
            st.rows.begin(), st.rows.end(), row,
            [&st](const SidebarOrderRow& a, const SidebarOrderRow& b) { return st.before(a, b); });
        // The result goes first: inserting into rows invalidates place.
        st.result.insert(place - st.rows.begin(), c);
        st.rows.insert(place, std::move(row));
    }
    // The rows left alone hold records equal to the new list's.
    return st.result;
}

std::optional<qsizetype> unreadStepIndex(const QList<Conversation>& conversations, qsizetype selected,
                                         int direction)
{
    const qsizetype n = conversations.size();
    if (n == 0)
        return std::nullopt;
    qsizetype s = selected;
    // Starting just outside the list makes the first step land on index 0 going forward, or n - 1
    // going back.
    if (s < 0 || s >= n)
        s = direction > 0 ? -1 : n;
    for (qsizetype i = 1; i <= n; ++i) {
        // The added n corrects the negative remainder C++ gives: with n = 5, s = 1 and direction
        // -1 the walk visits 0, 4, 3, 2 and finally 1.
        const qsizetype at = ((s + direction * i) % n + n) % n;
        if (isUnreadConversation(conversations.at(at)))
            return at;
    }
    return std::nullopt;
}

std::optional<qsizetype> conversationStepIndex(qsizetype count, qsizetype selected, int direction)
{
    if (count <= 0)
        return std::nullopt;
    // With five conversations and no selection, +1 therefore gives index 1 and -1 gives index 4.
    const qsizetype s = selected >= 0 && selected < count ? selected : 0;
    return ((s + direction) % count + count) % count;
}

} // namespace ostrel
