// Opening a conversation at a message against an in-process server that pages its history: older
// pages join on until the message is loaded, the request is recorded for the message list, and a
// message that cannot be reached (a thread reply, a failed page, too far back) leaves no request.

#include "support/test_main.h"
#include "tst_app_state_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace ostrel;
using namespace fixture;

namespace {

// A history of messages ts(1) … ts(size) without `missing`, paged as the server pages it: the newest
// `limit` older than "before" (or the newest of all), oldest first.
StubResponse pageOf(const StubRequest& request, int size, int missing)
{
    const QUrlQuery query(QString::fromLatin1(request.query()));
    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
    const QString before = query.queryItemValue(QStringLiteral("before"));
    int newest = size;
    while (!before.isEmpty() && newest > 0 && ts(newest) >= before)
        --newest;
    QJsonArray page;
    int n = newest;
    for (; n > 0 && page.size() < limit; --n) {
        if (n != missing)
            page.prepend(message(n, QStringLiteral("u2")));
    }
    return HttpStub::json(test::compact(QJsonObject{{"messages", page}, {"has_more", n > 0}}));
}

// The number of older pages asked for, and whether each asked for the page size.
int olderPages(const HttpStub& stub)
{
    int pages = 0;
    for (const StubRequest& request : stub.requests()) {
        if (request.path() == "/kavro/conversations/C1/history" && !request.queryValue("before").isEmpty()) {
            ++pages;
            if (request.queryValue("limit") != QByteArray::number(AppState::openAtPageSize))
                return -1;
        }
    }
    return pages;
}

// Whether the loaded messages run without a gap from the oldest loaded to ts(size).
bool contiguous(const QList<Message>& loaded, int size, int missing)
{
    if (loaded.isEmpty() || loaded.last().ts() != ts(size))
        return false;
    int n = size;
    for (qsizetype i = loaded.size() - 1; i >= 0; --i, --n) {
        if (n == missing)
            --n;
        if (loaded.at(i).ts() != ts(n))
            return false;
    }
    return true;
}

} // namespace

class TestOpenAt : public QObject
{
    Q_OBJECT

    HttpStub* m_stub = nullptr;
    std::unique_ptr<AppState> m_state;

    void serveHistory(int size, int missing = -1)
    {
        m_stub->on("GET", "/kavro/conversations/C1/history",
                   [size, missing](const StubRequest& r) { return pageOf(r, size, missing); });
        m_stub->on("POST", "/kavro/conversations/C1/open",
                   HttpStub::json(R"({"open":{"start_at_newest":true}})"));
    }

private slots:
    void init()
    {
        m_stub = new HttpStub;
        QVERIFY(m_stub->listen());
        serveWorkspace(*m_stub);
        m_state = makeStore(*m_stub);
        auto refresh = start(m_state->refreshConversations());
        QTRY_VERIFY(refresh->done);
        QVERIFY(!refresh->error);
    }

    void cleanup()
    {
        m_state.reset();
        delete m_stub;
    }

    void loadsBackToTheMessage_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("hit");
        QTest::addColumn<int>("missing"); // a message the history leaves out (a thread reply); -1 none
        QTest::addColumn<bool>("pagesFail");
        QTest::addColumn<int>("pages"); // older pages asked for
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("opened");

        QTest::newRow("in the newest page") << 600 << 580 << -1 << false << 0 << 50 << true;
        QTest::newRow("oldest of the first older page") << 600 << 351 << -1 << false << 1 << 250 << true;
        QTest::newRow("three pages back, to the beginning") << 600 << 120 << -1 << false << 3 << 600 << true;
        // The history passes the reply's time without it: no further page, nothing to bring in.
        QTest::newRow("a thread reply") << 600 << 300 << 300 << false << 2 << 450 << false;
        QTest::newRow("older than the whole history") << 600 << 0 << -1 << false << 3 << 600 << false;
        QTest::newRow("the older page fails") << 600 << 120 << -1 << true << 1 << 50 << false;
        QTest::newRow("too far back") << AppState::openAtMaxMessages + 2000 << 1 << -1 << false
                                      << AppState::openAtMaxMessages / AppState::openAtPageSize
                                      << AppState::openAtMaxMessages + 50 << false;
    }

    void loadsBackToTheMessage()
    {
        QFETCH(int, size);
        QFETCH(int, hit);
        QFETCH(int, missing);
        QFETCH(bool, pagesFail);
        QFETCH(int, pages);
        QFETCH(int, loaded);
        QFETCH(bool, opened);
        serveHistory(size, missing);
        if (pagesFail) {
            m_stub->on("GET", "/kavro/conversations/C1/history", [=](const StubRequest& r) {
                return r.queryValue("before").isEmpty() ? pageOf(r, size, missing)
                                                        : HttpStub::json(500, R"({"error":"boom"})");
            });
        }
        // Start elsewhere, so that opening has to select.
        QVERIFY(!test::settle(m_state->select(QStringLiteral("D1")))->error);

        auto opening = test::settle(m_state->openConversationAt(QStringLiteral("C1"), ts(hit)));
        QVERIFY(!opening->error); // a failed older page is not a failed opening

        QCOMPARE(m_state->selectedId().value_or(QString()), QStringLiteral("C1"));
        QCOMPARE(olderPages(*m_stub), pages);
        QCOMPARE(m_state->currentMessages().size(), loaded);
        QVERIFY(contiguous(m_state->currentMessages(), size, missing));
        const auto& request = m_state->openAtRequest();
        QCOMPARE(bool(request), opened);
        if (opened) {
            QCOMPARE(request->conversationId, QStringLiteral("C1"));
            QCOMPARE(request->ts, ts(hit));
        }
    }

    void theLaterRequestWins_data()
    {
        QTest::addColumn<bool>("selectElsewhere");
        QTest::newRow("member selects another conversation") << true;
        QTest::newRow("another message of the same conversation") << false;
    }

    // While the first older page is on its way, something newer happens: the earlier request asks
    // for no more pages and leaves no request of its own behind.
    void theLaterRequestWins()
    {
        QFETCH(bool, selectElsewhere);
        serveHistory(600);
        auto gate = std::make_shared<test::StubGate>();
        m_stub->on("GET", "/kavro/conversations/C1/history", [gate](const StubRequest& r) {
            const StubResponse page = pageOf(r, 600, -1);
            return r.queryValue("before").isEmpty() ? page : StubResponse::heldBy(gate, page);
        });

        auto first = start(m_state->openConversationAt(QStringLiteral("C1"), ts(10)));
        QTRY_VERIFY(olderPages(*m_stub) == 1);
        auto later = start(selectElsewhere ? m_state->select(QStringLiteral("D1"))
                                           : m_state->openConversationAt(QStringLiteral("C1"), ts(590)));
        QTRY_VERIFY(later->done);
        gate->open();
        QTRY_VERIFY(first->done);
        QVERIFY(!first->error);

        QCOMPARE(olderPages(*m_stub), 1);
        if (selectElsewhere) {
            QCOMPARE(m_state->selectedId().value_or(QString()), QStringLiteral("D1"));
            QVERIFY(!m_state->openAtRequest());
        } else {
            QCOMPARE(m_state->openAtRequest()->ts, ts(590));
            // Nothing was joined on out of turn.
            QVERIFY(contiguous(m_state->currentMessages(), 600, -1));
        }
    }

    // The request lasts while its conversation is selected: selecting it again keeps it (the list
    // stays where it is after a reconnection), selecting another drops it, and asking for the same
    // message again is a new request.
    void requestFollowsTheSelection()
    {
        serveHistory(100);
        QVERIFY(!test::settle(m_state->openConversationAt(QStringLiteral("C1"), ts(70)))->error);
        const quint64 serial = m_state->openAtRequest()->serial;
        QVERIFY(!test::settle(m_state->select(QStringLiteral("C1")))->error);
        QCOMPARE(m_state->openAtRequest()->ts, ts(70));

        QSignalSpy changed(m_state.get(), &AppState::changed);
        QVERIFY(!test::settle(m_state->openConversationAt(QStringLiteral("C1"), ts(70)))->error);
        QVERIFY(m_state->openAtRequest()->serial > serial);
        QVERIFY(!changed.isEmpty());
        QVERIFY(changed.last().at(0).value<ChangeSet>().touchesMessagesOf(QStringLiteral("C1")));

        QVERIFY(!test::settle(m_state->select(QStringLiteral("D1")))->error);
        QVERIFY(!m_state->openAtRequest());
    }
};

OSTREL_TEST_MAIN(TestOpenAt)
#include "tst_open_at.moc"
