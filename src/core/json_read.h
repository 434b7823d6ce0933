#pragma once
// Strict readers for JSON objects sent by the workspace server.
//
// Every record's fromJson is built from these: a required key must be present with its type, an
// optional key falls back to its default when it is missing or null, and a present value of the
// wrong type always fails with a DecodeError naming the key.

#include <QAnyStringView>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace ostrel {

// A JSON value that does not fit the record being built. `key` is the path to the offending value
// ("reactions[2].name"), `reason` says what was wrong with it.
class DecodeError : public std::runtime_error
{
public:
    DecodeError(QString key, QString reason);

    [[nodiscard]] const QString& key() const { return m_key; }
    [[nodiscard]] const QString& reason() const { return m_reason; }

    // The same failure one level further down: `outer` is prepended to the key path.
    [[nodiscard]] DecodeError nestedIn(const QString& outer) const;

private:
    QString m_key;
    QString m_reason;
};

// The value under `key`; undefined when the key is missing.
[[nodiscard]] QJsonValue jsonField(const QJsonObject& obj, QAnyStringView key);

// Single values, checked by type. `key` is only used for the error message.
[[nodiscard]] QString textValue(const QJsonValue& v, QAnyStringView key);
[[nodiscard]] qint64 intValue(const QJsonValue& v, QAnyStringView key);
[[nodiscard]] bool boolValue(const QJsonValue& v, QAnyStringView key);
[[nodiscard]] QJsonArray listValue(const QJsonValue& v, QAnyStringView key);
[[nodiscard]] QJsonObject objectValue(const QJsonValue& v, QAnyStringView key);
[[nodiscard]] QStringList textListValue(const QJsonValue& v, QAnyStringView key);

// Required keys: missing or null fails, like a wrong type.
[[nodiscard]] QString requireText(const QJsonObject& obj, QAnyStringView key);
[[nodiscard]] qint64 requireInt(const QJsonObject& obj, QAnyStringView key);
[[nodiscard]] bool requireBool(const QJsonObject& obj, QAnyStringView key);
[[nodiscard]] QJsonArray requireList(const QJsonObject& obj, QAnyStringView key);
[[nodiscard]] QJsonObject requireObject(const QJsonObject& obj, QAnyStringView key);
[[nodiscard]] QStringList requireTextList(const QJsonObject& obj, QAnyStringView key);

// Optional keys: missing or null gives the default; any other type than the expected one fails.
[[nodiscard]] QString optText(const QJsonObject& obj, QAnyStringView key, const QString& fallback = {});
[[nodiscard]] qint64 optInt(const QJsonObject& obj, QAnyStringView key, qint64 fallback = 0);
[[nodiscard]] bool optBool(const QJsonObject& obj, QAnyStringView key, bool fallback = false);
[[nodiscard]] QJsonArray optList(const QJsonObject& obj, QAnyStringView key);
[[nodiscard]] QJsonObject optObject(const QJsonObject& obj, QAnyStringView key);
[[nodiscard]] QStringList optTextList(const QJsonObject& obj, QAnyStringView key);
// Text whose absence means something: missing or null gives nullopt.
[[nodiscard]] std::optional<QString> maybeText(const QJsonObject& obj, QAnyStringView key);

// Reads the keys of one object, each key at most once. Once every key the object holds has been
// read, the remaining lookups are known to miss and are skipped, so a record that reads its usual
// keys first pays nothing for the optional ones its object leaves out.
class JsonObjectReader
{
public:
    explicit JsonObjectReader(const QJsonObject& obj);
    // The reader keeps a reference: a temporary object would be gone before the first read.
    explicit JsonObjectReader(QJsonObject&&) = delete;

    [[nodiscard]] QString requireText(QAnyStringView key);
    [[nodiscard]] qint64 requireInt(QAnyStringView key);
    [[nodiscard]] bool requireBool(QAnyStringView key);
    [[nodiscard]] QJsonArray requireList(QAnyStringView key);
    [[nodiscard]] QJsonObject requireObject(QAnyStringView key);
    [[nodiscard]] QStringList requireTextList(QAnyStringView key);

    [[nodiscard]] QString optText(QAnyStringView key, const QString& fallback = {});
    [[nodiscard]] qint64 optInt(QAnyStringView key, qint64 fallback = 0);
    [[nodiscard]] bool optBool(QAnyStringView key, bool fallback = false);
    [[nodiscard]] QJsonArray optList(QAnyStringView key);
    [[nodiscard]] QJsonObject optObject(QAnyStringView key);
    [[nodiscard]] QStringList optTextList(QAnyStringView key);
    [[nodiscard]] std::optional<QString> maybeText(QAnyStringView key);
    // The raw value; undefined when the key is missing.
    [[nodiscard]] QJsonValue field(QAnyStringView key);

    template <typename Record> [[nodiscard]] QList<Record> optRecordList(QAnyStringView key);

private:
    [[nodiscard]] QJsonObject::const_iterator find(QAnyStringView key);
    template <typename T, typename Read> T optional(QAnyStringView key, T fallback, Read read);
    template <typename Read> auto required(QAnyStringView key, Read read);

    const QJsonObject& m_obj;
    // A small object's parsed data seen as a map, which finds a key by comparing it in place with
    // each stored key: on the few keys most records have that costs a fraction of the object's own
    // lookup, whose every comparison goes through a generic path.
    QCborMap m_keys;
    qsizetype m_unread;
};

// Builds one record per item of `list` with Record::fromJson; an item that is not an object, or
// that fails its own decoding, fails the whole list with the item's index in the key path.
template <typename Record>
[[nodiscard]] QList<Record> recordListValue(const QJsonArray& list, QAnyStringView key)
{
    QList<Record> out;
    out.reserve(list.size());
    qsizetype i = 0;
    for (const auto& item : list) {
        if (!item.isObject())
            throw DecodeError(QStringLiteral("%1[%2]").arg(key.toString()).arg(i),
                              QStringLiteral("expected an object"));
        try {
            out.append(Record::fromJson(item.toObject()));
        } catch (const DecodeError& e) {
            throw e.nestedIn(QStringLiteral("%1[%2]").arg(key.toString()).arg(i));
        }
        ++i;
    }
    return out;
}

// A list of records under `key`; missing or null gives an empty list.
template <typename Record>
[[nodiscard]] QList<Record> optRecordList(const QJsonObject& obj, QAnyStringView key)
{
    return recordListValue<Record>(optList(obj, key), key);
}

// A list of records under `key`, which must be present.
template <typename Record>
[[nodiscard]] QList<Record> requireRecordList(const QJsonObject& obj, QAnyStringView key)
{
    return recordListValue<Record>(requireList(obj, key), key);
}

template <typename Record> QList<Record> JsonObjectReader::optRecordList(QAnyStringView key)
{
    return recordListValue<Record>(optList(key), key);
}

// One record under `key`, which must be present; errors carry `key.` in front of the inner key.
template <typename Record> [[nodiscard]] Record requireRecord(const QJsonObject& obj, QAnyStringView key)
{
    const QJsonObject inner = requireObject(obj, key);
    try {
        return Record::fromJson(inner);
    } catch (const DecodeError& e) {
        throw e.nestedIn(key.toString());
    }
}

} // namespace ostrel
