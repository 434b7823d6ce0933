/*
 * Turns JSON members into typed values and throws DecodeError, naming the key and the reason, when
 * a value is not what was asked for. JsonObjectReader finds the member, required() or optional()
 * decides what missing or null means, and a read template checks the type before converting. The
 * reader counts down the keys it has yet to find, so ask one reader for a key at most once. The
 * free functions wrap either a reader for a single lookup or a read template for a value already
 * in hand.
 */
#include "json_read.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ostrel {

namespace {

QString typeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a flag");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Qt's converters return an empty or zero default for a value of another type, so the readers test
// the type and call this first. Otherwise a number under a text key would read as empty text.
template <typename V> [[noreturn]] void wrongType(const V& v, QAnyStringView key, const char* expected)
{
    throw DecodeError(
        key.toString(),
        QStringLiteral("expected %1, got %2").arg(QLatin1StringView(expected), typeName(v.type())));
}

// The readers below work on both QJsonValue and the array/object element references, which read
// straight from the parsed document without building a QJsonValue first.
template <typename V> QString readText(const V& v, QAnyStringView key)
{
    if (v.type() != QJsonValue::String)
        wrongType(v, key, "text");
    return v.toString();
}

// The double serves only for the checks; the result comes from toInteger(). An integer stored as
// 9007199254740993, which a double would round to 9007199254740992, is therefore returned exactly.
template <typename V> qint64 readInt(const V& v, QAnyStringView key)
{
    if (v.type() != QJsonValue::Double)
        wrongType(v, key, "an integer");
    // The JSON reader keeps "1.0" and "1" apart only as a storage detail, so the value decides:
    // a whole number in range is an integer, anything else is not.
    const double d = v.toDouble();
    if (!std::isfinite(d))
        throw DecodeError(key.toString(), QStringLiteral("expected an integer, got a non-finite number"));
    if (d != std::trunc(d))
        throw DecodeError(key.toString(),
                          QStringLiteral("expected an integer, got a number with a fraction"));
    // Integers stored exactly come back as they are; a whole double comes back only when qint64
    // can hold it, so 0 for a value that is not 0 means out of range.
    const qint64 value = v.toInteger(0);
    // 1e19 is whole but above the qint64 maximum, so value is 0 while d is not, and it is refused.
    // A real 0 passes because both are 0.
    if (value == 0 && d != 0)
        throw DecodeError(key.toString(), QStringLiteral("integer out of range"));
    return value;
}

template <typename V> bool readBool(const V& v, QAnyStringView key)
{
    if (v.type() != QJsonValue::Bool)
        wrongType(v, key, "a flag");
    return v.toBool();
}

template <typename V> QJsonArray readList(const V& v, QAnyStringView key)
{
    if (v.type() != QJsonValue::Array)
        wrongType(v, key, "a list");
    return v.toArray();
}

template <typename V> QJsonObject readObject(const V& v, QAnyStringView key)
{
    if (v.type() != QJsonValue::Object)
        wrongType(v, key, "an object");
    return v.toObject();
}

template <typename V> QStringList readTextList(const V& v, QAnyStringView key)
{
    const QJsonArray list = readList(v, key);
    QStringList out;
    out.reserve(list.size());
    qsizetype i = 0;
    for (const auto& item : list) {
        // The error names the element, counting from zero: a number in second place under "tags"
        // is reported as tags[1]. A null element is refused as well.
        if (item.type() != QJsonValue::String)
            throw DecodeError(QStringLiteral("%1[%2]").arg(key.toString()).arg(i),
                              QStringLiteral("expected text, got %1").arg(typeName(item.type())));
        out.append(item.toString());
        ++i;
    }
    return out;
}

} // namespace

// The base class is initialised first, so the message is composed while key and reason still hold
// their text; they are moved into the members afterwards.
DecodeError::DecodeError(QString key, QString reason)
    : std::runtime_error(QStringLiteral("%1: %2").arg(key, reason).toStdString())
    , m_key(std::move(key))
    , m_reason(std::move(reason))
{}

// Builds a new error with the path extended on the left and the reason kept. Inside "users", the
// key "id" becomes "users.id", while "[2].id" becomes "users[2].id", without a dot before the
// bracket.
DecodeError DecodeError::nestedIn(const QString& outer) const
{
    const bool indexed = m_key.startsWith(QLatin1Char('['));
    return DecodeError(indexed ? QString(outer + m_key) : QString(outer + QLatin1Char('.') + m_key),
                       m_reason);
}

namespace {

// Keys written as literals arrive as UTF-8; when they are plain ASCII (all of ours are) they are
// looked up as Latin-1 without building a QString.
template <typename Container> auto findIn(const Container& container, QAnyStringView key)
{
    return key.visit([&container](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            return container.constFind(view);
        } else if constexpr (std::is_same_v<View, QStringView>) {
            // QJsonObject can be searched with a UTF-16 view directly; for the other container,
            // QCborMap, a QString is built.
            if constexpr (std::is_same_v<Container, QJsonObject>)
                return container.constFind(view);
            else
                return container.constFind(view.toString());
        } else {
            const bool ascii = std::all_of(view.begin(), view.end(), [](auto c) { return uchar(c) < 0x80; });
            // Latin-1 and UTF-8 agree only on ASCII. The two UTF-8 bytes of é would be taken for
            // two Latin-1 characters and the key would not be found.
            if (ascii)
                return container.constFind(
                    QLatin1StringView(reinterpret_cast<const char*>(view.data()), view.size()));
            return container.constFind(view.toString());
        }
    });
}

// Up to this many keys, comparing the key in place with each stored key is the cheapest lookup;
// a larger object is searched by halves through its own sorted lookup.
constexpr qsizetype kInPlaceKeys = 8;

} // namespace

JsonObjectReader::JsonObjectReader(const QJsonObject& obj)
    : m_obj(obj)
    , m_unread(obj.size())
{
    // The map is filled only for small objects, and find() must choose by the same limit, or it
    // would search an empty map.
    if (m_unread <= kInPlaceKeys)
        m_keys = QCborMap::fromJsonObject(obj);
}

// Each hit lowers m_unread, and at zero further lookups answer "not there" without searching. A
// key asked for twice is counted twice: with members a and b, two hits on a reach zero and b then
// reads as missing.
QJsonObject::const_iterator JsonObjectReader::find(QAnyStringView key)
{
    if (m_unread == 0)
        return m_obj.constEnd();
    // Tests the full size and not m_unread, which shrinks with each hit and would switch a large
    // object over to the unfilled map.
    if (m_obj.size() > kInPlaceKeys) {
        const auto it = findIn(m_obj, key);
        if (it != m_obj.constEnd())
            --m_unread;
        return it;
    }
    const auto at = findIn(m_keys, key);
    if (at == m_keys.constEnd())
        return m_obj.constEnd();
    --m_unread;
    // Both views share one parsed container, so the map's position is the object's position.
    return QJsonObject::const_iterator(&m_obj, at - m_keys.constBegin());
}

// Calls `read` on the value under `key`; missing and null both give `fallback`.
template <typename T, typename Read> T JsonObjectReader::optional(QAnyStringView key, T fallback, Read read)
{
    // The fallback covers absence only. A value that is there with the wrong type still makes
    // `read` throw.
    const auto it = find(key);
    if (it == m_obj.constEnd())
        return fallback;
    const QJsonValueConstRef v = it.value();
    if (v.type() == QJsonValue::Null)
        return fallback;
    return read(v, key);
}

// Calls `read` on the value under `key`, which must be there and not null.
template <typename Read> auto JsonObjectReader::required(QAnyStringView key, Read read)
{
    // Missing and null are reported with different reasons, and both are settled before `read`
    // runs, so `read` is never handed a null here.
    const auto it = find(key);
    if (it == m_obj.constEnd())
        throw DecodeError(key.toString(), QStringLiteral("required key is missing"));
    const QJsonValueConstRef v = it.value();
    if (v.type() == QJsonValue::Null)
        throw DecodeError(key.toString(), QStringLiteral("required key is null"));
    return read(v, key);
}

QString JsonObjectReader::requireText(QAnyStringView key)
{
    return required(key, readText<QJsonValueConstRef>);
}

qint64 JsonObjectReader::requireInt(QAnyStringView key)
{
    return required(key, readInt<QJsonValueConstRef>);
}

bool JsonObjectReader::requireBool(QAnyStringView key)
{
    return required(key, readBool<QJsonValueConstRef>);
}

QJsonArray JsonObjectReader::requireList(QAnyStringView key)
{
    return required(key, readList<QJsonValueConstRef>);
}

QJsonObject JsonObjectReader::requireObject(QAnyStringView key)
{
    return required(key, readObject<QJsonValueConstRef>);
}

QStringList JsonObjectReader::requireTextList(QAnyStringView key)
{
    return required(key, readTextList<QJsonValueConstRef>);
}

QString JsonObjectReader::optText(QAnyStringView key, const QString& fallback)
{
    return optional(key, fallback, readText<QJsonValueConstRef>);
}

qint64 JsonObjectReader::optInt(QAnyStringView key, qint64 fallback)
{
    return optional(key, fallback, readInt<QJsonValueConstRef>);
}

bool JsonObjectReader::optBool(QAnyStringView key, bool fallback)
{
    return optional(key, fallback, readBool<QJsonValueConstRef>);
}

// A missing key, a null and an empty list all come back as an empty list, so a caller cannot tell
// them apart.
QJsonArray JsonObjectReader::optList(QAnyStringView key)
{
    return optional(key, QJsonArray(), readList<QJsonValueConstRef>);
}

QJsonObject JsonObjectReader::optObject(QAnyStringView key)
{
    return optional(key, QJsonObject(), readObject<QJsonValueConstRef>);
}

QStringList JsonObjectReader::optTextList(QAnyStringView key)
{
    return optional(key, QStringList(), readTextList<QJsonValueConstRef>);
}

std::optional<QString> JsonObjectReader::maybeText(QAnyStringView key)
{
    // readText returns a plain QString, so the lambda wraps it to match the optional fallback.
    // Empty text gives a set optional holding an empty string; missing or null gives none.
    return optional(key, std::optional<QString>(),
                    [](const QJsonValueConstRef& v, QAnyStringView k) -> std::optional<QString> {
                        return readText(v, k);
                    });
}

// Bypasses optional(), so the caller can tell a null (type Null) from a missing key (type
// Undefined). No type is checked and nothing is thrown for either.
QJsonValue JsonObjectReader::field(QAnyStringView key)
{
    const auto it = find(key);
    return it == m_obj.constEnd() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(it.value());
}

QJsonValue jsonField(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).field(key);
}

// Nothing is looked up here or in the five functions below: the key only names the value in an
// error. Null gets no special treatment and is refused as a wrong type.
QString textValue(const QJsonValue& v, QAnyStringView key)
{
    return readText(v, key);
}

qint64 intValue(const QJsonValue& v, QAnyStringView key)
{
    return readInt(v, key);
}

bool boolValue(const QJsonValue& v, QAnyStringView key)
{
    return readBool(v, key);
}

QJsonArray listValue(const QJsonValue& v, QAnyStringView key)
{
    return readList(v, key);
}

QJsonObject objectValue(const QJsonValue& v, QAnyStringView key)
{
    return readObject(v, key);
}

QStringList textListValue(const QJsonValue& v, QAnyStringView key)
{
    return readTextList(v, key);
}

// Each of these wrappers builds a reader for one lookup, so asking for the same key again does no
// harm. The set-up is repeated per call, though, so several members of one object are better read
// through one reader.
QString requireText(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).requireText(key);
}

qint64 requireInt(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).requireInt(key);
}

bool requireBool(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).requireBool(key);
}

QJsonArray requireList(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).requireList(key);
}

QJsonObject requireObject(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).requireObject(key);
}

QStringList requireTextList(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).requireTextList(key);
}

QString optText(const QJsonObject& obj, QAnyStringView key, const QString& fallback)
{
    return JsonObjectReader(obj).optText(key, fallback);
}

// A fraction or an out-of-range number throws DecodeError; it does not turn into the fallback.
qint64 optInt(const QJsonObject& obj, QAnyStringView key, qint64 fallback)
{
    return JsonObjectReader(obj).optInt(key, fallback);
}

bool optBool(const QJsonObject& obj, QAnyStringView key, bool fallback)
{
    return JsonObjectReader(obj).optBool(key, fallback);
}

QJsonArray optList(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).optList(key);
}

QJsonObject optObject(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).optObject(key);
}

// One element that is not text fails the whole list; no partial list is returned.
QStringList optTextList(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).optTextList(key);
}

std::optional<QString> maybeText(const QJsonObject& obj, QAnyStringView key)
{
    return JsonObjectReader(obj).maybeText(key);
}

} // namespace ostrel
