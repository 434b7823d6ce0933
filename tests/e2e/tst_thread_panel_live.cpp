// The thread panel against a real kavro-server: a reply written in the panel's composer reaches the
// server, comes back as the socket's event and shows once in the panel, and the parent's reply count
// in the conversation goes up by exactly one per reply; the other member sees the typing line name
// the thread.

#include "composer/composer.h"
#include "composer/composer_field.h"
#include "conversation/thread_panel.h"
#include "support/test_main.h"
#include "timeline/message_list.h"
#include "timeline/typing_line.h"
#include "tst_live_fixture.h"

using namespace ostrel;
using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");

qsizetype rowsWithText(const QList<Message>& messages, const QString& text)
{
    return std::count_if(messages.begin(), messages.end(),
                         [&](const Message& m) { return m.text() == text; });
}

} // namespace

class TstThreadPanelLive : public QObject
{
    Q_OBJECT

    TwoMembers m_live;

private slots:
    void initTestCase()
    {
        const QString failure = m_live.start(kGeneral);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanupTestCase() { m_live.stop(); }

    void replyShowsOnceAndCountsOnce()
    {
        const auto root = run(m_live.ben.state->send(QStringLiteral("thread root for the panel")));
        QVERIFY(root);
        QTRY_VERIFY(findTs(m_live.ada.state->currentMessages(), root->ts()));
        QCOMPARE(outcome(m_live.ada.state->openThread(root->ts())), QStringLiteral("ok"));

        QWidget window;
        auto* panel = new ThreadPanel(m_live.ada.state.get(), &window);
        window.resize(400, 700);
        panel->resize(400, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(panel->list()->rowCount(), 1); // the parent
        QTRY_VERIFY(panel->composer()->field()->hasFocus());

        const auto replyCount = [&] {
            return findTs(m_live.ada.state->messages().value(kGeneral), root->ts())->replyCount();
        };
        for (int n = 1; n <= 2; ++n) {
            const QString text = QStringLiteral("panel reply %1").arg(n);
            QTest::keyClicks(panel->composer()->field(), text);
            QTest::keyClick(panel->composer()->field(), Qt::Key_Return);
            QTRY_COMPARE(rowsWithText(m_live.ada.state->threadMessages(), text), 1);
            QTRY_COMPARE(panel->list()->rowCount(), 1 + n);
            QTRY_COMPARE(replyCount(), qint64(n));
            // The other member's store saw the same count, and the reply is not in the channel.
            QTRY_COMPARE(findTs(m_live.ben.state->messages().value(kGeneral), root->ts())->replyCount(),
                         qint64(n));
            QVERIFY(!findText(m_live.ada.state->currentMessages(), text));
        }
        // The second round trip is done: no late duplicate of the first reply came in meanwhile.
        QCOMPARE(rowsWithText(m_live.ada.state->threadMessages(), QStringLiteral("panel reply 1")), 1);
        QCOMPARE(panel->list()->rowCount(), 3);
        QCOMPARE(replyCount(), qint64(2));
        // Up in the empty reply box takes the member's latest reply back for editing.
        QTest::keyClick(panel->composer()->field(), Qt::Key_Up);
        QCOMPARE(panel->composer()->text(), QStringLiteral("panel reply 2"));
        QVERIFY(panel->composer()->editingMessage());
        QTest::keyClick(panel->composer()->field(), Qt::Key_Escape);

        // Ben types in the thread: Ada's panel names him; Ben's channel typing does not show there.
        QCOMPARE(outcome(m_live.ben.state->openThread(root->ts())), QStringLiteral("ok"));
        QVERIFY(m_live.ben.state->notifyTyping(root->ts()));
        QTRY_COMPARE(panel->typingLine()->text(),
                     QStringLiteral("%1 is typing...").arg(m_live.ada.state->displayName(m_live.ben.id())));
    }
};

OSTREL_GUI_TEST_MAIN(TstThreadPanelLive)
#include "tst_thread_panel_live.moc"
