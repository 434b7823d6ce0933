// Input the server refuses at the edge: texts that are not valid UTF-16 or hold control
// characters, names that are blank once invisible characters are gone, and sign-on requests
// addressed to a host name the server does not answer to, and socket frames a client left unmasked.

#include "kavro_test_client.h"
#include "raw_connection.h"
#include "support/test_main.h"

using namespace kavro::test;

// Sends a live server input that ordinary clients would not produce and checks that it is refused
// with the right status and leaves no trace. Message bodies are posted as raw bytes, display names
// go through the normal API, and the sign-on and socket tests write their own HTTP and frames over
// a RawConnection. Near each refused case stands an accepted one, so a check that is too strict
// fails as well. Each test starts its own server, so rows share no state.
class TstServerStrictInput : public QObject
{
    Q_OBJECT

private slots:
    void textsMustBeValidAndFreeOfControls_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("stored"); // empty: refused with 400
        QTest::newRow("lone high surrogate") << QByteArray("{\"text\":\"a\\ud800b\"}") << QString();
        QTest::newRow("lone low surrogate") << QByteArray("{\"text\":\"a\\udc00b\"}") << QString();
        // The two halves of a valid emoji, swapped: each is a surrogate, but together they form no
        // character.
        QTest::newRow("pair in the wrong order") << QByteArray("{\"text\":\"\\ude00\\ud83d\"}") << QString();
        QTest::newRow("high surrogate at the end") << QByteArray("{\"text\":\"a\\ud800\"}") << QString();
        QTest::newRow("NUL") << QByteArray("{\"text\":\"a\\u0000b\"}") << QString();
        QTest::newRow("bell") << QByteArray("{\"text\":\"ding\\u0007\"}") << QString();
        QTest::newRow("C1 control") << QByteArray("{\"text\":\"x\\u0085y\"}") << QString();
        // The text itself is fine; a control character in a key the request does not need still
        // refuses the whole body.
        QTest::newRow("control in a key") << QByteArray("{\"text\":\"ok\",\"k\\u0001\":1}") << QString();
        QTest::newRow("U+FFFE escaped") << QByteArray("{\"text\":\"a\\ufffeb\"}") << QString();
        // Sent as the bytes EF BF BF and not as an escape, so both ways of writing a character are
        // covered.
        QTest::newRow("U+FFFF as UTF-8") << QByteArray("{\"text\":\"a\xef\xbf\xbf\"}") << QString();
        // The first of the noncharacters U+FDD0 to U+FDEF; the next row takes the last one.
        QTest::newRow("U+FDD0") << QByteArray("{\"text\":\"\\ufdd0\"}") << QString();
        QTest::newRow("U+FDEF") << QByteArray("{\"text\":\"\\ufdef\"}") << QString();
        // A well-formed pair: D83F DFFF is 0x10000 + 0x3F * 0x400 + 0x3FF = 0x1FFFF. It has to be
        // refused by its code point, since each half passes as part of a pair.
        QTest::newRow("U+1FFFF") << QByteArray("{\"text\":\"x\\ud83f\\udfffx\"}") << QString();
        QTest::newRow("U+10FFFE") << QByteArray("{\"text\":\"\\udbff\\udffe\"}") << QString();
        // U+FDF0 follows the last of the range and U+FFFD comes just before U+FFFE, so a limit
        // that is off by one fails here.
        QTest::newRow("just past the noncharacters")
            << QByteArray("{\"text\":\"\\ufdf0\\ufffd\"}") << QStringLiteral("\ufdf0\ufffd");
        QTest::newRow("surrogate pair")
            << QByteArray("{\"text\":\"a\\ud83d\\ude00b\"}") << QStringLiteral("a😀b");
        QTest::newRow("escaped backslash, then u")
            << QByteArray("{\"text\":\"a\\\\ud800\"}") << QStringLiteral("a\\ud800");
        // Tab, line feed and carriage return are the controls let through, and they are stored
        // unchanged, with \r\n not reduced to \n.
        QTest::newRow("tab and line breaks")
            << QByteArray("{\"text\":\"a\\tb\\nc\\r\\nd\"}") << QStringLiteral("a\tb\nc\r\nd");
    }

    void textsMustBeValidAndFreeOfControls()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, stored);
        Workspace w;
        QVERIFY(w.ready());
        const Answer a =
            w.a->raw("POST", QStringLiteral("/kavro/conversations/%1/messages").arg(w.general), body);
        // Read before the branch, because both outcomes are checked against it: nothing stored on
        // a refusal, exactly one message otherwise.
        const QJsonArray history =
            w.a->get(QStringLiteral("/kavro/conversations/%1/history").arg(w.general)).list("messages");
        if (stored.isEmpty()) {
            QCOMPARE(a.status, 400);
            QCOMPARE(a.error(), QStringLiteral("invalid_text"));
            QVERIFY(history.isEmpty());
            return;
        }
        QCOMPARE(a.status, 200);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].toObject().value("text").toString(), stored);
    }

    void displayNamesLoseInvisibleCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stored");
        // QStringLiteral takes its length from the literal, so this is a string of one NUL and not
        // an empty one.
        QTest::newRow("a single NUL") << QStringLiteral("\u0000") << 400 << QString();
        QTest::newRow("only format characters") << QStringLiteral("\u200b\u200e\u2066") << 400 << QString();
        // The joiner is allowed inside a name, but with spaces it does not make one.
        QTest::newRow("only a joiner and spaces") << QStringLiteral(" \u200d ") << 400 << QString();
        QTest::newRow("Hangul fillers") << QStringLiteral("\u3164\u115f\u1160\uffa0") << 400 << QString();
        QTest::newRow("grapheme joiner and blank braille")
            << QStringLiteral("\u034f \u2800") << 400 << QString();
        QTest::newRow("a variation selector alone") << QStringLiteral("\ufe0f") << 400 << QString();
        // Fillers count as blank when the name is judged, yet they are not removed: beside a
        // visible letter the name is stored as it came.
        QTest::newRow("a letter among fillers")
            << QStringLiteral("\u3164A\u3164") << 200 << QStringLiteral("\u3164A\u3164");
        // Here the character is dropped and the rest accepted, since an override would reorder the
        // text shown after it.
        QTest::newRow("right-to-left override inside")
            << QStringLiteral("Ada\u202e Lovelace") << 200 << QStringLiteral("Ada Lovelace");
        // U+200D ties the two emoji into one picture; removing it as invisible would split them.
        QTest::newRow("emoji sequence keeps its joiner")
            << QStringLiteral("Ada \U0001F469\u200D\U0001F4BB") << 200
            << QStringLiteral("Ada \U0001F469\u200D\U0001F4BB");
    }

    void displayNamesLoseInvisibleCharacters()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QString, stored);
        Workspace w;
        QVERIFY(w.ready());
        const Answer a = w.a->patch(QStringLiteral("/auth/me"), {{"display_name", name}});
        QCOMPARE(a.status, status);
        // A refused name has nothing to compare, so the stored column is read only for 200.
        if (status == 200)
            QCOMPARE(a.json.value("display_name").toString(), stored);
    }

    void signOnAnswersOnlyItsOwnHostNames_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("host"); // without the port; "-" sends no Host at all
        QTest::addColumn<int>("status");
        for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST")}) {
            // A 404 for the POST proves as much as the GET's 200: the request passed the host
            // check and failed only at looking up the member.
            const int ok = method == "GET" ? 200 : 404; // the form names no member here
            QTest::addRow("%s listen address", method.constData()) << method << QByteArray("127.0.0.1") << ok;
            // Host names compare without regard to case.
            QTest::addRow("%s localhost", method.constData()) << method << QByteArray("LocalHost") << ok;
            QTest::addRow("%s IPv6 loopback", method.constData()) << method << QByteArray("[::1]") << ok;
            // Accepted only because the test below lists this name in publicHosts.
            QTest::addRow("%s public host", method.constData()) << method << QByteArray("chat.example") << ok;
            QTest::addRow("%s another name", method.constData())
                << method << QByteArray("evil.example") << 421;
            // Begins with an accepted address but is another name, so comparing prefixes would let
            // it in.
            QTest::addRow("%s loopback as a prefix", method.constData())
                << method << QByteArray("127.0.0.1.evil.example") << 421;
            QTest::addRow("%s no host", method.constData()) << method << QByteArray("-") << 421;
        }
    }

    void signOnAnswersOnlyItsOwnHostNames()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        // The loopback names are not configured here, so the rows that expect them to work rely on
        // the server accepting them by itself.
        TestServer server([](kavro::ServerOptions& o) { o.publicHosts = {QStringLiteral("chat.example")}; });
        QVERIFY(server.started());
        RawConnection raw;
        QVERIFY(raw.open(server.server.port()));
        // The port is added as a browser would add it, so the server has to set it aside before
        // comparing names. For "-" the whole line is left out.
        const QByteArray hostLine =
            host == "-" ? QByteArray()
                        : "Host: " + host + ':' + QByteArray::number(server.server.port()) + "\r\n";
        const QByteArray form = method == "POST" ? QByteArray("user=UNOBODY") : QByteArray();
        // Written by hand because an HTTP client would fill in a Host of its own. Content-Length
        // is 12 for the POST form and 0 for the GET.
        raw.send(method + " /desktop-auth HTTP/1.1\r\n" + hostLine +
                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 QByteArray::number(form.size()) + "\r\n\r\n" + form);
        QCOMPARE(raw.waitForStatus(), status);
    }

    // A client must mask its frames, and QWebSocket does so by itself, so the faulty sender is a
    // RawConnection while two ordinary sockets watch and take part.
    void unmaskedClientFramesCloseTheSocket()
    {
        Workspace w;
        QVERIFY(w.ready());
        Socket ben;
        QVERIFY(ben.open(w.server.socketUrl(w.b->token)));
        Socket cat;
        QVERIFY(cat.open(w.server.socketUrl(w.c->token)));
        RawConnection ada;
        QVERIFY(ada.open(w.server.server.port()));
        QVERIFY(ada.upgrade(w.a->token));
        // The thread_ts serves as a mark: each of the three frames carries its own, so a received
        // event can be traced to the frame that caused it.
        const auto typing = [&](const char* threadTs) {
            return QStringLiteral("{\"type\":\"typing\",\"channel\":\"%1\",\"thread_ts\":\"%2\"}")
                .arg(w.general, QLatin1String(threadTs))
                .toUtf8();
        };
        const auto fromAda = [&](const QJsonObject& f) { return f.value("user").toString() == w.ada; };

        // A masked frame on the same connection is relayed as usual.
        ada.send(RawConnection::textFrame(typing("1700000000.000001"), true));
        // Also shows that the upgrade worked and typing is relayed, so the close that follows is
        // down to the missing mask.
        QCOMPARE(ben.next("user_typing", fromAda).value("thread_ts").toString(),
                 QStringLiteral("1700000000.000001"));

        ada.send(RawConnection::textFrame(typing("1700000000.000002"), false));
        // The bytes looked for next are a close frame: 0x88 for a final close, length 2, then
        // 0x03EA, which is 1002.
        QVERIFY(ada.waitClosed());
        // Closed as a protocol error (1002) ...
        QVERIFY2(ada.received.contains(QByteArray("\x88\x02\x03\xea", 4)), ada.received.toHex().constData());
        // ... and the unmasked frame reached no one: Cat's later typing arrives, Ada's second never.
        cat.ws.sendTextMessage(QString::fromUtf8(typing("1700000000.000003")));
        // Cat types only after Ada's connection has closed. Waiting for that event gives a wrongly
        // relayed second frame time to show up before the list is searched.
        QVERIFY(!ben.next("user_typing", [&](const QJsonObject& f) { return f.value("user") == w.cat; })
                     .isEmpty());
        for (const QJsonObject& f : ben.all("user_typing"))
            QVERIFY(f.value("thread_ts").toString() != QLatin1String("1700000000.000002"));
    }
};

OSTREL_TEST_MAIN(TstServerStrictInput)
#include "tst_server_strict_input.moc"
