#include "timeline_rules.h"

#include "emoji_shortcodes.h"
#include "message.h"
#include "message_clock.h"

namespace ostrel {

bool continuesGroup(const Message& previous, const Message& message)
{
    if (previous.user() != message.user())
        return false;
    const bool threadParent = message.threadTs().isEmpty() && message.replyCount() > 0;
    if (threadParent)
        return false;
    // A new day starts under its own divider, with the author shown again.
    if (message.time().date() != previous.time().date())
        return false;
    // Integer division truncates toward zero: -299 s is 0 minutes and groups.
    const qint64 minutes = (Message::tsSeconds(message.ts()) - Message::tsSeconds(previous.ts())) / 60;
    return minutes <= 4;
}

QString dayDividerLabel(const QDate& day, const QDate& today)
{
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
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
    for (const char* name : {"thumbsup", "white_check_mark", "joy", "eyes", "tada"})
        offer(QString::fromLatin1(name));
    return out;
}

QString reactionNameFor(const QString& chosen, const QList<Reaction>& reactions)
{
    for (const Reaction& r : reactions)
        if (r.name() == chosen)
            return chosen;
    const QString glyph = emojiGlyph(chosen, QString());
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
    const QString glyph = quickEmojiGlyph(name);
    return glyph.isEmpty() ? u':' + name + u':' : glyph;
}

} // namespace ostrel
