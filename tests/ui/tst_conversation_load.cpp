// Opening a conversation whose history is slow, fails or is empty, on the workspace screen over the
// stub workspace: the spinner while it loads, the failure line and its retry, and the empty state
// only for a conversation the server says has no messages.

#include "common/element_keys.h"
#include "sidebar/sidebar_list.h"
#include "support/by_key.h"
#include "support/screen_fixture.h"
#include "support/test_main.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

class TstConversationLoad : public QObject
{
    Q_OBJECT

    ScreenFixture m_fx;

    [[nodiscard]] WorkspaceScreen* screen() const { return m_fx.screen(); }
    [[nodiscard]] MessagePane* pane() const { return screen()->findChild<MessagePane*>(); }
    [[nodiscard]] bool shows(const QString& key) const
    {
        QWidget* w = findByKey(pane(), key);
        return w && w->isVisible();
    }
    void open(const char* id) const { clickElement(screen()->findChild<SidebarList*>(), keys::conv(id)); }

private slots:
    void initTestCase() { m_fx.installDevice(); }
    void cleanup() { m_fx.close(); }

    // A slow load: nothing at first (a quick load never flashes the spinner), then the spinner;
    // never "No messages yet" until the server has said so.
    void slowLoadSpinsThenAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty conversation") << QByteArray(R"({"messages":[],"has_more":false})") << true;
        QTest::newRow("with messages")
            << QByteArray(R"({"messages":[{"ts":"100.000001","user":"u2","text":"late"}],"has_more":false})")
            << false;
    }
    void slowLoadSpinsThenAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, empty);
        auto gate = std::make_shared<StubGate>();
        QVERIFY(m_fx.open([&](HttpStub& stub) {
            stub.on("GET", "/kavro/conversations/C2/history",
                    StubResponse::heldBy(gate, HttpStub::json(answer)));
        }));
        QElapsedTimer sinceClick;
        sinceClick.start();
        open("C2");
        QVERIFY(!shows(keys::messageListEmpty));
        QTRY_VERIFY(shows(keys::messagesLoading));
        QVERIFY2(sinceClick.elapsed() >= 150, qPrintable(QString::number(sinceClick.elapsed())));
        QVERIFY(!shows(keys::messageListEmpty));
        QVERIFY(!shows(keys::messagesLoadFailed));

        gate->open();
        QTRY_VERIFY(!shows(keys::messagesLoading));
        QCOMPARE(shows(keys::messageListEmpty), empty);
        QCOMPARE(pane()->list()->isVisible(), !empty);
        QCOMPARE(pane()->list()->rowCount(), empty ? 0 : 1);
        QVERIFY(!shows(keys::messagesLoadFailed));
    }

    // A failed load says so in place of the empty state; Retry loads again, and the answer shows.
    void failureLineRetries()
    {
        int calls = 0;
        QVERIFY(m_fx.open([&](HttpStub& stub) {
            stub.on("GET", "/kavro/conversations/C2/history", [&calls](const StubRequest&) {
                if (++calls == 1)
                    return HttpStub::json(503, R"({"error":"unavailable"})");
                return HttpStub::json(
                    R"({"messages":[{"ts":"100.000001","user":"u2","text":"back"}],"has_more":false})");
            });
        }));
        open("C2");
        QTRY_VERIFY(shows(keys::messagesLoadFailed));
        QVERIFY(!shows(keys::messageListEmpty));
        QVERIFY(!shows(keys::messagesLoading));

        QTest::mouseClick(byKey<QAbstractButton>(pane(), keys::messagesRetry), Qt::LeftButton);
        QTRY_COMPARE(pane()->list()->rowCount(), 1);
        QTRY_VERIFY(!shows(keys::messagesLoadFailed));
        QVERIFY(pane()->list()->isVisible());
        QVERIFY(!shows(keys::messageListEmpty));
        QCOMPARE(calls, 2);
    }

    // A reload that fails leaves the messages already shown, with the failure line under them.
    void failedReloadKeepsShownMessages()
    {
        int calls = 0;
        QVERIFY(m_fx.open([&](HttpStub& stub) {
            stub.on("GET", "/kavro/conversations/C2/history", [&calls](const StubRequest&) {
                if (++calls == 1)
                    return HttpStub::json(
                        R"({"messages":[{"ts":"100.000001","user":"u2","text":"kept"}],"has_more":false})");
                return HttpStub::json(502, R"({"error":"upstream"})");
            });
        }));
        open("C2");
        QTRY_COMPARE(pane()->list()->rowCount(), 1);
        open("C1");
        QTRY_VERIFY(pane()->list() && pane()->list()->identity() == u"msglist-C1");
        open("C2");
        QTRY_VERIFY(shows(keys::messagesLoadFailed));
        QCOMPARE(pane()->list()->rowCount(), 1);
        QVERIFY(pane()->list()->isVisible());
        // The line is a strip beside the messages, not the whole pane.
        QVERIFY(pane()->list()->height() > 4 * byKey(pane(), keys::messagesLoadFailed)->height());
    }
};

OSTREL_GUI_TEST_MAIN(TstConversationLoad)
#include "tst_conversation_load.moc"
