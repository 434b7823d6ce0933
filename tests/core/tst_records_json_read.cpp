// The strict JSON readers every record is built from: required, default, and wrong-type rules.

#include "json_read.h"
#include "support/test_main.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace ostrel;

namespace {

// Feeds small JSON texts to the readers of json_read.h and checks either the value they return or
// the key named by the DecodeError they throw. obj() turns a fixture into a QJsonObject and stops
// the whole run through qFatal when the text is not a JSON object, so a broken fixture cannot pass
// for a reader failure. failingKey() runs a reader and turns a thrown error into its key path, so
// that one QCOMPARE can check a failure. The last tests read several keys through one
// JsonObjectReader, where earlier reads must not disturb later ones.
QJsonObject obj(const char* json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (!doc.isObject())
        qFatal("bad fixture %s: %s", json, qPrintable(error.errorString()));
    return doc.object();
}

// Runs `read` and returns the failing key, or a null string when it succeeded.
QString failingKey(const std::function<void()>& read)
{
    // Only DecodeError is caught. Any other exception passes through, so it is not mistaken for a
    // decoding failure with a key.
    try {
        read();
    } catch (const DecodeError& e) {
        return e.key();
    }
    return {};
}

} // namespace

// Qt Test calls the private slots in the order they are declared and runs a test once for each row
// its matching _data slot adds.
class TestJsonRead : public QObject
{
    Q_OBJECT

private slots:
    void integers_data();
    void integers();
    void optionalDefaults_data();
    void optionalDefaults();
    void wrongTypes_data();
    void wrongTypes();
    void requiredKeys_data();
    void requiredKeys();
    void textLists();
    void nestedKeyPaths();
    void keysAsQString();
    void readerSkipsOnlyWhenNothingIsLeft();
    void readerFindsEachKeysOwnValue();
};

void TestJsonRead::integers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("plain") << QByteArray(R"({"n": 42})") << true << qint64(42);
    QTest::newRow("negative") << QByteArray(R"({"n": -7})") << true << qint64(-7);
    // JSON has one number type, so the rule is about the value and not the spelling: 3.0 and 2e3
    // are whole and pass, 1.5 is not.
    QTest::newRow("whole value written with a point") << QByteArray(R"({"n": 3.0})") << true << qint64(3);
    QTest::newRow("exponent giving a whole value") << QByteArray(R"({"n": 2e3})") << true << qint64(2000);
    // This value needs exact 64-bit parsing. Read through a double it would round up to
    // 9223372036854775808, which is out of range.
    QTest::newRow("largest int64") << QByteArray(R"({"n": 9223372036854775807})") << true
                                   << qint64(9223372036854775807LL);
    // The limit comes from numeric_limits because C++ reads -9223372036854775808 as a minus
    // applied to a literal too large for int64.
    QTest::newRow("smallest int64") << QByteArray(R"({"n": -9223372036854775808})") << true
                                    << std::numeric_limits<qint64>::min();
    // In the rows with ok set to false the expected number is only a filler, since integers()
    // compares the failing key there.
    QTest::newRow("fraction") << QByteArray(R"({"n": 1.5})") << false << qint64(0);
    QTest::newRow("tiny fraction") << QByteArray(R"({"n": 0.0001})") << false << qint64(0);
    QTest::newRow("above int64") << QByteArray(R"({"n": 9223372036854775808})") << false << qint64(0);
    QTest::newRow("far above int64") << QByteArray(R"({"n": 1e300})") << false << qint64(0);
    QTest::newRow("below int64") << QByteArray(R"({"n": -1e19})") << false << qint64(0);
    QTest::newRow("numeric text") << QByteArray(R"({"n": "5"})") << false << qint64(0);
    QTest::newRow("flag") << QByteArray(R"({"n": true})") << false << qint64(0);
}

void TestJsonRead::integers()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(qint64, expected);

    const QJsonObject o = obj(json.constData());
    if (ok) {
        QCOMPARE(requireInt(o, "n"), expected);
        // The default of 99 matches no expected value in the table, so a reader that wrongly fell
        // back to it would be noticed.
        QCOMPARE(optInt(o, "n", 99), expected);
    } else {
        QCOMPARE(failingKey([&] { (void)requireInt(o, "n"); }), QStringLiteral("n"));
        // A default stands in for an absent value only. A value that is present but unusable must
        // still throw, even from the optional reader.
        QCOMPARE(failingKey([&] { (void)optInt(o, "n", 99); }), QStringLiteral("n"));
    }
}

// A key set to null counts as a missing key, so both rows go through the same expectations.
void TestJsonRead::optionalDefaults_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("missing") << QByteArray("{}");
    QTest::newRow("null") << QByteArray(R"({"k": null})");
}

void TestJsonRead::optionalDefaults()
{
    QFETCH(QByteArray, json);
    const QJsonObject o = obj(json.constData());

    // The defaults passed here differ from what an empty QString, a zero or a false would give,
    // which shows that the caller's default is returned and not a blank value.
    QCOMPARE(optText(o, "k", QStringLiteral("fallback")), QStringLiteral("fallback"));
    QCOMPARE(optInt(o, "k", 7), qint64(7));
    QCOMPARE(optBool(o, "k", true), true);
    QCOMPARE(optTextList(o, "k"), QStringList());
    QCOMPARE(optList(o, "k"), QJsonArray());
    QCOMPARE(optObject(o, "k"), QJsonObject());
    // maybeText takes no default and reports absence as nullopt, which keeps "not there" apart
    // from an empty text.
    QCOMPARE(maybeText(o, "k"), std::nullopt);
}

// The reader column picks an entry of the table in wrongTypes(), so a new name here needs an entry
// there as well.
void TestJsonRead::wrongTypes_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("text given a number") << "text" << QByteArray(R"({"k": 1})");
    QTest::newRow("text given a flag") << "text" << QByteArray(R"({"k": false})");
    QTest::newRow("text given a list") << "text" << QByteArray(R"({"k": ["a"]})");
    // Nothing is converted: the text "true" is not a flag, and neither is the number 1 in the next
    // row.
    QTest::newRow("flag given text") << "flag" << QByteArray(R"({"k": "true"})");
    QTest::newRow("flag given a number") << "flag" << QByteArray(R"({"k": 1})");
    QTest::newRow("list given text") << "list" << QByteArray(R"({"k": "a"})");
    QTest::newRow("list given an object") << "list" << QByteArray(R"({"k": {}})");
    QTest::newRow("object given a list") << "object" << QByteArray(R"({"k": []})");
    QTest::newRow("text list given one text") << "textList" << QByteArray(R"({"k": "a"})");
    // Zero is a present value of the wrong type, so maybeText must throw here and not answer
    // nullopt.
    QTest::newRow("absent-able text given a number") << "maybeText" << QByteArray(R"({"k": 0})");
}

void TestJsonRead::wrongTypes()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, json);
    const QJsonObject o = obj(json.constData());

    // The lambdas hold o by reference, so the table must not outlive this call. Each one discards
    // the value because only the thrown key matters.
    const QHash<QString, std::function<void()>> readers{
        {"text", [&] { (void)optText(o, "k"); }},         {"flag", [&] { (void)optBool(o, "k"); }},
        {"list", [&] { (void)optList(o, "k"); }},         {"object", [&] { (void)optObject(o, "k"); }},
        {"textList", [&] { (void)optTextList(o, "k"); }}, {"maybeText", [&] { (void)maybeText(o, "k"); }},
    };
    // Checked first because value() returns an empty std::function for an unknown name, and
    // calling that throws std::bad_function_call, which failingKey() does not catch.
    QVERIFY(readers.contains(reader));
    QCOMPARE(failingKey(readers.value(reader)), QStringLiteral("k"));
}

void TestJsonRead::requiredKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");

    QTest::newRow("present") << QByteArray(R"({"k": "v"})") << true;
    // Required means present and of the right type, not filled in: an empty text passes while a
    // null fails.
    QTest::newRow("empty text is present") << QByteArray(R"({"k": ""})") << true;
    QTest::newRow("missing") << QByteArray(R"({"other": "v"})") << false;
    QTest::newRow("null") << QByteArray(R"({"k": null})") << false;
    QTest::newRow("wrong type") << QByteArray(R"({"k": 5})") << false;
}

void TestJsonRead::requiredKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    const QJsonObject o = obj(json.constData());

    const QString key = failingKey([&] { (void)requireText(o, "k"); });
    // isNull() and not isEmpty() is tested because failingKey() marks success with a null string,
    // while an error carrying an empty key need not be null.
    QCOMPARE(key.isNull(), ok);
    if (!ok)
        QCOMPARE(key, QStringLiteral("k"));
}

void TestJsonRead::textLists()
{
    // Order and repeats survive, so the list is neither sorted nor reduced to distinct texts.
    QCOMPARE(optTextList(obj(R"({"k": ["b", "a", "b"]})"), "k"), (QStringList{"b", "a", "b"}));
    QCOMPARE(optTextList(obj(R"({"k": []})"), "k"), QStringList());
    // A single item of the wrong type fails the list, and the error points at it.
    QCOMPARE(failingKey([] { (void)optTextList(obj(R"({"k": ["a", 2]})"), "k"); }), QStringLiteral("k[1]"));
    // A null is accepted for the whole list but not for an item in it: there it is a wrong type
    // and is reported at index 1.
    QCOMPARE(failingKey([] { (void)optTextList(obj(R"({"k": ["a", null]})"), "k"); }),
             QStringLiteral("k[1]"));
}

void TestJsonRead::nestedKeyPaths()
{
    // A minimal record for the record readers. fromJson() throws when "name" is missing or not
    // text, and the returned value carries nothing because these checks look at counts and key
    // paths.
    struct Inner
    {
        static Inner fromJson(const QJsonObject& o)
        {
            (void)requireText(o, "name");
            return {};
        }
    };
    QCOMPARE(optRecordList<Inner>(obj(R"({"items": [{"name": "a"}, {"name": "b"}]})"), "items").size(), 2);
    // The error starts in Inner::fromJson as "name" and gains its surroundings on the way out,
    // giving "items[1].name". Indexes count from zero.
    QCOMPARE(
        failingKey([] { (void)optRecordList<Inner>(obj(R"({"items": [{"name": "a"}, {}]})"), "items"); }),
        QStringLiteral("items[1].name"));
    // The item is no object at all, so the path stops at "items[1]" and no inner key is named.
    QCOMPARE(failingKey([] { (void)optRecordList<Inner>(obj(R"({"items": [{"name": "a"}, 3]})"), "items"); }),
             QStringLiteral("items[1]"));
    QCOMPARE(failingKey([] { (void)requireRecord<Inner>(obj(R"({"one": {"name": 1}})"), "one"); }),
             QStringLiteral("one.name"));

    // The message of the exception names both the key and the reason.
    try {
        (void)requireInt(obj(R"({"count": 1.25})"), "count");
        // Reached only when requireInt returned normally, as the throw would have skipped it.
        QFAIL("a fraction was read as an integer");
    } catch (const DecodeError& e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(what.startsWith(QStringLiteral("count: ")), qPrintable(what));
        QVERIFY2(what.contains(QStringLiteral("fraction")), qPrintable(what));
    }
}

void TestJsonRead::keysAsQString()
{
    // Callers building keys at run time (including non-ASCII ones) find the same values.
    const QJsonObject o = obj(R"({"clé": "v", "plain": 2})");
    QCOMPARE(optText(o, QStringLiteral("clé")), QStringLiteral("v"));
    // The same key as a UTF-8 literal, in which "é" takes more than one byte, must match the key
    // stored in the object.
    QCOMPARE(optText(o, u8"clé"), QStringLiteral("v"));
    QCOMPARE(optInt(o, QString::fromLatin1("plain")), qint64(2));
    QCOMPARE(optInt(o, QLatin1StringView("plain")), qint64(2));
}

void TestJsonRead::readerSkipsOnlyWhenNothingIsLeft()
{
    // Misses and nulls must not use up the keys still to be read.
    const QJsonObject source = obj(R"({"a": "1", "b": null, "c": 3, "d": true})");
    // The reads below deliberately leave key order: two absent keys and a null come first, then
    // "c" before "a" and "d".
    JsonObjectReader in(source);
    QCOMPARE(in.optText("missing", QStringLiteral("m")), QStringLiteral("m"));
    QCOMPARE(in.optText("b", QStringLiteral("null")), QStringLiteral("null"));
    QCOMPARE(in.optText("another", QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(in.optInt("c"), qint64(3));
    QCOMPARE(in.optText("a"), QStringLiteral("1"));
    QCOMPARE(in.optBool("d"), true);
    // Every key has been read: later keys are absent.
    QCOMPARE(in.optInt("e", 9), qint64(9));
    // With nothing left to read, a required key must still throw under its own name and not return
    // an empty text.
    QCOMPARE(failingKey([&] { (void)in.requireText("f"); }), QStringLiteral("f"));

    // A wrong type is still reported through the reader, after earlier reads.
    const QJsonObject wrongSource = obj(R"({"a": "1", "b": [1]})");
    JsonObjectReader wrong(wrongSource);
    QCOMPARE(wrong.optText("a"), QStringLiteral("1"));
    QCOMPARE(failingKey([&] { (void)wrong.optText("b"); }), QStringLiteral("b"));
}

void TestJsonRead::readerFindsEachKeysOwnValue()
{
    // Every value must come from its own key, however the object was made: parsed with keys out of
    // order and repeated (the last one counts), built in code, or changed after parsing.
    QJsonObject edited = obj(R"({"b": "2", "a": "1", "c": "3"})");
    // After these two edits the object holds "b", "c" and "aa", so a key has gone from the front
    // and another one has come in since parsing.
    edited.remove(QStringLiteral("a"));
    edited.insert(QStringLiteral("aa"), QStringLiteral("4"));
    const struct
    {
        const char* name;
        QJsonObject source;
        // The pairs are listed in the order they are read, which differs from the order of the
        // keys on purpose. A row may leave out keys, as "many keys" does.
        QList<std::pair<QString, QString>> expected;
    } rows[] = {
        {"parsed",
         obj(R"({"zeta": "z", "ts": "t", "alpha": "a", "text": "x", "mid": "m"})"),
         {{"text", "x"}, {"alpha", "a"}, {"zeta", "z"}, {"mid", "m"}, {"ts", "t"}}},
        {"many keys",
         obj(R"({"k9": "9", "k1": "1", "k8": "8", "k2": "2", "k7": "7", "k3": "3", "k6": "6", "k4": "4",
                 "k5": "5", "k0": "0"})"),
         {{"k5", "5"}, {"k0", "0"}, {"k9", "9"}, {"k3", "3"}}},
        {"repeated key", obj(R"({"k": "first", "j": "j", "k": "last"})"), {{"j", "j"}, {"k", "last"}}},
        {"non-ASCII keys",
         obj(R"({"ü": "1", "u": "2", "é": "3"})"),
         {{QStringLiteral("é"), "3"}, {"u", "2"}, {QStringLiteral("ü"), "1"}}},
        {"built in code",
         QJsonObject{{"y", "why"}, {"b", "bee"}, {"m", "em"}},
         {{"m", "em"}, {"b", "bee"}, {"y", "why"}}},
        {"changed after parsing", edited, {{"c", "3"}, {"aa", "4"}, {"b", "2"}}},
    };
    for (const auto& row : rows) {
        // Each row gets a fresh reader, so no reading position carries over from the row before.
        JsonObjectReader in(row.source);
        for (const auto& [key, value] : row.expected)
            QVERIFY2(in.optText(key) == value, qPrintable(QStringLiteral("%1: %2").arg(row.name, key)));
        // An absent key must give the default whether or not keys remain: "many keys" still has
        // six of its ten unread at this point.
        QVERIFY2(in.optText("absent", QStringLiteral("-")) == QStringLiteral("-"), row.name);
    }
}

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included below, after
// the class definition.
OSTREL_TEST_MAIN(TestJsonRead)
#include "tst_records_json_read.moc"
