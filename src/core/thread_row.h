#pragma once
// One followed thread in the threads view.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class ThreadRow
{
public:
    ThreadRow() = default;

    // Throws DecodeError when a key, or a key inside "conversation", has the wrong type.
    [[nodiscard]] static ThreadRow fromJson(const QJsonObject& obj);

    // The thread's conversation, from the nested "conversation" object.
    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& kind() const { return m_kind; }
    [[nodiscard]] const QString& name() const { return m_name; }
    // The parent message.
    [[nodiscard]] const QString& ts() const { return m_ts; }
    [[nodiscard]] const QString& user() const { return m_user; }
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] qint64 replyCount() const { return m_replyCount; }
    [[nodiscard]] bool hasUnread() const { return m_hasUnread; }

    bool operator==(const ThreadRow&) const = default;

private:
    QString m_id;
    QString m_kind = QStringLiteral("channel");
    QString m_name;
    QString m_ts;
    QString m_user;
    QString m_text;
    qint64 m_replyCount = 0;
    bool m_hasUnread = false;
};

} // namespace ostrel
