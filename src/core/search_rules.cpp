/*
 * Builds chip labels from a search answer's filters and turns a hit's ts into a local time. Keys
 * are put in display order first, then values become text through chipValue(), element by element
 * for lists.
 */
#include "search_rules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ostrel {

namespace {

QString chipValue(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers go through an integer so that 10000000 prints in full and not as "1e+07";
        // 2.5 stays "2.5".
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    return QString::fromUtf8(
        QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
            .toJson(QJsonDocument::Compact));
}

} // namespace

QStringList searchFilterChips(const QJsonObject& filters)
{
    QStringList keys;
    // QJsonObject iterates its keys in sorted order, which would put "from" before "in".
    for (const char* known : {"in", "from"}) {
        if (filters.contains(QLatin1String(known)))
            keys.append(QLatin1String(known));
    }
    for (auto it = filters.begin(); it != filters.end(); ++it) {
        if (!keys.contains(it.key()))
            keys.append(it.key());
    }
    QStringList out;
    for (const QString& key : keys) {
        if (key == u"terms")
            continue;
        const QJsonValue value = filters.value(key);
        if (value.isNull() || value.isUndefined())
            continue;
        // An empty list adds no chip.
        if (value.isArray()) {
            for (const QJsonValue& element : value.toArray())
                out.append(key + u':' + chipValue(element));
        } else {
            out.append(key + u':' + chipValue(value));
        }
    }
    return out;
}

QDateTime searchHitTime(const QString& ts)
{
    // "17.25" is read as 17. With ".5" nothing is cut, the whole string fails to parse as an
    // integer and the epoch is used.
    const qsizetype dot = ts.indexOf(u'.');
    const QString whole = dot > 0 ? ts.left(dot) : ts;
    bool ok = false;
    const qint64 seconds = whole.toLongLong(&ok);
    return QDateTime::fromSecsSinceEpoch(ok ? seconds : 0).toLocalTime();
}

} // namespace ostrel
