/*
 * Reads the member's display preferences from JSON and derives changed copies of them. Defaults
 * come from the constructor and from the fallbacks in fromJson, and the two must agree so that an
 * empty object equals a default-constructed value. The section order passes through
 * reconcileSectionOrder on both reading and copying, so it stays a full permutation of the known
 * ids. The mark-as-read text is checked against its known values when it is read from JSON.
 */
#include "display_prefs.h"

#include "json_read.h"

namespace ostrel {

namespace {

const QString& defaultMarkAsRead()
{
    static const QString value = QStringLiteral("left_off_and_read");
    return value;
}

// Any value that is not one of the three known texts, whatever its type, means the default.
QString markAsReadFrom(const QJsonValue& v)
{
    // toString() gives an empty text for a value that is not a string, so a wrong type ends at the
    // default too.
    const QString text = v.toString();
    if (text == QLatin1StringView("left_off_and_read") || text == QLatin1StringView("newest_and_read") ||
        text == QLatin1StringView("newest_keep_unread"))
        return text;
    return defaultMarkAsRead();
}

} // namespace

const QStringList& defaultSectionOrder()
{
    static const QStringList order{QStringLiteral("starred"), QStringLiteral("channels"),
                                   QStringLiteral("dms"), QStringLiteral("apps")};
    return order;
}

QStringList reconcileSectionOrder(const std::optional<QStringList>& list)
{
    // For " DMs ", "foo", "dms" the loop keeps one "dms": the first is trimmed and lower-cased,
    // "foo" is unknown and the last is a repeat. The second loop then adds starred, channels and
    // apps.
    const QStringList& known = defaultSectionOrder();
    QStringList result;
    result.reserve(known.size());
    if (list) {
        for (const QString& item : *list) {
            const QString id = item.trimmed().toLower();
            if (known.contains(id) && !result.contains(id))
                result.append(id);
        }
    }
    for (const QString& id : known) {
        if (!result.contains(id))
            result.append(id);
    }
    return result;
}

DisplayPrefs::DisplayPrefs()
    : m_density(QStringLiteral("clean"))
    , m_sectionOrder(defaultSectionOrder())
    , m_markAsRead(defaultMarkAsRead())
{}

DisplayPrefs DisplayPrefs::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    DisplayPrefs p;
    // The fallback is the value the constructor has just set, which keeps the default density in
    // one place.
    p.m_density = in.optText("density", p.m_density);
    p.m_showTyping = in.optBool("show_typing", true);
    p.m_clock24h = in.optBool("clock_24h", false);
    p.m_colorSwatches = in.optBool("color_swatches", true);
    p.m_navLabels = in.optBool("nav_labels", true);
    // Read as a raw field so that a wrong type falls back to the default instead of throwing,
    // unlike the texts and flags around it.
    p.m_markAsRead = markAsReadFrom(in.field("mark_as_read"));
    p.m_formattingToolbar = in.optBool("formatting_toolbar", true);

    // Missing or null gives an empty list, which reconciles to the default order. Items count by
    // their text form; only the four section ids survive reconciling, so items that are not texts
    // can never match and are simply dropped.
    const QJsonArray order = in.optList("section_order");
    QStringList items;
    items.reserve(order.size());
    for (const auto& item : order) {
        if (item.isString())
            items.append(item.toString());
    }
    p.m_sectionOrder = reconcileSectionOrder(items);
    return p;
}

bool DisplayPrefs::isCompact() const
{
    // An exact match: any density text other than "compact" counts as not compact.
    return m_density == QLatin1StringView("compact");
}

DisplayPrefs DisplayPrefs::copyWith(const Changes& changes) const
{
    DisplayPrefs p = *this;
    // Tests whether a value was given, not what it is, so passing false does switch a flag off.
    if (changes.clock24h)
        p.m_clock24h = *changes.clock24h;
    if (changes.colorSwatches)
        p.m_colorSwatches = *changes.colorSwatches;
    if (changes.density)
        p.m_density = *changes.density;
    if (changes.formattingToolbar)
        p.m_formattingToolbar = *changes.formattingToolbar;
    if (changes.markAsRead)
        p.m_markAsRead = *changes.markAsRead;
    if (changes.navLabels)
        p.m_navLabels = *changes.navLabels;
    // A partial list is enough here: giving just "apps" moves it to the front and the other three
    // follow in default order.
    if (changes.sectionOrder)
        p.m_sectionOrder = reconcileSectionOrder(*changes.sectionOrder);
    if (changes.showTyping)
        p.m_showTyping = *changes.showTyping;
    return p;
}

} // namespace ostrel
