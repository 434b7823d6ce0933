// The four message-clock formats: Unicode pattern letters in en_US whatever the system locale, on
// the local wall clock.

#include "message_clock.h"
#include "support/test_main.h"

#include <QLocale>
#include <QTest>

#include <ctime>
#include <unicode/locid.h>

using namespace ostrel;

// Runs the message-clock formatters on fixed wall-clock times and compares the text exactly.
// initTestCase runs first and sets the process-wide time zone and default locales that the rest
// depends on, since local() builds its times in that zone. Qt Test pairs formats_data with formats
// and listTime_data with listTime by name, and runs the test once per row. convertsToLocalTime has
// no rows: it feeds in UTC times to check the conversion, which rows in local time cannot show.
class TstMessageClock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formats_data();
    void formats();
    void listTime_data();
    void listTime();
    void convertsToLocalTime();
};

namespace {

// No time spec is passed, so the result is in Qt::LocalTime and means the zone set in
// initTestCase. That zone has no clock changes, so no hour is skipped or doubled.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

} // namespace

void TstMessageClock::initTestCase()
{
    // A system that is neither English nor on UTC must not change a thing.
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library read TZ again; a zone it had loaded earlier could otherwise stay in
    // force.
    tzset();
    // Qt and ICU keep separate default locales, so both are set to German: a formatter that fell
    // back on either one would show up in the rows that expect English.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de", "DE"), status);
    QVERIFY(U_SUCCESS(status));
}

void TstMessageClock::formats_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("message12");
    QTest::addColumn<QString>("message24");
    QTest::addColumn<QString>("gutter12");
    QTest::addColumn<QString>("gutter24");
    QTest::addColumn<QString>("absolute12");
    QTest::addColumn<QString>("absolute24");

    QTest::newRow("13:05") << local(2024, 3, 4, 13, 5) << "1:05 PM"
                           << "13:05"
                           << "1:05"
                           << "13:05"
                           << "Mar 4, 1:05 PM"
                           << "Mar 4, 13:05";
    QTest::newRow("morning pads only the 24-hour hour") << local(2024, 3, 4, 9, 7) << "9:07 AM"
                                                        << "09:07"
                                                        << "9:07"
                                                        << "09:07"
                                                        << "Mar 4, 9:07 AM"
                                                        << "Mar 4, 09:07";
    // Hour 0 is the edge of both clocks: 12 with AM on the 12-hour one, 00 on the 24-hour one.
    QTest::newRow("just after midnight") << local(2023, 12, 31, 0, 5) << "12:05 AM"
                                         << "00:05"
                                         << "12:05"
                                         << "00:05"
                                         << "Dec 31, 12:05 AM"
                                         << "Dec 31, 00:05";
    QTest::newRow("noon") << local(2024, 9, 21, 12, 0) << "12:00 PM"
                          << "12:00"
                          << "12:00"
                          << "12:00"
                          << "Sep 21, 12:00 PM"
                          << "Sep 21, 12:00";
}

void TstMessageClock::formats()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, message12);
    QFETCH(QString, message24);
    QFETCH(QString, gutter12);
    QFETCH(QString, gutter24);
    QFETCH(QString, absolute12);
    QFETCH(QString, absolute24);
    QCOMPARE(formatMessageTime(time, false), message12);
    QCOMPARE(formatMessageTime(time, true), message24);
    QCOMPARE(formatGutterTime(time, false), gutter12);
    QCOMPARE(formatGutterTime(time, true), gutter24);
    QCOMPARE(formatAbsoluteTime(time, false), absolute12);
    QCOMPARE(formatAbsoluteTime(time, true), absolute24);
}

void TstMessageClock::listTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("list12");
    QTest::addColumn<QString>("list24");

    const QDateTime now = local(2024, 3, 4, 18, 30);
    QTest::newRow("today") << local(2024, 3, 4, 13, 5) << now << "1:05 PM"
                           << "13:05";
    QTest::newRow("today, first minute") << local(2024, 3, 4, 0, 0) << now << "12:00 AM"
                                         << "00:00";
    // 23:59 is under 19 hours before the fixed now of 18:30, yet the date is expected: the
    // calendar day decides, not a 24-hour span.
    QTest::newRow("yesterday, last minute") << local(2024, 3, 3, 23, 59) << now << "Mar 3"
                                            << "Mar 3";
    // Month and day match now but the year does not, so the test for today has to compare the
    // whole date.
    QTest::newRow("same day a year ago has no year") << local(2023, 3, 4, 13, 5) << now << "Mar 4"
                                                     << "Mar 4";
    QTest::newRow("another month") << local(2024, 11, 15, 8, 0) << now << "Nov 15"
                                   << "Nov 15";
}

void TstMessageClock::listTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QDateTime, now);
    QFETCH(QString, list12);
    QFETCH(QString, list24);
    QCOMPARE(formatListTime(time, false, now), list12);
    QCOMPARE(formatListTime(time, true, now), list24);
}

void TstMessageClock::convertsToLocalTime()
{
    // 07:35 UTC is 13:05 in Kolkata (UTC+5:30, no daylight saving): the message clock shows local time.
    const QDateTime utc(QDate(2024, 3, 4), QTime(7, 35), Qt::UTC);
    QCOMPARE(formatMessageTime(utc, false), QStringLiteral("1:05 PM"));
    QCOMPARE(formatAbsoluteTime(utc, true), QStringLiteral("Mar 4, 13:05"));
    // Late on the 4th in UTC is already the 5th locally, and the same-day test uses the local date.
    const QDateTime lateUtc(QDate(2024, 3, 4), QTime(18, 45), Qt::UTC); // 00:15 on the 5th in Kolkata
    QCOMPARE(formatListTime(lateUtc, true, local(2024, 3, 5, 9, 0)), QStringLiteral("00:15"));
    // In UTC both times fall on the 4th (23:00 in Kolkata is 17:30 UTC), so a comparison of UTC
    // dates would give 00:15 here instead of the date.
    QCOMPARE(formatListTime(lateUtc, true, local(2024, 3, 4, 23, 0)), QStringLiteral("Mar 5"));
}

OSTREL_TEST_MAIN(TstMessageClock)
#include "tst_message_clock.moc"
