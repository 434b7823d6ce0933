// History pages: "before" gives the newest `limit` messages strictly older than a ts, oldest
// first, with has_more telling whether older ones remain.

#include "kavro_test_client.h"

using namespace kavro::test;

class TstServerHistoryPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Workspace> w;
    QStringList posted; // ts of the 7 messages, oldest first

    QStringList tsOf(const Answer& a)
    {
        QStringList out;
        for (const QJsonValue v : a.list("messages"))
            out.append(v.toObject().value("ts").toString());
        return out;
    }

private slots:
    void init()
    {
        w = std::make_unique<Workspace>();
        QVERIFY(w->ready());
        posted.clear();
        for (int i = 0; i < 7; ++i)
            posted.append(w->say(*w->a, w->general, QStringLiteral("m%1").arg(i)).value("ts").toString());
        QCOMPARE(posted.size(), 7);
    }
    void cleanup() { w.reset(); }

    void pagesBack_data()
    {
        QTest::addColumn<int>("beforeIndex"); // -1: no "before"
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("newest page") << -1 << 3 << 4 << 3 << true;
        QTest::newRow("page before the 5th") << 4 << 3 << 1 << 3 << true;
        QTest::newRow("last page, short") << 2 << 3 << 0 << 2 << false;
        QTest::newRow("exactly what remains") << 3 << 3 << 0 << 3 << false;
        QTest::newRow("nothing older") << 0 << 3 << 0 << 0 << false;
    }
    void pagesBack()
    {
        QFETCH(int, beforeIndex);
        QFETCH(int, limit);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        QString query = QStringLiteral("/history?limit=%1").arg(limit);
        if (beforeIndex >= 0)
            query += QStringLiteral("&before=") + posted.at(beforeIndex);
        const Answer a = w->a->get(QStringLiteral("/kavro/conversations/%1%2").arg(w->general, query));
        QCOMPARE(a.status, 200);
        QCOMPARE(tsOf(a), posted.mid(first, count));
        QCOMPARE(a.json.value("has_more").toBool(), hasMore);
    }

    // A "before" that is not a ts is a bound like any other text, never part of the query's text.
    void beforeIsABoundNotSql()
    {
        const Answer a =
            w->a->get(QStringLiteral("/kavro/conversations/%1/history?before=%2")
                          .arg(w->general,
                               QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("9' OR '1'='1")))));
        QCOMPARE(a.status, 200);
        QCOMPARE(tsOf(a), posted);
    }
};

QTEST_GUILESS_MAIN(TstServerHistoryPages)
#include "tst_server_history_pages.moc"
