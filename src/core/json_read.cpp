#include "json_read.h"

#include <cmath>
#include <type_traits>

namespace {

QString typeName(const QJsonValue& v)
{
    switch (v.type()) {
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

[[noreturn]] void wrongType(const QJsonValue& v, QAnyStringView key, const char* expected)
{
    throw DecodeError(key.toString(),
                      QStringLiteral("expected %1, got %2").arg(QLatin1StringView(expected), typeName(v)));
}

QJsonValue required(const QJsonObject& obj, QAnyStringView key)
{
    QJsonValue v = jsonField(obj, key);
    if (v.isUndefined())
        throw DecodeError(key.toString(), QStringLiteral("required key is missing"));
    if (v.isNull())
        throw DecodeError(key.toString(), QStringLiteral("required key is null"));
    return v;
}

// Missing and null both mean "use the default".
bool absent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

} // namespace

DecodeError::DecodeError(QString key, QString reason)
    : std::runtime_error(QStringLiteral("%1: %2").arg(key, reason).toStdString())
    , m_key(std::move(key))
    , m_reason(std::move(reason))
{}

DecodeError DecodeError::nestedIn(const QString& outer) const
{
    const bool indexed = m_key.startsWith(QLatin1Char('['));
    return DecodeError(indexed ? outer + m_key : outer + QLatin1Char('.') + m_key, m_reason);
}

QJsonValue jsonField(const QJsonObject& obj, QAnyStringView key)
{
    // Keys written as ASCII literals reach here as Latin-1 views, which the object looks up
    // without building a QString.
    return key.visit([&obj](auto view) -> QJsonValue {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>) {
            return obj.value(view);
        } else {
            return obj.value(view.toString());
        }
    });
}

QString textValue(const QJsonValue& v, QAnyStringView key)
{
    if (!v.isString())
        wrongType(v, key, "text");
    return v.toString();
}

qint64 intValue(const QJsonValue& v, QAnyStringView key)
{
    if (!v.isDouble())
        wrongType(v, key, "an integer");
    // The JSON reader keeps "1.0" and "1" apart only as storage detail, so the value decides:
    // a whole number in range is an integer, anything else is not.
    const double d = v.toDouble();
    if (!std::isfinite(d))
        throw DecodeError(key.toString(), QStringLiteral("expected an integer, got a non-finite number"));
    if (d != std::trunc(d))
        throw DecodeError(key.toString(),
                          QStringLiteral("expected an integer, got a number with a fraction"));
    // 2^63 is exactly representable as a double; every integral double below it fits in qint64.
    constexpr double limit = 9223372036854775808.0;
    if (d < -limit || d >= limit)
        throw DecodeError(key.toString(), QStringLiteral("integer out of range"));
    return v.toInteger();
}

bool boolValue(const QJsonValue& v, QAnyStringView key)
{
    if (!v.isBool())
        wrongType(v, key, "a flag");
    return v.toBool();
}

QJsonArray listValue(const QJsonValue& v, QAnyStringView key)
{
    if (!v.isArray())
        wrongType(v, key, "a list");
    return v.toArray();
}

QJsonObject objectValue(const QJsonValue& v, QAnyStringView key)
{
    if (!v.isObject())
        wrongType(v, key, "an object");
    return v.toObject();
}

QStringList textListValue(const QJsonValue& v, QAnyStringView key)
{
    const QJsonArray list = listValue(v, key);
    QStringList out;
    out.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue item = list.at(i);
        if (!item.isString())
            throw DecodeError(QStringLiteral("%1[%2]").arg(key.toString()).arg(i),
                              QStringLiteral("expected text, got %1").arg(typeName(item)));
        out.append(item.toString());
    }
    return out;
}

QString requireText(const QJsonObject& obj, QAnyStringView key)
{
    return textValue(required(obj, key), key);
}

qint64 requireInt(const QJsonObject& obj, QAnyStringView key)
{
    return intValue(required(obj, key), key);
}

bool requireBool(const QJsonObject& obj, QAnyStringView key)
{
    return boolValue(required(obj, key), key);
}

QJsonArray requireList(const QJsonObject& obj, QAnyStringView key)
{
    return listValue(required(obj, key), key);
}

QJsonObject requireObject(const QJsonObject& obj, QAnyStringView key)
{
    return objectValue(required(obj, key), key);
}

QStringList requireTextList(const QJsonObject& obj, QAnyStringView key)
{
    return textListValue(required(obj, key), key);
}

QString optText(const QJsonObject& obj, QAnyStringView key, const QString& fallback)
{
    const QJsonValue v = jsonField(obj, key);
    return absent(v) ? fallback : textValue(v, key);
}

qint64 optInt(const QJsonObject& obj, QAnyStringView key, qint64 fallback)
{
    const QJsonValue v = jsonField(obj, key);
    return absent(v) ? fallback : intValue(v, key);
}

bool optBool(const QJsonObject& obj, QAnyStringView key, bool fallback)
{
    const QJsonValue v = jsonField(obj, key);
    return absent(v) ? fallback : boolValue(v, key);
}

QJsonArray optList(const QJsonObject& obj, QAnyStringView key)
{
    const QJsonValue v = jsonField(obj, key);
    return absent(v) ? QJsonArray() : listValue(v, key);
}

QJsonObject optObject(const QJsonObject& obj, QAnyStringView key)
{
    const QJsonValue v = jsonField(obj, key);
    return absent(v) ? QJsonObject() : objectValue(v, key);
}

QStringList optTextList(const QJsonObject& obj, QAnyStringView key)
{
    const QJsonValue v = jsonField(obj, key);
    return absent(v) ? QStringList() : textListValue(v, key);
}

std::optional<QString> maybeText(const QJsonObject& obj, QAnyStringView key)
{
    const QJsonValue v = jsonField(obj, key);
    if (absent(v))
        return std::nullopt;
    return textValue(v, key);
}
