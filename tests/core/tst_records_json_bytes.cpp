// List answers read straight from their bytes: the same records, or the same refusal, as reading
// them through QJsonDocument, whether the byte reader handles the answer or hands it back.

#include "conversation.h"
#include "json_bytes.h"
#include "message.h"
#include "support/test_main.h"
#include "user.h"

#include <QJsonDocument>
#include <QTest>

#include <optional>

using namespace ostrel;

namespace {

// The records, or the refusal as "key: reason".
template <typename Record> struct Outcome
{
    // Left empty when the decode refused. A decoded list without entries is still a value, so the
    // two cases never compare equal.
    std::optional<QList<Record>> records;
    QString refusal;
};

// Runs one decode and turns its result into something that can be compared. Record can't be
// deduced from the callable, so callers name it. Only DecodeError becomes a refusal; anything else
// thrown leaves this function and fails the running test.
template <typename Record, typename Decode> Outcome<Record> outcomeOf(Decode decode)
{
    Outcome<Record> out;
    try {
        out.records = decode();
    } catch (const DecodeError& e) {
        out.refusal = e.key() + QStringLiteral(": ") + e.reason();
    }
    return out;
}

// The two successful routes are kept apart so that a row fails if an answer quietly moves from the
// byte reader to QJsonDocument, or back, while the records stay right.
enum class Route { ByteReader, Fallback, Disagree };

// Whether both routes agree on `json`, and if so whether the byte reader kept the answer itself.
template <typename Record> Route routeOf(const QByteArray& json, const char* key)
{
    // The reference result. For text that isn't valid JSON, fromJson gives a null document and
    // object() an empty object, so the refusal is the one for a missing list.
    const auto viaDocument = outcomeOf<Record>(
        [&] { return requireRecordList<Record>(QJsonDocument::fromJson(json).object(), key); });
    const auto viaBytes = outcomeOf<Record>([&] { return decodeRecordList<Record>(json, key); });
    // Both halves count: equal records with a different refusal text, or the reverse, is a
    // disagreement. Comparing the lists needs operator== on Record.
    if (viaDocument.refusal != viaBytes.refusal || viaDocument.records != viaBytes.records) {
        qWarning("routes differ: \"%s\" | \"%s\"", qPrintable(viaDocument.refusal),
                 qPrintable(viaBytes.refusal));
        return Route::Disagree;
    }
    // decodeRecordList doesn't tell which route produced its result, so the byte reader is run
    // again on its own. JsonBytesUnhandled is its signal for handing the answer back, and the
    // decoded list itself is dropped.
    try {
        (void)jsonbytes::answerList<Record>(json, QByteArrayView(key));
    } catch (const JsonBytesUnhandled&) {
        return Route::Fallback;
    }
    return Route::ByteReader;
}

} // namespace

class TestRecordsJsonBytes : public QObject
{
    Q_OBJECT

private slots:
    void bothRoutesAgree_data();
    void bothRoutesAgree();
    void textsDecodeLikeTheDocument();
    void keysGivenInAnyEncoding();
};

// Each row names the list key, which also selects the record type, then the answer, then whether
// the byte reader is expected to finish it without QJsonDocument.
void TestRecordsJsonBytes::bothRoutesAgree_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("handled");

    const auto users = QByteArray("users");
    const auto convs = QByteArray("conversations");
    const auto msgs = QByteArray("messages");

    // Shapes the byte reader keeps.
    QTest::newRow("users: all fields, nulls, unknown nested keys")
        << users
        << QByteArray(
               R"({"ok":true,"users":[{"id":"U1","email":"a@b","display_name":"Ada","real_name":null,)"
               R"("status_emoji":"palm_tree","status_text":"caf\u00e9 \"x\" \/ \n","x":{"y":[1,-2,0,true,null,{}]}},)"
               R"({"id":"U2"}],"next":""})")
        << true;
    // The unknown key n holds a nested array, so skipping a value has to cope with white space
    // inside it too.
    QTest::newRow("users: white space everywhere, empty list")
        << users << QByteArray(" \r\n\t{ \"users\" : [ ] , \"n\" : [ [ ] ] } \n") << true;
    QTest::newRow("users: raw UTF-8 texts")
        << users
        << QByteArray("{\"users\":[{\"id\":\"U\xc3\xa9\",\"real_name\":\"\xf0\x9f\x8e\x89 na\xc3\xafve\"}]}")
        << true;
    // The unread count has 18 digits and is still kept by the byte reader; a later row with 19
    // digits is not. The second conversation has no kind, which exercises the default.
    QTest::newRow("conversations: every field, default kind")
        << convs
        << QByteArray(R"({"conversations":[{"id":"C1","kind":"mpim","name":"n","is_private":true,"topic":"",)"
                      R"("purpose":null,"member_ids":["U1","U2"],"member_count":-2,"is_member":true,)"
                      R"("last_read":"1.1","latest_ts":"2.1","unread_count_display":123456789012345678,)"
                      R"("badge_count":0,"is_muted":false},{"id":"C2","member_ids":[]}]})")
        << true;
    QTest::newRow("messages: reactions, blocks, optional texts")
        << msgs
        << QByteArray(
               R"({"messages":[{"channel":"C1","ts":"1.000100","user":"U1","text":"hi","thread_ts":null,)"
               R"("reply_count":2,"reply_users":["U2"],"reactions":[{"name":"wave","count":1,"users":["U2"],)"
               R"("reacted":true},{"name":"x"}],"blocks":[{"type":"section","text":{"type":"mrkdwn","text":"x"}}],)"
               R"("edited_at":"3.0","subtype":"bot_message","is_thread_broadcast":false,"deleted_at":null},)"
               R"({"ts":"2","edited_at":""}],"has_more":false})")
        << true;

    // Answers handed to QJsonDocument: the result must still be its result.
    QTest::newRow("whole number written with a fraction")
        << convs << QByteArray(R"({"conversations":[{"id":"C1","member_count":2.0}]})") << false;
    QTest::newRow("number with an exponent in an unknown key")
        << users << QByteArray(R"({"users":[{"id":"U1","n":1e3}]})") << false;
    // This 19-digit value would fit a signed 64-bit integer, whose maximum is 9223372036854775807,
    // so it is handed over for its length and not because it overflows one.
    QTest::newRow("integer too long for the byte reader")
        << convs << QByteArray(R"({"conversations":[{"id":"C1","badge_count":1234567890123456789}]})")
        << false;
    QTest::newRow("integer out of range")
        << convs << QByteArray(R"({"conversations":[{"id":"C1","badge_count":1e300}]})") << false;
    QTest::newRow("repeated key, the last one counts")
        << users << QByteArray(R"({"users":[{"id":"U1","email":"a","email":"b"}]})") << false;
    QTest::newRow("repeated list key")
        << users << QByteArray(R"({"users":[{"id":"U1"}],"users":[{"id":"U2"}]})") << false;
    QTest::newRow("key spelt with an escape")
        << users << QByteArray(R"({"users":[{"i\u0064":"U1"}]})") << false;
    // The pair stands for U+1F389. The same character written as raw UTF-8 is handled by the byte
    // reader in an earlier row; only the escaped form is handed back.
    QTest::newRow("surrogate pair escape")
        << users << QByteArray(R"({"users":[{"id":"U1","real_name":"\ud83c\udf89"}]})") << false;
    QTest::newRow("lone surrogate escape")
        << users << QByteArray(R"({"users":[{"id":"U1","real_name":"\udc00"}]})") << false;
    QTest::newRow("wrong type: required id is a number")
        << users << QByteArray(R"({"users":[{"id":1}]})") << false;
    QTest::newRow("wrong type: flag given as text")
        << convs << QByteArray(R"({"conversations":[{"id":"C1","is_muted":"yes"}]})") << false;
    QTest::newRow("wrong type: item is not an object")
        << msgs << QByteArray(R"({"messages":[{"ts":"1"},3]})") << false;
    QTest::newRow("wrong type: reaction missing its name")
        << msgs << QByteArray(R"({"messages":[{"ts":"1","reactions":[{"count":1}]}]})") << false;
    QTest::newRow("wrong type: text list holds a number")
        << msgs << QByteArray(R"({"messages":[{"ts":"1","reply_users":["U1",2]}]})") << false;
    QTest::newRow("required id null") << users << QByteArray(R"({"users":[{"id":null}]})") << false;
    QTest::newRow("list missing") << users << QByteArray(R"({"members":[]})") << false;
    QTest::newRow("list is null") << users << QByteArray(R"({"users":null})") << false;
    QTest::newRow("invalid: trailing comma") << users << QByteArray(R"({"users":[{"id":"U1"},]})") << false;
    QTest::newRow("invalid: truncated") << users << QByteArray(R"({"users":[{"id":"U1")") << false;
    QTest::newRow("invalid: garbage after the object") << users << QByteArray(R"({"users":[]} x)") << false;
    // C3 opens a two-byte sequence, but the closing quote follows in place of the second byte.
    QTest::newRow("invalid: bad UTF-8") << users << QByteArray("{\"users\":[{\"id\":\"\xc3\"}]}") << false;
    // C0 AF is a two-byte spelling of the slash, which UTF-8 allows only as the single byte 2F.
    QTest::newRow("invalid: overlong UTF-8")
        << users << QByteArray("{\"users\":[{\"id\":\"\xc0\xaf\"}]}") << false;
    // An ordinary literal, not a raw one, so that \t puts a real tab byte into the text instead of
    // a JSON escape.
    QTest::newRow("invalid: raw control byte in text")
        << users << QByteArray("{\"users\":[{\"id\":\"a\tb\"}]}") << false;
    QTest::newRow("invalid: leading zero")
        << convs << QByteArray(R"({"conversations":[{"id":"C","badge_count":01}]})") << false;
    QTest::newRow("invalid: unknown escape") << users << QByteArray(R"({"users":[{"id":"\q"}]})") << false;
    QTest::newRow("not an object") << users << QByteArray(R"([{"users":[]}])") << false;
    QTest::newRow("empty input") << users << QByteArray() << false;
    // The brackets are balanced, so depth alone is what makes the byte reader give up on this
    // answer.
    QTest::newRow("nesting deeper than the byte reader goes")
        << users
        << (QByteArray(R"({"users":[{"id":"U1","x":)") + QByteArray(100, '[') + QByteArray(100, ']') + "}]}")
        << false;
    QTest::newRow("nesting deeper than QJsonDocument allows")
        << users
        << (QByteArray(R"({"users":[{"id":"U1","x":)") + QByteArray(5000, '[') + QByteArray(5000, ']') +
            "}]}")
        << false;
}

void TestRecordsJsonBytes::bothRoutesAgree()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, json);
    QFETCH(bool, handled);

    Route route = Route::Disagree;
    // The key picks the record type at run time. The last branch takes every other key as
    // messages, so a new kind of list needs its own branch here.
    if (key == "users")
        route = routeOf<User>(json, key.constData());
    else if (key == "conversations")
        route = routeOf<Conversation>(json, key.constData());
    else
        route = routeOf<Message>(json, key.constData());
    // Must come before the next check: Disagree is not ByteReader either, so a row expecting false
    // would otherwise pass although the routes differ.
    QVERIFY2(route != Route::Disagree, "the byte reader and QJsonDocument disagree");
    QCOMPARE(route == Route::ByteReader, handled);
}

// Calls answerList directly, with no fallback behind it, so an answer handed back would end the
// test with an exception.
void TestRecordsJsonBytes::textsDecodeLikeTheDocument()
{
    // Each escape and each length of UTF-8 sequence, read by the byte reader itself.
    const QByteArray json = "{\"users\":[{\"id\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t|\\u0041\\u00e9\\u20ac\\uFFFD|"
                            "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x89\"}]}";
    const QList<User> users = jsonbytes::answerList<User>(json, "users");
    QCOMPARE(users.size(), 1);
    // The part before the second bar comes from escapes, the rest from raw sequences of one, two,
    // three and four bytes. The last character is one code point but two UTF-16 units, hence
    // fromUcs4.
    QCOMPARE(users.at(0).id(), QStringLiteral("\"\\/\b\f\n\r\t|A\u00e9\u20ac\uFFFD|A\u00e9\u20ac") +
                                   QString::fromUcs4(U"\U0001F389", 1));
}

void TestRecordsJsonBytes::keysGivenInAnyEncoding()
{
    // The stored keys are UTF-8; a key asked for as UTF-16 or Latin-1 must find the same member,
    // and a Latin-1 key must not match the UTF-8 bytes of another spelling.
    const QByteArray json = "{\"caf\xc3\xa9\":\"a\",\"caf\xc3\x83\xc2\xa9\":\"b\",\"id\":\"c\"}";
    // In Latin-1 the accented letter is the single byte E9, while the stored key spells it C3 A9,
    // so comparing bytes alone would miss it.
    const char latin1[] = "caf\xe9";
    const struct
    {
        // A view owns nothing. The temporaries below are gone once the array is built, but
        // QStringLiteral keeps its characters in static storage; a QString built at run time would
        // leave this dangling.
        QAnyStringView key;
        QString value;
    } cases[] = {
        {QStringLiteral("caf\u00e9"), QStringLiteral("a")},
        {QLatin1StringView(latin1), QStringLiteral("a")},
        {QUtf8StringView("caf\xc3\xa9"), QStringLiteral("a")},
        {QStringLiteral("caf\u00c3\u00a9"), QStringLiteral("b")},
        {QStringLiteral("id"), QStringLiteral("c")},
        {QLatin1StringView("id"), QStringLiteral("c")},
        {QStringLiteral("caf"), QString()},
    };
    // The last case asks for a mere prefix of two stored keys and must find neither. QCOMPARE
    // treats null and empty strings as equal, so it doesn't tell which one comes back.
    for (const auto& c : cases) {
        // A new cursor and object for each case start the lookup at the first byte, so no case
        // depends on where the one before stopped.
        JsonByteCursor cursor(json);
        JsonBytesObject object(cursor, 0);
        QCOMPARE(object.optText(c.key), c.value);
    }
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
OSTREL_TEST_MAIN(TestRecordsJsonBytes)
#include "tst_records_json_bytes.moc"
