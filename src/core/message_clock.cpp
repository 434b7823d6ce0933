#include "message_clock.h"

#include <QHash>

#include <memory>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace ostrel {
namespace {

// One formatter per pattern, made once: building an ICU formatter loads locale data.
// The formatters work in GMT and are handed the local wall-clock fields as if they were GMT, so the
// result is the caller's local time whatever ICU believes the system zone to be.
icu::SimpleDateFormat* formatterFor(const QString& pattern)
{
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formatters;
    if (const auto it = formatters.constFind(pattern); it != formatters.cend())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar*>(pattern.utf16()),
                                        static_cast<int32_t>(pattern.size()));
    auto format = std::make_shared<icu::SimpleDateFormat>(icuPattern, icu::Locale("en", "US"), status);
    if (U_FAILURE(status))
        return nullptr;
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"GMT")));
    formatters.insert(pattern, format);
    return format.get();
}

} // namespace

QString formatWithPattern(const QDateTime& time, const QString& pattern)
{
    icu::SimpleDateFormat* format = formatterFor(pattern);
    if (!format)
        return {};
    const QDateTime local = time.toLocalTime();
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    icu::UnicodeString out;
    format->format(static_cast<UDate>(wall.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString formatMessageTime(const QDateTime& time, bool clock24h)
{
    return formatWithPattern(time, clock24h ? QStringLiteral("HH:mm") : QStringLiteral("h:mm a"));
}

QString formatGutterTime(const QDateTime& time, bool clock24h)
{
    return formatWithPattern(time, clock24h ? QStringLiteral("HH:mm") : QStringLiteral("h:mm"));
}

QString formatAbsoluteTime(const QDateTime& time, bool clock24h)
{
    return formatWithPattern(time,
                             clock24h ? QStringLiteral("MMM d, HH:mm") : QStringLiteral("MMM d, h:mm a"));
}

QString formatListTime(const QDateTime& time, bool clock24h, const QDateTime& now)
{
    if (time.toLocalTime().date() == now.toLocalTime().date())
        return formatMessageTime(time, clock24h);
    return formatWithPattern(time, QStringLiteral("MMM d"));
}

} // namespace ostrel
