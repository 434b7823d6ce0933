#pragma once
// Small shared pieces: refusals as exceptions, ids, timestamps, hashing and typed JSON body access.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kavro {

// A refusal: answered as {"error": code} (plus "detail" when given) with the status.
struct ApiError
{
    int status;
    QString code;
    QString detail;
};

[[noreturn]] void fail(int status, const QString& code, const QString& detail = {});

// Milliseconds since 1970; tests may move the clock forward to expire codes and statuses.
[[nodiscard]] qint64 nowMs();
void setClockSkewForTesting(qint64 ms);

[[nodiscard]] QString isoTime(qint64 ms);
// Parses an ISO 8601 date-time; returns -1 when it is not one.
[[nodiscard]] qint64 parseIsoTime(const QString& text);

// A fresh message timestamp "seconds.micros", increasing within the process.
[[nodiscard]] QString nextTs();
[[nodiscard]] QString tsFromMicros(qint64 micros);

// Random identifiers: the prefix followed by ten characters from [A-Z0-9].
[[nodiscard]] QString newId(const QString& prefix);
// 256 random bits, URL-safe.
[[nodiscard]] QString newToken();
[[nodiscard]] QString sha256Hex(const QString& text);

[[nodiscard]] bool isPlainId(const QString& text);
[[nodiscard]] bool isTs(const QString& text);
[[nodiscard]] QString htmlEscape(const QString& text);

// True when a \u escape in the JSON text is half of a surrogate pair without its other half.
[[nodiscard]] bool hasLoneSurrogateEscape(QByteArrayView json);
// U+FDD0 to U+FDEF and the last two code points of every plane.
[[nodiscard]] bool isNoncharacter(char32_t c);
// True when the text holds a control character other than tab, line feed and carriage return,
// a noncharacter, or is not valid UTF-16.
[[nodiscard]] bool hasForbiddenControl(const QString& text);
// The first string (key or value) anywhere in the JSON value that hasForbiddenControl(), if any.
[[nodiscard]] bool jsonHasForbiddenText(const QJsonValue& value);
// A name with control and format characters removed, except the joiner and tag characters that
// emoji sequences are built from.
[[nodiscard]] QString stripInvisible(const QString& name);
// True when nothing visible is left: only white space, joiners, tag characters and fillers that
// draw nothing (U+3164 and the like).
[[nodiscard]] bool isBlankName(const QString& name);

// The request's JSON object with typed getters; a wrong type is a 400 "invalid_arguments".
class Body
{
public:
    Body() = default;
    explicit Body(QJsonObject object)
        : m_object(std::move(object))
    {}

    [[nodiscard]] bool has(const QString& key) const;
    [[nodiscard]] QString string(const QString& key) const;
    [[nodiscard]] QString optString(const QString& key, const QString& fallback = {}) const;
    [[nodiscard]] bool optBool(const QString& key, bool fallback) const;
    [[nodiscard]] QStringList stringList(const QString& key) const;
    [[nodiscard]] const QJsonObject& object() const { return m_object; }

private:
    QJsonObject m_object;
};

} // namespace kavro
