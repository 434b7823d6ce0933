#include "timeline_rules.h"

#include "emoji_shortcodes.h"
#include "message.h"

namespace ostrel {

bool continuesGroup(const Message& previous, const Message& message)
{
    if (previous.user() != message.user())
        return false;
    const bool threadParent = message.threadTs().isEmpty() && message.replyCount() > 0;
    if (threadParent)
        return false;
    // Integer division truncates toward zero: -299 s is 0 minutes and groups.
    const qint64 minutes = (Message::tsSeconds(message.ts()) - Message::tsSeconds(previous.ts())) / 60;
    return minutes <= 4;
}

QString jumpPillLabel(int count)
{
    if (count < 1)
        return QStringLiteral("Jump to latest");
    if (count == 1)
        return QStringLiteral("1 new message");
    return QStringLiteral("%1 new messages").arg(count);
}

QStringList oneClickReactions(const QStringList& frequent)
{
    QStringList out;
    const auto offer = [&out](const QString& name) {
        if (out.size() < 3 && !name.isEmpty() && !out.contains(name))
            out.append(name);
    };
    for (const QString& name : frequent)
        offer(name);
    for (const char* name : {"thumbsup", "white_check_mark", "joy", "eyes", "tada"})
        offer(QString::fromLatin1(name));
    return out;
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
    return glyph.isEmpty() ? u':' + name + u':' : glyph;
}

} // namespace ostrel
