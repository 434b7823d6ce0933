// The display-name prompt's rules: what is saved for the value the prompt closes with.

#include "display_name.h"
#include "support/test_main.h"

#include <QTest>

using namespace ostrel;

// Runs the prompt's closing value through displayNameToSave(), with isValidDisplayName() expected
// to agree, then checks the failure text and the code point helpers. Lengths are counted in code
// points, not in UTF-16 units.
class TstDisplayName : public QObject
{
    Q_OBJECT
private slots:
    void toSave_data();
    void toSave();
    void failureNotice();
    void truncateKeepsWholeCodePoints();
};

void TstDisplayName::toSave_data()
{
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("name");

    const QString astral = QString::fromUcs4(U"\U0001F600"); // one code point, two UTF-16 units
    // No value at all and an empty value are separate inputs, and neither leads to a save.
    QTest::newRow("skipped (no value)") << false << "" << false << "";
    QTest::newRow("empty") << true << "" << false << "";
    QTest::newRow("only spaces") << true << "   \t  " << false << "";
    QTest::newRow("words with runs of spaces") << true << "  Ada   \t Lovelace  " << true << "Ada Lovelace";
    QTest::newRow("newline between words") << true << "Ada\nLovelace" << true << "Ada Lovelace";
    QTest::newRow("100 code points") << true << QString(100, u'x') << true << QString(100, u'x');
    // One code point over the limit is refused, not shortened to fit.
    QTest::newRow("101 code points") << true << QString(101, u'x') << false << "";
    // The raw value has 104 characters and would fail; after trimming exactly 100 are left, which
    // is allowed.
    QTest::newRow("limit counted after trimming")
        << true << "  " + QString(100, u'x') + "  " << true << QString(100, u'x');
    QTest::newRow("100 astral code points (200 units)")
        << true << astral.repeated(100) << true << astral.repeated(100);
    QTest::newRow("101 astral code points") << true << astral.repeated(101) << false << "";
}

void TstDisplayName::toSave()
{
    QFETCH(bool, hasValue);
    QFETCH(QString, value);
    QFETCH(bool, saved);
    QFETCH(QString, name);

    const std::optional<QString> result =
        displayNameToSave(hasValue ? std::optional<QString>(value) : std::nullopt);
    QCOMPARE(result.has_value(), saved);
    // The comparison above returns from the slot on a mismatch, so the optional is known to hold a
    // value here.
    if (saved)
        QCOMPARE(*result, name);
    // The validity check takes a plain string, so the skipped row has nothing to give it.
    if (hasValue)
        QCOMPARE(isValidDisplayName(value), saved);
}

void TstDisplayName::failureNotice()
{
    // The detail is inserted as given and brings its own leading space, so an empty detail leaves
    // no gap in the sentence.
    QCOMPARE(
        displayNameSaveFailedText(QStringLiteral(" (name_taken, http 409)")),
        QStringLiteral(
            "Could not save your name (name_taken, http 409) -- you can retry from your profile later."));
    QCOMPARE(displayNameSaveFailedText({}),
             QStringLiteral("Could not save your name -- you can retry from your profile later."));
}

void TstDisplayName::truncateKeepsWholeCodePoints()
{
    const QString astral = QString::fromUcs4(U"\U0001F600");
    // Three emoji of two units and two letters are 8 units but 5 code points. Cutting to 4 keeps 7
    // units.
    QCOMPARE(codePointCount(astral.repeated(3) + "ab"), 5);
    QCOMPARE(truncateToCodePoints(astral.repeated(3) + "ab", 4), astral.repeated(3) + "a");
    QCOMPARE(truncateToCodePoints("a" + astral + "b", 2), "a" + astral);
    QCOMPARE(truncateToCodePoints("abc", 10), QStringLiteral("abc"));
    // A lone high surrogate at the end counts as one and is kept whole.
    const QString lone = QStringLiteral("ab") + QChar(0xD83D);
    QCOMPARE(codePointCount(lone), 3);
    QCOMPARE(truncateToCodePoints(lone, 3), lone);
}

OSTREL_TEST_MAIN(TstDisplayName)
#include "tst_display_name.moc"
