#pragma once
// The answer of a workspace search: the messages found and the server's filters.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace ostrel {

class SearchHit
{
public:
    SearchHit() = default;

    // Throws DecodeError when "channel" or "ts" is missing or any key has the wrong type.
    [[nodiscard]] static SearchHit fromJson(const QJsonObject& obj);

    [[nodiscard]] const QString& channel() const { return m_channel; }
    [[nodiscard]] const QString& channelName() const { return m_channelName; }
    [[nodiscard]] const QString& ts() const { return m_ts; }
    [[nodiscard]] const QString& user() const { return m_user; }
    // The server's highlighted excerpt when it sent one, else the message text.
    [[nodiscard]] const QString& headline() const { return m_headline; }
    [[nodiscard]] bool isPrivate() const { return m_isPrivate; }
    // The thread the message is a reply in; empty for a message of the conversation itself.
    [[nodiscard]] const QString& threadTs() const { return m_threadTs; }

    bool operator==(const SearchHit&) const = default;

private:
    QString m_channel;
    QString m_channelName;
    QString m_ts;
    QString m_user;
    QString m_headline;
    bool m_isPrivate = false;
    QString m_threadTs;
};

class SearchResults
{
public:
    SearchResults() = default;

    // Throws DecodeError when "messages" or "filters" has the wrong type or a hit fails.
    [[nodiscard]] static SearchResults fromJson(const QJsonObject& obj);

    [[nodiscard]] const QList<SearchHit>& messages() const { return m_messages; }
    // Kept as the server sent it.
    [[nodiscard]] const QJsonObject& filters() const { return m_filters; }

    bool operator==(const SearchResults&) const = default;

private:
    QList<SearchHit> m_messages;
    QJsonObject m_filters;
};

} // namespace ostrel
