// The spell checker against the installed en_US dictionary: verdicts and suggestions arrive from the
// worker, the member's own words are kept in their file and read back by the next run, names are
// accepted for the session, and a missing dictionary turns checking off.

#include "device_storage.h"
#include "spell_checker.h"
#include "support/test_main.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;

namespace {

// A checker over the system dictionaries, loaded.
std::unique_ptr<SpellChecker> loadedChecker(const QString& wordList)
{
    auto checker = std::make_unique<SpellChecker>(SpellChecker::systemDictionaryDirs(),
                                                  QStringLiteral("en_US"), wordList);
    QSignalSpy loaded(checker.get(), &SpellChecker::loaded);
    if (!loaded.wait(30000) || !loaded.first().first().toBool())
        return nullptr;
    return checker;
}

} // namespace

class TstSpellChecker : public QObject
{
    Q_OBJECT
private slots:
    void verdictsAndSuggestions();
    void ownWordsAreKeptAndReadBack();
    void missingDictionaryTurnsCheckingOff();
};

void TstSpellChecker::verdictsAndSuggestions()
{
    QTemporaryDir dir;
    // The dictionary is installed with the build's dependencies.
    auto checker = loadedChecker(dir.filePath(QStringLiteral("words.txt")));
    QVERIFY(checker);
    QTRY_COMPARE_WITH_TIMEOUT(checker->isCorrect(QStringLiteral("receive")), std::optional(true), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(checker->isCorrect(QStringLiteral("recieve")), std::optional(false), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(checker->suggestions(QStringLiteral("recieve")).has_value(), 30000);
    const QStringList suggested = *checker->suggestions(QStringLiteral("recieve"));
    QVERIFY(suggested.contains(QStringLiteral("receive")));
    QVERIFY(suggested.size() <= 5);
    QVERIFY(!checker->suggestions(QStringLiteral("receive")).has_value()); // only misspelt words

    // Members' names count as words for the session, at once.
    checker->acceptForSession({QStringLiteral("Vennickova")});
    QCOMPARE(checker->isCorrect(QStringLiteral("Vennickova")), std::optional(true));
}

void TstSpellChecker::ownWordsAreKeptAndReadBack()
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("device/words.txt"));
    {
        auto checker = loadedChecker(list);
        QVERIFY(checker);
        QTRY_COMPARE_WITH_TIMEOUT(checker->isCorrect(QStringLiteral("Zorblatt")), std::optional(false),
                                  30000);
        checker->addToDictionary(QStringLiteral("Zorblatt"));
        QCOMPARE(checker->isCorrect(QStringLiteral("Zorblatt")), std::optional(true));
        QVERIFY(!checker->suggestions(QStringLiteral("Zorblatt")).has_value());
        device::waitForWrites();
    }
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Zorblatt\n"));

    // The next run asks the dictionary afresh, which now knows the word.
    auto again = loadedChecker(list);
    QVERIFY(again);
    QTRY_COMPARE_WITH_TIMEOUT(again->isCorrect(QStringLiteral("Zorblatt")), std::optional(true), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(again->isCorrect(QStringLiteral("Zorblattz")), std::optional(false), 30000);
}

void TstSpellChecker::missingDictionaryTurnsCheckingOff()
{
    QTemporaryDir dir;
    SpellChecker checker({dir.path()}, QStringLiteral("xx_XX"), dir.filePath(QStringLiteral("words.txt")));
    QSignalSpy loaded(&checker, &SpellChecker::loaded);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().first().toBool(), false);
    QVERIFY(!checker.isAvailable());
    QCOMPARE(checker.isCorrect(QStringLiteral("recieve")), std::nullopt);
}

OSTREL_TEST_MAIN(TstSpellChecker)
#include "tst_spell_checker.moc"
