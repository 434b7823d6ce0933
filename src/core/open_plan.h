#pragma once
// The server's plan for opening a conversation: where to start and where the unread divider goes.

#include <QJsonObject>
#include <QString>

namespace ostrel {

class OpenPlan
{
public:
    OpenPlan() = default;

    // Throws DecodeError when a key is present with the wrong type.
    [[nodiscard]] static OpenPlan fromJson(const QJsonObject& obj);

    // `ts` to start at; empty for none.
    [[nodiscard]] const QString& startAt() const { return m_startAt; }
    [[nodiscard]] bool startAtNewest() const { return m_startAtNewest; }
    // `ts` of the first unread message; empty for no divider.
    [[nodiscard]] const QString& dividerTs() const { return m_dividerTs; }
    [[nodiscard]] bool markedRead() const { return m_markedRead; }
    // The read marker after opening.
    [[nodiscard]] const QString& lastRead() const { return m_lastRead; }

    bool operator==(const OpenPlan&) const = default;

private:
    QString m_startAt;
    bool m_startAtNewest = true;
    QString m_dividerTs;
    bool m_markedRead = false;
    QString m_lastRead;
};

} // namespace ostrel
