// What one search may cost: duplicate terms count once, a single character is no prefix, past
// sixteen terms or its time a query is refused, and a long one holds no one else's request up.

#include "kavro_test_client.h"
#include "support/test_main.h"

#include "database.h"

using namespace kavro::test;

namespace {

// Stores `count` copies of the text in the conversation straight into the store.
void fill(kavro::Database& db, const QString& conversation, const QString& user, int count,
          const QString& text)
{
    kavro::Transaction tx(db, true);
    for (int i = 0; i < count; ++i)
        db.exec(
            QStringLiteral("INSERT INTO messages(conversation_id, ts, user_id, text) VALUES (?, ?, ?, ?)"),
            {conversation, QStringLiteral("1600000000.%1").arg(i, 6, 10, QLatin1Char('0')), user, text});
    tx.commit();
}

QString searchPath(const QString& q)
{
    return QStringLiteral("/kavro/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(q));
}

// A phrase of many common words: one term, but costly on long messages full of them.
const QString kLongPhrase =
    QLatin1Char('"') + QStringLiteral("to me ").repeated(80).trimmed() + QLatin1Char('"');

} // namespace

class TstServerSearchBounds : public QObject
{
    Q_OBJECT

private slots:
    void termsAreBounded_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("hits");
        const auto words = [](int n) {
            QStringList w;
            for (int i = 0; i < n; ++i)
                w.append(QStringLiteral("w%1").arg(i));
            return w.join(QLatin1Char(' '));
        };
        QTest::newRow("one letter is a whole word, not a prefix") << "a" << 200 << 1;
        QTest::newRow("two letters are a prefix") << "ap" << 200 << 2;
        QTest::newRow("the same word 250 times is one term")
            << QStringLiteral("a ").repeated(250) << 200 << 1;
        QTest::newRow("duplicates differing in case count once")
            << words(16) + QStringLiteral(" W0 w1 w1") << 200 << 0;
        QTest::newRow("sixteen terms") << words(16) << 200 << 0;
        QTest::newRow("seventeen terms") << words(17) << 400 << 0;
    }

    void termsAreBounded()
    {
        QFETCH(QString, q);
        QFETCH(int, status);
        QFETCH(int, hits);
        Workspace w;
        QVERIFY(w.ready());
        w.say(*w.a, w.general, QStringLiteral("apple"));
        w.say(*w.a, w.general, QStringLiteral("a plan"));
        w.say(*w.a, w.general, QStringLiteral("apricot"));
        const Answer found = w.b->get(searchPath(q));
        QCOMPARE(found.status, status);
        if (status == 400) {
            QCOMPARE(found.error(), QStringLiteral("query_too_costly"));
            return;
        }
        QCOMPARE(found.list(QStringLiteral("messages")).size(), qsizetype(hits));
    }

    void aSearchPastItsTimeIsRefused()
    {
        Workspace w([](kavro::ServerOptions& o) { o.searchTimeLimitMs = 5; });
        QVERIFY(w.ready());
        fill(w.server.server.db(), w.general, w.ada, 2000, QStringLiteral("to me ").repeated(200));
        const Answer slow = w.b->get(searchPath(kLongPhrase));
        QCOMPARE(slow.status, 400);
        QCOMPARE(slow.error(), QStringLiteral("query_too_costly"));
        // The same connection's next search is not cut short by the last one's clock.
        const Answer quick = w.b->get(searchPath(QStringLiteral("nothing")));
        QCOMPARE(quick.status, 200);
    }

    void aLongSearchHoldsNoOneElseUp()
    {
        Workspace w([](kavro::ServerOptions& o) { o.searchTimeLimitMs = 60000; });
        QVERIFY(w.ready());
        fill(w.server.server.db(), w.general, w.ada, 4000, QStringLiteral("to me ").repeated(200));
        QNetworkAccessManager nam;
        QNetworkRequest searchReq(w.server.base().toString() + searchPath(kLongPhrase));
        searchReq.setRawHeader("Authorization", "Bearer " + w.b->token.toUtf8());
        QNetworkReply* search = nam.get(searchReq);
        // Started once the search is on its way: answered while it still runs.
        QSignalSpy sent(search, &QNetworkReply::requestSent);
        QVERIFY(sent.wait(10000));
        const Answer users = w.c->get(QStringLiteral("/kavro/users"));
        QCOMPARE(users.status, 200);
        QVERIFY2(!search->isFinished(), "the other member's request waited for the search");
        QSignalSpy done(search, &QNetworkReply::finished);
        QVERIFY(done.wait(60000));
        QCOMPARE(search->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(QJsonDocument::fromJson(search->readAll()).object().value("messages").toArray().size(), 20);
        search->deleteLater();
    }
};

OSTREL_TEST_MAIN(TstServerSearchBounds)
#include "tst_server_search_bounds.moc"
