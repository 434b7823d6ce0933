/*
 * Gathers the helpers that request handling builds on: the clock, random ids and tokens, text
 * checks and typed reads of a JSON body. nowMs() adds g_skew to the system time, so nextTs(),
 * which builds on it, follows a shifted clock as well. The text checks report by return value,
 * while the Body readers report a wrong type through fail(), which throws and so ends the call
 * there.
 */
#include "util.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>

namespace kavro {

namespace {

std::atomic<qint64> g_skew{0};
std::atomic<qint64> g_lastMicros{0};

const char kIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

} // namespace

// Never returns normally, and code after a call relies on that: Body::string() goes on to use the
// value without another test.
void fail(int status, const QString& code, const QString& detail)
{
    throw ApiError{status, code, detail};
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch() + g_skew.load();
}

void setClockSkewForTesting(qint64 ms)
{
    g_skew.store(ms);
}

QString isoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

qint64 parseIsoTime(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return -1;
    // setTimeSpec() keeps the clock reading and changes only the zone: 10:00 without a zone
    // becomes 10:00 UTC.
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC); // no zone given: read as UTC
    return t.toMSecsSinceEpoch();
}

// Padding the fraction to six digits keeps its place value: 5000042 micros give "5.000042", not
// "5.42".
QString tsFromMicros(qint64 micros)
{
    return QStringLiteral("%1.%2").arg(micros / 1000000).arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

// Each result is higher than the last one in this process, across threads and also when the clock
// stands still or steps back. Two calls in a row at now = 5000000 give 5.000000 and 5.000001.
QString nextTs()
{
    const qint64 now = nowMs() * 1000;
    qint64 last = g_lastMicros.load();
    qint64 next = 0;
    do {
        next = std::max(now, last + 1);
    } while (!g_lastMicros.compare_exchange_weak(last, next));
    return tsFromMicros(next);
}

QString newId(const QString& prefix)
{
    QString id = prefix;
    auto* rng = QRandomGenerator::system();
    // sizeof counts the closing NUL, hence the - 1. Clashes with existing ids are not looked for
    // here.
    for (int i = 0; i < 10; ++i)
        id.append(QLatin1Char(kIdAlphabet[rng->bounded(int(sizeof(kIdAlphabet) - 1))]));
    return id;
}

QString newToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The 8 is the 32 bytes counted in quint32, so both numbers have to change together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 8);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isPlainId(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return re.match(text).hasMatch();
}

bool isTs(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,12}\\.[0-9]{1,9}$"));
    return re.match(text).hasMatch();
}

QString htmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

bool hasLoneSurrogateEscape(QByteArrayView json)
{
    const auto hexAt = [&](qsizetype i) -> int {
        if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u')
            return -1;
        bool ok = false;
        const int v = QByteArray(json.sliced(i + 2, 4).data(), 4).toInt(&ok, 16);
        return ok ? v : -1;
    };
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json[i] != '\\')
            continue;
        const int unit = hexAt(i);
        // In an escaped backslash followed by ud83d, the second backslash is skipped with the
        // first, so the text after it is not taken for an escape.
        if (unit < 0) {
            ++i; // an escape of one character, such as \\ or \"
            continue;
        }
        if (QChar::isLowSurrogate(char16_t(unit)))
            return true;
        if (QChar::isHighSurrogate(char16_t(unit))) {
            // A high surrogate needs a low one right after it: d83d then de00 is a pair, and i
            // moves past all 12 characters.
            const int next = hexAt(i + 6);
            if (next < 0 || !QChar::isLowSurrogate(char16_t(next)))
                return true;
            i += 6;
        }
        i += 5;
    }
    return false;
}

bool isNoncharacter(char32_t c)
{
    // The mask finds the last two code points of every plane, such as 0x1FFFE and 0x1FFFF.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

bool hasForbiddenControl(const QString& text)
{
    // Has to come first: toUcs4() would turn an unpaired surrogate into U+FFFD, which passes the
    // tests below.
    if (!text.isValidUtf16())
        return true;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            return true;
        // The store's text encoding has no room for these: they would come back as U+FFFD.
        if (isNoncharacter(c))
            return true;
    }
    return false;
}

// Calls itself for nested arrays and objects; numbers, booleans and null hold no text and pass.
bool jsonHasForbiddenText(const QJsonValue& value)
{
    if (value.isString())
        return hasForbiddenControl(value.toString());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(),
                           [](const QJsonValue& v) { return jsonHasForbiddenText(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (hasForbiddenControl(it.key()) || jsonHasForbiddenText(it.value()))
                return true;
        }
    }
    return false;
}

namespace {

// These have category Other_Format, so stripInvisible() needs them named to keep joined emoji and
// tag-built flags whole.
bool isEmojiJoinerOrTag(char32_t c)
{
    return c == 0x200D || (c >= 0xE0020 && c <= 0xE007F);
}

// Letters and marks that draw nothing: Hangul fillers, the grapheme joiner, the blank braille
// pattern, Khmer inherent vowels, variation selectors and the musical formatting characters.
bool isInvisibleFiller(char32_t c)
{
    switch (c) {
    case 0x034F:
    case 0x115F:
    case 0x1160:
    case 0x17B4:
    case 0x17B5:
    case 0x2800:
    case 0x3164:
    case 0xFFA0:
        return true;
    default:
        return (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) ||
               (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1D173 && c <= 0x1D17A);
    }
}

} // namespace

QString stripInvisible(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        const auto category = QChar::category(c);
        if ((category == QChar::Other_Control || category == QChar::Other_Format) && !isEmojiJoinerOrTag(c))
            continue;
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

// An empty name is blank. U+200B is in none of these lists, so a name of just that counts as blank
// only after stripInvisible() has removed it.
bool isBlankName(const QString& name)
{
    for (const char32_t c : name.toUcs4()) {
        if (!QChar::isSpace(c) && !isEmojiJoinerOrTag(c) && !isInvisibleFiller(c))
            return false;
    }
    return true;
}

// An explicit null counts as missing, so the opt readers give their fallback for it; a value of
// the wrong type still ends in a 400.
bool Body::has(const QString& key) const
{
    return m_object.contains(key) && !m_object.value(key).isNull();
}

QString Body::string(const QString& key) const
{
    const QJsonValue v = m_object.value(key);
    if (!v.isString())
        fail(400, QStringLiteral("invalid_arguments"), QStringLiteral("\"%1\" must be a string").arg(key));
    return v.toString();
}

QString Body::optString(const QString& key, const QString& fallback) const
{
    if (!has(key))
        return fallback;
    return string(key);
}

bool Body::optBool(const QString& key, bool fallback) const
{
    if (!has(key))
        return fallback;
    const QJsonValue v = m_object.value(key);
    if (!v.isBool())
        fail(400, QStringLiteral("invalid_arguments"),
             QStringLiteral("\"%1\" must be true or false").arg(key));
    return v.toBool();
}

// The key is required: a missing one reads as an undefined value and fails like a non-list, while
// [] gives an empty list.
QStringList Body::stringList(const QString& key) const
{
    const QJsonValue v = m_object.value(key);
    const auto bad = [&] {
        fail(400, QStringLiteral("invalid_arguments"),
             QStringLiteral("\"%1\" must be a list of strings").arg(key));
    };
    if (!v.isArray())
        bad();
    QStringList out;
    for (const QJsonValue item : v.toArray()) {
        if (!item.isString())
            bad();
        out.append(item.toString());
    }
    return out;
}

} // namespace kavro
