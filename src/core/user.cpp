/*
 * Builds members from JSON through one template shared by both readers, and keeps the built-in bot
 * as a single value made on first use. A member gets a new name by copying the whole value and
 * changing the copy, so holders of the old one see no change.
 */
#include "user.h"

#include "json_bytes.h"
#include "json_read.h"

namespace ostrel {

User User::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    return readFrom(in);
}

template <typename In> User User::readFrom(In& in)
{
    User u;
    u.m_id = in.requireText("id");
    u.m_email = in.optText("email");
    u.m_displayName = in.optText("display_name");
    u.m_realName = in.optText("real_name");
    u.m_statusEmoji = in.optText("status_emoji");
    u.m_statusText = in.optText("status_text");
    return u;
}

// The template's body is visible only here, so a reader type used from another source file needs
// its own line in this list; without it that file compiles but fails to link.
template User User::readFrom<JsonObjectReader>(JsonObjectReader&);
template User User::readFrom<JsonBytesObject>(JsonBytesObject&);

const QString& User::botId()
{
    static const QString id = QStringLiteral("00000000-0000-0000-0000-000000000b07");
    return id;
}

const User& User::bot()
{
    static const User bot = [] {
        User u;
        u.m_id = botId();
        u.m_email = QStringLiteral("ostrel-bot");
        u.m_displayName = QStringLiteral("OSTREL");
        return u;
    }();
    return bot;
}

bool User::isBot(QStringView userId)
{
    return userId == botId();
}

QString User::initials() const
{
    const QString& source = m_displayName.isEmpty() ? m_email : m_displayName;
    if (source.isEmpty())
        return QStringLiteral("?");
    // A whole code point, so a name that starts outside the basic plane is not cut in half.
    const qsizetype length = source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1;
    // The result can be longer than what was cut: "ana" gives "A", but "ß" upper-cases to "SS".
    return source.left(length).toUpper();
}

User User::withName(const QString& name) const
{
    User renamed = *this;
    renamed.m_displayName = name;
    renamed.m_realName = name;
    return renamed;
}

} // namespace ostrel
