/*
 * Decides whether a new message raises a notification and prepares the texts and the count shown
 * outside the message list. Message text is parsed into blocks and inline runs, and one shared
 * walk over them feeds both the search for mentions and the plain-text rendering. The verdict is a
 * chain of early returns in which the first matching reason wins, so the order of its tests is
 * part of the rules. Nothing here keeps state between calls; the time, the focus and the member's
 * status all come in as arguments.
 */
#include "desktop_alerts.h"

#include "inline_run.h"
#include "rich_text.h"

#include <QSet>

namespace ostrel {

namespace {

const QSet<QString>& quietStatusEmoji()
{
    // Names are stored without colons and matched exactly against the status emoji.
    static const QSet<QString> names{QStringLiteral("no_bell"), QStringLiteral("zzz"),
                                     QStringLiteral("palm_tree"), QStringLiteral("face_with_thermometer")};
    return names;
}

// Calls visit(text, runs) for every paragraph, quote and list item of `rich`, and code(text) for
// every code block.
template <typename Visit, typename Code> void forEachTextPart(const RichText& rich, Visit visit, Code code)
{
    for (const RichBlock& block : rich.blocks()) {
        // There is no default case, so a block kind added later is skipped by both callers until
        // it gets a case here.
        switch (block.kind()) {
        case RichBlockKind::paragraph:
        case RichBlockKind::quote:
            visit(rich.text(block), rich.runs(block));
            break;
        case RichBlockKind::list:
            for (const RichListItem& item : rich.items(block))
                visit(rich.text(item), rich.runs(item));
            break;
        case RichBlockKind::code:
            code(rich.text(block));
            break;
        }
    }
}

} // namespace

bool statusAsksForQuiet(const UserStatus& status, const QDateTime& now)
{
    if (!status.isSet() || !quietStatusEmoji().contains(status.emoji()))
        return false;
    if (!status.expiresAt())
        return true;
    // The comparison is strict, so a status that expires exactly at `now` no longer asks for
    // quiet.
    const QDateTime ends = QDateTime::fromString(*status.expiresAt(), Qt::ISODateWithMs);
    // An expiry that does not parse is treated as none: the member chose quiet.
    return !ends.isValid() || ends > now;
}

namespace {

// Whether `text` holds, outside code, a mention of `userId` or (when `broadcasts`) a broadcast.
bool mentionsOf(const QString& text, const QString& userId, bool broadcasts)
{
    bool found = false;
    const RichText rich = RichText::parse(text);
    // Code blocks go to the empty second callback, which is why a mention inside one never counts.
    // An empty userId matches no mention, but a broadcast can still be found without it.
    forEachTextPart(
        rich,
        [&](QStringView part, std::span<const InlineRun> runs) {
            for (const InlineRun& run : runs) {
                if (run.kind == InlineKind::broadcast && broadcasts)
                    found = true;
                else if (run.kind == InlineKind::mention && !userId.isEmpty() &&
                         inlineRunSource(part, run) == userId)
                    found = true;
            }
        },
        [](QStringView) {});
    return found;
}

} // namespace

bool addressesMember(const QString& text, const QString& userId)
{
    return mentionsOf(text, userId, true);
}

bool namesMember(const QString& text, const QString& userId)
{
    return mentionsOf(text, userId, false);
}

QString alertTitle(const QString& senderName, const QString& placeLabel, bool oneToOne)
{
    if (oneToOne || placeLabel.isEmpty())
        return senderName;
    return senderName + QStringLiteral(" in ") + placeLabel;
}

AlertVerdict alertVerdict(const Message& message, const Conversation* conversation,
                          const AlertContext& context)
{
    // This test comes before the null check, so the member's own message gives ownMessage even in
    // an unknown conversation. The tests after the null check rely on a valid pointer.
    if (!context.me.isEmpty() && message.user() == context.me)
        return AlertVerdict::ownMessage;
    if (!conversation)
        return AlertVerdict::unknownConversation;
    // Muting quiets a conversation, but not a message that names the member.
    if (conversation->isMuted() && !namesMember(message.text(), context.me))
        return AlertVerdict::muted;
    // A message that names the member gets past muting but is still held back here, and so is a
    // direct message.
    if (statusAsksForQuiet(context.myStatus, context.now))
        return AlertVerdict::quietStatus;
    if (!conversation->isDM() && !addressesMember(message.text(), context.me))
        return AlertVerdict::notAddressed;
    // An unset openConversationId equals no id, so an active window with nothing open does not
    // suppress the alert.
    if (context.windowActive && context.openConversationId == conversation->id())
        return AlertVerdict::alreadyInView;
    return AlertVerdict::notify;
}

QString readableText(const QString& text, const Roster& roster)
{
    QStringList parts;
    const RichText rich = RichText::parse(text);
    forEachTextPart(
        rich,
        [&](QStringView part, std::span<const InlineRun> runs) {
            QString line;
            for (const InlineRun& run : runs)
                line += inlineRunText(part, run, roster);
            // Each list item is a part of its own and gets its own line. The trim after joining
            // affects only the ends of the whole text, so an empty part in the middle stays as a
            // blank line.
            parts.append(line);
        },
        [&](QStringView code) { parts.append(code.toString()); });
    return parts.join(u'\n').trimmed();
}

QString cutText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit || limit < 1)
        return text.size() <= limit ? text : QString();
    // One place is reserved for the ellipsis: "abcdef" with a limit of 4 keeps 3 and gives "abc…".
    // If the last kept unit is the first half of a surrogate pair, it is dropped as well, so the
    // result can be shorter than the limit, as it can after trimming.
    qsizetype keep = limit - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep).trimmed() + QChar(0x2026);
}

QString alertBody(const QString& text, const Roster& roster)
{
    return cutText(readableText(text, roster), 200);
}

qint64 totalUnread(const QList<Conversation>& conversations)
{
    qint64 total = 0;
    // The badge count is not added on top of the unread count; the larger one is taken. With 5
    // unread and 2 badges a conversation adds 5, or only 2 when it is muted.
    for (const Conversation& c : conversations)
        total += c.isMuted() ? c.badgeCount() : qMax(c.unreadDisplay(), c.badgeCount());
    return total;
}

QString windowTitleFor(qint64 unread)
{
    const QString name = QStringLiteral("OSTREL");
    return unread > 0 ? QStringLiteral("(%1) ").arg(unread) + name : name;
}

} // namespace ostrel
