#include "sidebar_order.h"

#include <algorithm>
#include <vector>

namespace {

// A decimal number as sign and significant digits: no leading zeros in the whole part, no trailing
// zeros in the fraction, sign 0 for zero (and for anything unreadable).
struct DecimalKey
{
    int sign = 0;
    QStringView whole;
    QStringView fraction;
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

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
    if (i != n || (wholeEnd - wholeStart) + (fractionEnd - fractionStart) == 0)
        return {};

    DecimalKey key;
    key.whole = text.sliced(wholeStart, wholeEnd - wholeStart);
    while (!key.whole.isEmpty() && key.whole.front() == u'0')
        key.whole = key.whole.sliced(1);
    key.fraction = text.sliced(fractionStart, fractionEnd - fractionStart);
    while (!key.fraction.isEmpty() && key.fraction.back() == u'0')
        key.fraction.chop(1);
    if (key.whole.isEmpty() && key.fraction.isEmpty())
        return {};
    key.sign = negative ? -1 : 1;
    return key;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int compareKeys(const DecimalKey& a, const DecimalKey& b)
{
    if (a.sign != b.sign)
        return a.sign < b.sign ? -1 : 1;
    if (a.sign == 0)
        return 0;
    int magnitude = 0;
    if (a.whole.size() != b.whole.size())
        magnitude = a.whole.size() < b.whole.size() ? -1 : 1;
    else if (const int w = sign(a.whole.compare(b.whole)); w != 0)
        magnitude = w;
    else
        magnitude = sign(a.fraction.compare(b.fraction));
    return a.sign * magnitude;
}

} // namespace

bool isSidebarSortMode(const QString& mode)
{
    return mode == u"alphabetical" || mode == u"recent" || mode == u"unread";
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
    struct Row
    {
        const Conversation* conversation;
        DecimalKey recency;
        bool unread;
        QString label;
    };

    const bool alphabetical = filter.sort == u"alphabetical";
    const bool unreadFirst = filter.sort == u"unread";

    std::vector<Row> rows;
    rows.reserve(conversations.size());
    for (const auto& c : conversations) {
        if (filter.hideMuted && c.isMuted())
            continue;
        if (filter.activeIds && !filter.activeIds->contains(c.id()))
            continue;
        const bool unread = isUnreadConversation(c);
        if (filter.unreadsOnly && !unread)
            continue;
        Row row{&c, {}, unread, {}};
        if (alphabetical)
            row.label = label(c).toLower();
        else
            row.recency = decimalKey(c.latestTs());
        rows.push_back(std::move(row));
    }

    if (alphabetical) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row& a, const Row& b) { return a.label.compare(b.label) < 0; });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [unreadFirst](const Row& a, const Row& b) {
            if (unreadFirst && a.unread != b.unread)
                return a.unread;
            return compareKeys(a.recency, b.recency) > 0;
        });
    }

    QList<Conversation> out;
    out.reserve(qsizetype(rows.size()));
    for (const auto& row : rows)
        out.append(*row.conversation);
    return out;
}

std::optional<qsizetype> unreadStepIndex(const QList<Conversation>& conversations, qsizetype selected,
                                         int direction)
{
    const qsizetype n = conversations.size();
    if (n == 0)
        return std::nullopt;
    qsizetype s = selected;
    if (s < 0 || s >= n)
        s = direction > 0 ? -1 : n;
    for (qsizetype i = 1; i <= n; ++i) {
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
    const qsizetype s = selected >= 0 && selected < count ? selected : 0;
    return ((s + direction) % count + count) % count;
}
