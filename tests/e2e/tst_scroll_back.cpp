// Scroll-back against a real kavro-server: the message pane opens on the newest page, scrolling to
// the top loads older pages above without moving the view, keeps messages that arrive meanwhile,
// never duplicates a message, and stops at the beginning of the conversation.

#include "common/element_keys.h"
#include "support/test_main.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"
#include "tst_live_fixture.h"

#include <QScrollBar>
#include <QSignalSpy>

using namespace ostrel;
using namespace e2e;

class TstScrollBack : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    Member m_ada;
    Member m_ben;

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(), m_server->log().constData());
        m_ada = signIn(*m_server, "ada@vennick.example", 1);
        m_ben = signIn(*m_server, "ben@vennick.example", 2);
        QVERIFY(m_ada.state && m_ben.state);
    }
    void cleanupTestCase()
    {
        m_ada = {};
        m_ben = {};
        m_server.reset();
    }

    void pagesBackWithoutMovingTheView()
    {
        AppState& ada = *m_ada.state;
        QCOMPARE(outcome(ada.createChannel(QStringLiteral("history"))), QStringLiteral("ok"));
        const QString id = *ada.selectedId();
        for (int i = 0; i < 130; ++i)
            QCOMPARE(outcome(ada.send(QStringLiteral("message %1").arg(i))), QStringLiteral("ok"));
        // Opening it again loads the newest page only.
        QCOMPARE(outcome(ada.select(QStringLiteral("C01GENERAL"))), QStringLiteral("ok"));
        QCOMPARE(outcome(ada.select(id)), QStringLiteral("ok"));
        QCOMPARE(ada.currentMessages().size(), 50);
        QCOMPARE(outcome(m_ben.state->refreshConversations()), QStringLiteral("ok"));
        QCOMPARE(outcome(m_ben.state->api()->joinChannel(id)), QStringLiteral("ok"));

        MessagePane pane(&ada);
        pane.resize(700, 500);
        pane.show();
        MessageList* list = pane.list();
        QVERIFY(list);
        QTRY_VERIFY(list->isAtBottom() && list->verticalScrollBar()->maximum() > 0);
        QVERIFY(list->mayHaveOlder());
        // The history's start is drawn only once there is nothing older to load.
        QVERIFY(list->elementRect(keys::historyStart).isNull());

        // Near the top: the previous page goes in above; the row under the eye stays where it was.
        list->verticalScrollBar()->setValue(list->viewport()->height() / 2);
        const QString top = list->topRowTs();
        const int y = list->elementRect(QStringLiteral("msg-") + top).top();
        // Another member writes while the page is on its way.
        QCOMPARE(outcome(m_ben.state->api()->postMessage(id, QStringLiteral("meanwhile"))),
                 QStringLiteral("ok"));
        QTRY_VERIFY(list->rowCount() >= 100);
        QTRY_VERIFY(!list->isLoadingOlder());
        QCOMPARE(list->topRowTs(), top);
        QCOMPARE(list->elementRect(QStringLiteral("msg-") + top).top(), y);

        // On to the beginning: every message once, in order, the late one kept.
        QSignalSpy settled(list, &MessageList::olderPageSettled);
        for (int guard = 0; guard < 20 && list->mayHaveOlder(); ++guard) {
            const qsizetype before = settled.size();
            list->verticalScrollBar()->setValue(0);
            const QString first = list->topRowTs();
            const int firstY = list->elementRect(QStringLiteral("msg-") + first).top();
            QTRY_VERIFY(settled.size() > before);
            QTRY_VERIFY(!list->isLoadingOlder());
            // Neither the page nor, after the last one, the history's start moves the row in view.
            QTRY_COMPARE(list->elementRect(QStringLiteral("msg-") + first).top(), firstY);
        }
        QTRY_VERIFY(std::any_of(ada.currentMessages().cbegin(), ada.currentMessages().cend(),
                                [](const Message& m) { return m.text() == QLatin1String("meanwhile"); }));
        QVERIFY(!list->mayHaveOlder());
        QVERIFY(!list->olderFailed());
        QStringList ts = tsOf(ada.currentMessages());
        QStringList sorted = ts;
        sorted.sort();
        sorted.removeDuplicates();
        QCOMPARE(ts, sorted);
        int mine = 0;
        for (const Message& m : ada.currentMessages())
            mine += m.text().startsWith(QLatin1String("message "));
        QCOMPARE(mine, 130);
        QCOMPARE(list->rowCount(), ada.currentMessages().size());

        // At the top of the whole history, the channel's start stands above its first message.
        list->verticalScrollBar()->setValue(0);
        const QRect start = list->elementRect(keys::historyStart);
        QVERIFY(!start.isNull());
        QVERIFY(start.bottom() <= list->elementRect(QStringLiteral("msg-") + ts.first()).top());
    }
};

OSTREL_GUI_TEST_MAIN(TstScrollBack)
#include "tst_scroll_back.moc"
