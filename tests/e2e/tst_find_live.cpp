// Search against a real kavro-server: a message posted a moment ago is found, its headline marks
// the words searched for, and opening the hit selects its conversation with that message loaded.
// Opening a conversation at a message (what a desktop notification does) loads back to it, older
// pages included, and puts it inside the message list's viewport.

#include "common/element_keys.h"
#include "content/message_content_layout.h"
#include "content/message_content_view.h"
#include "navigation/search_panel.h"
#include "support/test_main.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"
#include "tst_live_fixture.h"

#include <QSignalSpy>

using namespace ostrel;
using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");

// Whether the row of `ts` lies wholly inside the list's viewport.
bool rowInView(const MessageList* list, const QString& ts)
{
    const QRect row = list->elementRect(QStringLiteral("msg-") + ts);
    return !row.isNull() && list->viewport()->rect().contains(row);
}

} // namespace

class TstFindLive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    Member m_ada;

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(), m_server->log().constData());
        m_ada = signIn(*m_server, "ada@vennick.example", 1);
        QVERIFY(m_ada.state);
        QCOMPARE(outcome(m_ada.state->select(kGeneral)), QStringLiteral("ok"));
        QTRY_VERIFY(m_ada.state->isSocketOpen());
    }

    void cleanupTestCase()
    {
        m_ada = {};
        m_server.reset();
    }

    void findsAndOpensAFreshMessage()
    {
        AppState* state = m_ada.state.get();
        const auto sent = run(state->send(QStringLiteral("the quarterly zebracorn <b>review</b> & notes")));
        QVERIFY(sent);
        // Somewhere else first, so that opening the hit has to move.
        QString other;
        for (const Conversation& c : state->conversations()) {
            if (c.id() != kGeneral && c.kind() == u"channel" && c.isMember())
                other = c.id();
        }
        QVERIFY(!other.isEmpty());
        QCOMPARE(outcome(state->select(other)), QStringLiteral("ok"));

        SearchPanel panel(state);
        panel.resize(800, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy handled(&panel, &SearchPanel::answerHandled);
        QSignalSpy closed(&panel, &SearchPanel::closeRequested);
        panel.runSearch(QStringLiteral("zebracorn"));
        QVERIFY(handled.wait(30000));
        QVERIFY2(panel.failure().isEmpty(), qPrintable(panel.failure()));
        QWidget* row = panel.findChild<QWidget*>(keys::searchHit(sent->ts()));
        QVERIFY(row);
        QVERIFY(row->isVisible());
        const auto* headline = panel.findChild<MessageContentView*>(keys::searchHitHeadline(sent->ts()));
        QVERIFY(headline);
        // The server escapes what it does not mark; the member's tag is shown as typed.
        QVERIFY2(
            headline->contentLayout().shownText().contains(QStringLiteral("zebracorn <b>review</b> & notes")),
            qPrintable(headline->contentLayout().shownText()));

        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(closed.size(), 1);
        QTRY_COMPARE(state->selectedId().value_or(QString()), kGeneral);
        QTRY_VERIFY(findTs(state->messages().value(kGeneral), sent->ts()));
    }

    // The message lies behind more than a page of newer messages: opening the conversation at it
    // loads back to it and the list stands at it; asking again after scrolling away brings it back.
    void opensTheConversationAtAnOldMessage()
    {
        AppState* state = m_ada.state.get();
        QCOMPARE(outcome(state->createChannel(QStringLiteral("far-back"))), QStringLiteral("ok"));
        const QString id = state->selectedId().value_or(QString());
        const auto old = run(state->api()->postMessage(id, QStringLiteral("the okapicorn minutes")));
        for (int i = 0; i < 120; ++i)
            QCOMPARE(outcome(state->api()->postMessage(id, QStringLiteral("later %1").arg(i))),
                     QStringLiteral("ok"));
        QCOMPARE(outcome(state->select(kGeneral)), QStringLiteral("ok"));

        MessagePane pane(state);
        pane.resize(700, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        QCOMPARE(outcome(state->openConversationAt(id, old.ts())), QStringLiteral("ok"));
        QCOMPARE(state->selectedId().value_or(QString()), id);
        QTRY_VERIFY(pane.list() && rowInView(pane.list(), old.ts()));
        // Loaded without a gap: the message and every message after it.
        const QList<Message> loaded = state->currentMessages();
        QVERIFY(loaded.size() > 120);
        const auto at = std::find_if(loaded.cbegin(), loaded.cend(),
                                     [&](const Message& m) { return m.ts() == old.ts(); });
        QCOMPARE(loaded.cend() - at, 121);

        MessageList* list = pane.list();
        list->snapToBottom();
        QTRY_VERIFY(list->isAtBottom() && !rowInView(list, old.ts()));
        QCOMPARE(outcome(state->openConversationAt(id, old.ts())), QStringLiteral("ok"));
        QTRY_VERIFY(rowInView(list, old.ts()));
        QCOMPARE(pane.list(), list);
    }
};

OSTREL_GUI_TEST_MAIN(TstFindLive)
#include "tst_find_live.moc"
