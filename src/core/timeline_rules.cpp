/*
 * Decides how messages group and which reactions are offered, and words the labels and tooltips
 * around them. The functions keep no state, and those that depend on the current day take it as an
 * argument. Reaction names are resolved through two tables, the quick emoji and the shortcodes,
 * where one emoji may have several names. The reaction choosers therefore compare glyphs as well
 * as names.
 */
#include "timeline_rules.h"

#include "conversation.h"
#include "emoji_shortcodes.h"
#include "message.h"
#include "message_clock.h"
#include "user_status.h"

#include <QDateTime>

#include <algorithm>

namespace ostrel {

bool continuesGroup(const Message& previous, const Message& message)
{
    if (previous.user() != message.user())
        return false;
    // A message that has replies of its own opens a new group, even directly after one by the same
    // author.
    const bool threadParent = message.threadTs().isEmpty() && message.replyCount() > 0;
    if (threadParent)
        return false;
    // A new day starts under its own divider, with the author shown again.
    if (message.time().date() != previous.time().date())
        return false;
    // Integer division truncates toward zero: -299 s is 0 minutes and groups.
    const qint64 minutes = (Message::tsSeconds(message.ts()) - Message::tsSeconds(previous.ts())) / 60;
    // A gap of 299 s gives 4 and groups; 300 s gives 5 and does not. There is no lower limit, so
    // an earlier time on the same day groups too.
    return minutes <= 4;
}

QString dayDividerLabel(const QDate& day, const QDate& today)
{
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // Only the date is printed. Noon exists even on days when a daylight-saving change skips
    // midnight.
    const QDateTime noon(day, QTime(12, 0));
    return formatWithPattern(noon, day.year() == today.year() ? QStringLiteral("EEEE, MMMM d")
                                                              : QStringLiteral("EEEE, MMMM d, y"));
}

QString fullMessageTime(const QDateTime& time, bool clock24h)
{
    return formatWithPattern(time, clock24h ? QStringLiteral("EEEE, MMMM d, y 'at' HH:mm")
                                            : QStringLiteral("EEEE, MMMM d, y 'at' h:mm a"));
}

QString jumpPillLabel(int count)
{
    // Zero and negative counts both get the plain label.
    if (count < 1)
        return QStringLiteral("Jump to latest");
    if (count == 1)
        return QStringLiteral("1 new message");
    return QStringLiteral("%1 new messages").arg(count);
}

namespace {

// The emoji without its presentation selector: the two tables write some glyphs with it, some not.
QString bareGlyph(QString glyph)
{
    glyph.remove(QChar(0xFE0F));
    return glyph;
}

// The quick table's name for the emoji `name` stands for ("thumbsup" for "+1"), so a one-click
// button draws its glyph; `name` itself when the quick table has no such emoji.
QString quickNameOf(const QString& name)
{
    // Names the quick table already knows pass unchanged, so the search by glyph runs only for
    // other names.
    if (name.isEmpty() || !quickEmojiGlyph(name).isEmpty())
        return name;
    const QString glyph = bareGlyph(emojiGlyph(name, QString()));
    if (glyph.isEmpty())
        return name;
    for (const EmojiEntry& entry : quickEmoji())
        if (bareGlyph(entry.glyph) == glyph)
            return entry.name;
    return name;
}

} // namespace

QStringList oneClickReactions(const QStringList& frequent)
{
    QStringList out;
    QStringList glyphs;
    // Repeats are caught twice: by name after translation, and by glyph for emoji the quick table
    // lacks. A name without a glyph is still accepted. The limit is tested on each call, so the
    // loops below may run on without adding a fourth.
    const auto offer = [&out, &glyphs](QString name) {
        name = quickNameOf(name);
        if (out.size() >= 3 || name.isEmpty() || out.contains(name))
            return;
        const QString glyph = emojiGlyph(name, QString());
        if (!glyph.isEmpty() && glyphs.contains(glyph))
            return;
        out.append(name);
        glyphs.append(glyph);
    };
    for (const QString& name : frequent)
        offer(name);
    // Defaults fill only the places left over: after "+1" and "thumbsup", which make one entry,
    // white_check_mark and joy follow.
    for (const char* name : {"thumbsup", "white_check_mark", "joy", "eyes", "tada"})
        offer(QString::fromLatin1(name));
    return out;
}

QString reactionNameFor(const QString& chosen, const QList<Reaction>& reactions)
{
    // Exact names are tried over the whole list first, so an alias standing earlier cannot win
    // over the chosen name itself.
    for (const Reaction& r : reactions)
        if (r.name() == chosen)
            return chosen;
    const QString glyph = emojiGlyph(chosen, QString());
    // Two unknown names both have an empty glyph; without this check they would count as the same
    // emoji.
    if (glyph.isEmpty())
        return chosen;
    for (const Reaction& r : reactions)
        if (emojiGlyph(r.name(), QString()) == glyph)
            return r.name();
    return chosen;
}

QString typingLineText(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.first() + QStringLiteral(" is typing...");
    return QStringLiteral("%1 people are typing...").arg(names.size());
}

QString reactionGlyph(const QString& name)
{
    // The quick table first: its heart has no variation selector, unlike the shortcode table's.
    QString glyph = quickEmojiGlyph(name);
    if (glyph.isEmpty())
        glyph = emojiGlyph(name, QString());
    // An unknown name stays readable as ":name:" instead of vanishing.
    return glyph.isEmpty() ? u':' + name + u':' : glyph;
}

QString reactionToolTip(const QStringList& names, qint64 count, const QString& emojiName)
{
    // Taking the larger value keeps `others` from going negative when more names are listed than
    // counted.
    const qint64 total = std::max<qint64>(count, names.size());
    const QString tail = QStringLiteral(" reacted with :") + emojiName + u':';
    if (total <= 0)
        return {};
    // Past three reactors, two names and a count of the others; otherwise every name.
    const qsizetype shown = total > 3 ? std::min<qsizetype>(2, names.size()) : names.size();
    // Two names with a count of 5 show both and leave 3 others. One name with a count of 3 shows
    // it and leaves 2.
    const QStringList first = names.mid(0, shown);
    const qint64 others = total - shown;
    if (others == 0) {
        if (first.size() == 1)
            return first.first() + tail;
        // At least two names remain here, so the part before "and" is not empty.
        return QStringList(first.mid(0, first.size() - 1)).join(QStringLiteral(", ")) +
               QStringLiteral(" and ") + first.last() + tail;
    }
    const QString rest = others == 1 ? QStringLiteral("1 other") : QStringLiteral("%1 others").arg(others);
    // A count without names still gives a tooltip, such as "2 others reacted with :tada:".
    if (first.isEmpty())
        return rest + tail;
    return first.join(QStringLiteral(", ")) + QStringLiteral(" and ") + rest + tail;
}

QString historyStartTitle(const Conversation& conversation, const QString& label)
{
    const QString start = QStringLiteral("This is the very beginning of ");
    // `label` is used only for direct conversations; others show their own stored name.
    if (conversation.isDM())
        return start + QStringLiteral("your direct message history with ") + label;
    return start + (conversation.isPrivate() ? QStringLiteral("\U0001F512 ") : QStringLiteral("#")) +
           conversation.name();
}

QString statusToolTip(const UserStatus& status, const QDateTime& now, bool clock24h)
{
    // The emoji's name stands in only when the status has no text.
    QString tip =
        status.text().isEmpty() && !status.emoji().isEmpty() ? u':' + status.emoji() + u':' : status.text();
    if (!status.expiresAt())
        return tip;
    const QDateTime ends = QDateTime::fromString(*status.expiresAt(), Qt::ISODateWithMs);
    if (!ends.isValid())
        return tip;
    const QDateTime local = ends.toLocalTime();
    // Both times are converted to local before their dates are compared; in different zones the
    // same day could look like two.
    const QString when = local.date() == now.toLocalTime().date() ? formatMessageTime(local, clock24h)
                                                                  : formatAbsoluteTime(local, clock24h);
    return tip + QStringLiteral("\nUntil ") + when;
}

} // namespace ostrel
