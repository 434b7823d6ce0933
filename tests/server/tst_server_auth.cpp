// Sign-on page, code exchange, tokens, the display name and the socket handshake.

#include "kavro_test_client.h"
#include "support/test_main.h"

#include <QRegularExpression>

using namespace kavro::test;

// Runs sign-on, code exchange, token, display-name and socket checks over real HTTP and websocket
// connections to an in-process server. Qt Test calls init() and cleanup() around each test
// function and each data row, so every case starts with a new server, an empty data directory and
// the same three members. Tests reach past the wire to the server's database when they need a code
// without the sign-on page or must inspect stored rows. Expiry is tested by shifting a clock skew
// after a code or token was issued, and cleanup() sets that skew back to zero.
class TstServerAuth : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    QString m_ada;
    // Ids come from the mail address: "jun.park@..." loses its dot and becomes "UJUNPARK".
    QString m_auto;

    // Submits the sign-on form for the member and cuts the code out of the returned HTML. The
    // result is empty when no answer comes within ten seconds or the page has no such element, so
    // callers must check it.
    QString codeFromPage(const QString& userId)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(m_server->base().toString() + QStringLiteral("/desktop-auth"));
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* reply = nam.post(req, "user=" + userId.toUtf8());
        // Creating the spy after the post is early enough, because finished() is emitted from the
        // event loop, which first runs in wait().
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(10000);
        const QString html = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        static const QRegularExpression re(QStringLiteral("id=\"code\">([^<]*)<"));
        return re.match(html).captured(1);
    }

private slots:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->started());
        m_ada = m_server->addMember(QStringLiteral("ada@vennick.example"), QStringLiteral("Ada"));
        m_auto = m_server->addMember(QStringLiteral("jun.park@vennick.example"), QStringLiteral("jun.park"));
        // addMember() does not set this flag, so it is written directly to mark the name as one
        // the member has not chosen.
        m_server->server.db().exec(QStringLiteral("UPDATE users SET display_name_auto = 1 WHERE id = ?"),
                                   {m_auto});
        // The name holds both tags and an ampersand, which lets the sign-on page test see each
        // kind of escaping.
        m_server->addMember(QStringLiteral("eve@vennick.example"), QStringLiteral("<b>Eve</b> & co"));
    }

    void cleanup()
    {
        // A failing QCOMPARE returns from the test early, so the skew is cleared here and not at
        // the end of the tests that set it. Left in place, it could shift the clock for the next
        // case.
        kavro::setClockSkewForTesting(0);
        m_server.reset();
    }

    void signOnPageListsMembersEscaped()
    {
        Api anon(m_server->base());
        const Answer page = anon.get(QStringLiteral("/desktop-auth"));
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY(page.body.contains("ada@vennick.example"));
        QVERIFY(page.body.contains("&lt;b&gt;Eve&lt;/b&gt; &amp; co"));
        // The escaped form being present does not rule out a raw copy elsewhere on the page, hence
        // this second check.
        QVERIFY(!page.body.contains("<b>Eve</b>"));
    }

    void pageCodeExchangesForToken()
    {
        const QString code = codeFromPage(m_ada);
        // Eight characters from A-Z and 2-9, so 0 and 1 never occur. An empty result from
        // codeFromPage() fails here too.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z2-9]{8}$")).match(code).hasMatch(),
                 qPrintable(code));

        Api anon(m_server->base());
        const Answer a = anon.post(QStringLiteral("/auth/sso-exchange"), {{QStringLiteral("code"), code}});
        QCOMPARE(a.status, 200);
        QVERIFY(!a.json.value("access_token").toString().isEmpty());
        QCOMPARE(a.json.value("user_id").toString(), m_ada);
        QVERIFY(!a.json.value("tenant_id").toString().isEmpty());
        QCOMPARE(a.json.value("display_name").toString(), QStringLiteral("Ada"));
        // Comparing with a QJsonValue makes a missing key fail, whereas toBool() would turn it
        // into false and pass.
        QCOMPARE(a.json.value("display_name_auto"), QJsonValue(false));

        Api ada(m_server->base(), a.json.value("access_token").toString());
        QCOMPARE(ada.get(QStringLiteral("/kavro/users")).status, 200);
    }

    void codesAreSingleUseAndExpire_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::newRow("used twice") << "reuse";
        QTest::newRow("after ten minutes") << "expired";
        QTest::newRow("never issued") << "unknown";
    }

    void codesAreSingleUseAndExpire()
    {
        QFETCH(QString, case_);
        Api anon(m_server->base());
        QString code = kavro::auth::issueCode(m_server->server.db(), m_ada);
        if (case_ == QLatin1String("reuse")) {
            // The first exchange must succeed, otherwise the 401 below would not prove that it is
            // the second use that is refused.
            QCOMPARE(anon.post(QStringLiteral("/auth/sso-exchange"), {{"code", code}}).status, 200);
        } else if (case_ == QLatin1String("expired")) {
            // The code was issued before the skew, so the server now sees it as one second past
            // its lifetime.
            kavro::setClockSkewForTesting(kavro::auth::kCodeLifetimeMs + 1000);
        } else {
            // Has the same form as an issued code, so it is refused for being unknown and not for
            // its shape.
            code = QStringLiteral("ABCD2345");
        }
        // All three cases must give the same answer, so the reply does not reveal why a code
        // failed.
        const Answer a = anon.post(QStringLiteral("/auth/sso-exchange"), {{"code", code}});
        QCOMPARE(a.status, 401);
        QCOMPARE(a.error(), QStringLiteral("invalid_code"));
        QVERIFY(!a.json.contains("access_token"));
    }

    void secretsAreStoredOnlyAsHashes()
    {
        const QString code = kavro::auth::issueCode(m_server->server.db(), m_ada);
        const QString token = m_server->signIn(m_ada);
        auto& db = m_server->server.db();
        QCOMPARE(
            db.value(QStringLiteral("SELECT COUNT(*) FROM tokens WHERE token_hash = ?"), {token}).toInt(), 0);
        // Finding the hash shows that the token's row exists, which gives the zero count for the
        // plain token its meaning.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM tokens WHERE token_hash = ?"),
                          {kavro::sha256Hex(token)})
                     .toInt(),
                 1);
        QCOMPARE(
            db.value(QStringLiteral("SELECT COUNT(*) FROM auth_codes WHERE code_hash = ?"), {code}).toInt(),
            0);
        // 256 bits, base64url without padding.
        QCOMPARE(token.size(), 43);
    }

    void autoNamedMemberChoosesName()
    {
        const QString token = m_server->signIn(m_auto);
        Api anon(m_server->base());
        const Answer first = anon.post(QStringLiteral("/auth/sso-exchange"),
                                       {{"code", kavro::auth::issueCode(m_server->server.db(), m_auto)}});
        // signIn() has already exchanged one code for this member, so this also shows that signing
        // in leaves the flag set.
        QCOMPARE(first.json.value("display_name_auto"), QJsonValue(true));

        Api jun(m_server->base(), token);
        Socket watcher;
        // Opened as another member, and before any change, so that the broadcast cannot be missed.
        QVERIFY(watcher.open(m_server->socketUrl(m_server->signIn(m_ada))));

        QCOMPARE(
            jun.patch(QStringLiteral("/auth/me"), {{"display_name", QString(101, QLatin1Char('x'))}}).status,
            400);
        QCOMPARE(jun.patch(QStringLiteral("/auth/me"), {{"display_name", "   "}}).status, 400);
        QCOMPARE(jun.patch(QStringLiteral("/auth/me"), {{"display_name", 42}}).status, 400);
        // Outer spaces are dropped and inner runs shrink to one: "  Jun   Park " is saved as "Jun
        // Park".
        const Answer saved = jun.patch(QStringLiteral("/auth/me"), {{"display_name", "  Jun   Park "}});
        QCOMPARE(saved.status, 200);
        QCOMPARE(saved.json.value("display_name").toString(), QStringLiteral("Jun Park"));

        // next() takes the earliest matching frame, so an event sent for one of the refused names
        // would come up first and fail the comparison.
        const QJsonObject changed = watcher.next(QStringLiteral("user_changed"));
        QCOMPARE(changed.value("user").toObject().value("id").toString(), m_auto);
        QCOMPARE(changed.value("user").toObject().value("display_name").toString(),
                 QStringLiteral("Jun Park"));

        // A fresh exchange reads the stored state: choosing a name has cleared the flag for later
        // sign-ins.
        const Answer again = anon.post(QStringLiteral("/auth/sso-exchange"),
                                       {{"code", kavro::auth::issueCode(m_server->server.db(), m_auto)}});
        QCOMPARE(again.json.value("display_name_auto"), QJsonValue(false));
        QCOMPARE(again.json.value("display_name").toString(), QStringLiteral("Jun Park"));
    }

    void socketNeedsValidToken_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("accepted");
        // Qt Test builds the rows before init() runs, so no server exists yet to issue a token.
        // The test replaces this marker with a real query.
        QTest::newRow("valid token") << "VALID" << true;
        QTest::newRow("no token") << "" << false;
        QTest::newRow("wrong token") << "?token=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" << false;
        QTest::newRow("empty token") << "?token=" << false;
    }

    void socketNeedsValidToken()
    {
        QFETCH(QString, query);
        QFETCH(bool, accepted);
        if (query == QLatin1String("VALID"))
            query = QStringLiteral("?token=") + m_server->signIn(m_ada);
        Socket s;
        // The URL is built by hand because socketUrl() always adds a token parameter, which the
        // "no token" row must leave out.
        const bool opened = s.open(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/kavro/ws%2").arg(m_server->server.port()).arg(query)));
        QCOMPARE(opened, accepted);
        // mid(7) strips the seven characters of "?token=" to get the bare token back for the HTTP
        // client.
        if (accepted) {
            // The connection is live: an event about the member arrives on it.
            Api ada(m_server->base(), query.mid(7));
            QCOMPARE(ada.patch(QStringLiteral("/auth/me"), {{"display_name", "Ada B"}}).status, 200);
            QCOMPARE(s.next(QStringLiteral("user_changed")).value("user").toObject().value("id").toString(),
                     m_ada);
        }
    }

    void tokensExpireAfterTheirLifetime_data()
    {
        QTest::addColumn<int>("lifetimeDays"); // 0: the server's default
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<QString>("error"); // empty: still works
        QTest::newRow("new") << 0 << 0 << QString();
        QTest::newRow("29 days old") << 0 << 29 << QString();
        // With the row before it, this places the default lifetime between 29 and 31 days.
        QTest::newRow("31 days old") << 0 << 31 << "token_expired";
        QTest::newRow("past a lifetime of one day") << 1 << 2 << "token_expired";
        // Sixty days would be too old under the default, so this row passes only if the longer
        // option takes effect.
        QTest::newRow("within a lifetime of 90 days") << 90 << 60 << QString();
    }

    void tokensExpireAfterTheirLifetime()
    {
        QFETCH(int, lifetimeDays);
        QFETCH(int, ageDays);
        QFETCH(QString, error);
        // The lifetime must be set before the server starts, so this test runs its own server
        // instead of the one from init().
        TestServer server([&](kavro::ServerOptions& o) {
            // The qint64 cast comes first because 90 days is 7,776,000,000 ms, beyond a 32-bit
            // int.
            if (lifetimeDays > 0)
                o.tokenLifetimeMs = qint64(lifetimeDays) * 24 * 3600 * 1000;
        });
        QVERIFY(server.started());
        const QString ada = server.addMember(QStringLiteral("ada@vennick.example"), QStringLiteral("Ada"));
        Api api(server.base(), server.signIn(ada));
        // Must follow signIn(): the token is issued at the real time and then ages by the skew.
        kavro::setClockSkewForTesting(qint64(ageDays) * 24 * 3600 * 1000);
        const Answer a = api.get(QStringLiteral("/kavro/users"));
        Socket s;
        // The same token is tried on the socket as well, since the handshake must apply the expiry
        // just as the REST call does.
        const bool opened = s.open(server.socketUrl(api.token));
        if (error.isEmpty()) {
            QCOMPARE(a.status, 200);
            QVERIFY(opened);
            return;
        }
        QCOMPARE(a.status, 401);
        QCOMPARE(a.error(), error);
        QVERIFY(!opened);
    }

    void signOutEndsOnlyThePresentedToken()
    {
        Api first(m_server->base(), m_server->signIn(m_ada));
        Api second(m_server->base(), m_server->signIn(m_ada));
        Socket onFirst;
        QVERIFY(onFirst.open(m_server->socketUrl(first.token)));
        Socket onSecond;
        QVERIFY(onSecond.open(m_server->socketUrl(second.token)));
        // Set up before signing out, because the disconnect may already be processed while post()
        // runs the event loop.
        QSignalSpy closed(&onFirst.ws, &QWebSocket::disconnected);

        const Answer out = first.post(QStringLiteral("/auth/sign-out"));
        QCOMPARE(out.status, 204);
        const Answer after = first.get(QStringLiteral("/kavro/users"));
        QCOMPARE(after.status, 401);
        // A signed-out token gets a different error from an expired one, which answers
        // "token_expired".
        QCOMPARE(after.error(), QStringLiteral("invalid_auth"));
        // The close travels on its own connection and may arrive after the HTTP answer, so it is
        // polled for.
        QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), 10000);
        QCOMPARE(onFirst.ws.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        Socket again;
        QVERIFY(!again.open(m_server->socketUrl(first.token)));

        // The member's other sign-in goes on working, socket and all.
        QCOMPARE(second.get(QStringLiteral("/kavro/users")).status, 200);
        // Read after several waits on the event loop, during which a wrongly sent close could have
        // shown up.
        QCOMPARE(onSecond.ws.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(Api(m_server->base()).post(QStringLiteral("/auth/sign-out")).status, 401);
    }

    void plainGetOnSocketPathIsRefused()
    {
        Api anon(m_server->base());
        const Answer a = anon.get(QStringLiteral("/kavro/ws"));
        QCOMPARE(a.status, 401);
        Api ada(m_server->base(), m_server->signIn(m_ada));
        // Without a token the answer was 401. A valid bearer token gets past that, and the request
        // is then refused with 426 because it asks for no upgrade.
        QCOMPARE(ada.get(QStringLiteral("/kavro/ws")).status, 426);
    }
};

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
OSTREL_TEST_MAIN(TstServerAuth)
#include "tst_server_auth.moc"
