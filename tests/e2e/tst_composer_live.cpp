// The composer against a real kavro-server: what a member writes reaches the other member in the
// wire form (mentions and bare links), a thread composer's typing signal names its thread and its reply lands
// in the thread, and the conversation's draft is left empty only once the message is stored. Drafts
// on the wire: leaving a conversation before its draft has been read writes nothing over it, the
// thread box never touches the conversation's draft, and a restored draft is not saved back.

#include "common/element_keys.h"
#include "composer/composer.h"
#include "composer/composer_field.h"
#include "support/test_main.h"
#include "timeline/message_pane.h"
#include "tst_live_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>

using namespace ostrel;
using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");
const QString kEngineering = QStringLiteral("C03ENGINEERING");

int countOf(const QStringList& requests, const QString& request)
{
    return int(requests.count(request));
}

// Types into a composer of another conversation and waits for its draft to reach the server. Any
// save that was pending elsewhere before it (the pause is the same) has reached the server by then.
void typeElsewhereAndWait(Member& member, QWidget* host, const QString& word)
{
    auto* other = new Composer(member.state.get(), kEngineering, {}, host);
    QSignalSpy loaded(other, &Composer::draftLoaded);
    QVERIFY(loaded.wait());
    QTest::keyClicks(other->field(), word);
    QTRY_VERIFY(member.tap->restRequests.contains(
        QStringLiteral("PUT /kavro/conversations/%1/draft").arg(kEngineering)));
    delete other;
}

} // namespace

class TstComposerLive : public QObject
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

    void writesMentionsRepliesAndTyping()
    {
        // Typing signals go out at most every 3 seconds; the test steps the clock past that.
        QDateTime now = QDateTime::currentDateTimeUtc();
        m_live.ada.state->setClock([&now] { return now; });
        QWidget window;
        auto* composer = new Composer(m_live.ada.state.get(), kGeneral, {}, &window);
        window.resize(700, 200);
        composer->resize(700, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        composer->focusField();
        QSignalSpy loaded(composer, &Composer::draftLoaded);
        QVERIFY(loaded.wait());

        QTest::keyClicks(composer->field(), QStringLiteral("hi @be"));
        QTest::keyClick(composer->field(), Qt::Key_Tab);
        QTest::keyClicks(composer->field(), QStringLiteral("*there*, see https://ex.com/a?b=1."));
        QTest::keyClick(composer->field(), Qt::Key_Return);
        // The mention and the bare address both go out in their wire form.
        const QString wire =
            QStringLiteral("hi <@%1> *there*, see <https://ex.com/a?b=1>.").arg(m_live.ben.id());
        QTRY_VERIFY(findText(m_live.ben.state->currentMessages(), wire));
        // Once stored, the conversation's draft is empty on the server.
        QTRY_COMPARE(run(m_live.ada.state->loadDraft(kGeneral)), QString());

        const QString root = findText(m_live.ben.state->currentMessages(), wire)->ts();
        QCOMPARE(outcome(m_live.ada.state->openThread(root)), QStringLiteral("ok"));
        auto* reply = new Composer(m_live.ada.state.get(), kGeneral, root, &window);
        reply->show();
        reply->focusField();
        m_live.ada.tap->sentFrames.clear();
        now = now.addSecs(4);
        QTest::keyClicks(reply->field(), QStringLiteral("in thread"));
        const auto typingFrame = [&] {
            for (const QString& frame : m_live.ada.tap->sentFrames) {
                const QJsonObject event = QJsonDocument::fromJson(frame.toUtf8()).object();
                if (event.value(QStringLiteral("type")) == QLatin1String("typing"))
                    return event;
            }
            return QJsonObject();
        };
        QTRY_VERIFY(!typingFrame().isEmpty());
        QCOMPARE(typingFrame().value(QStringLiteral("thread_ts")).toString(), root);
        QTest::keyClick(reply->field(), Qt::Key_Return);
        QTRY_COMPARE(findTs(m_live.ben.state->messages().value(kGeneral), root)->replyCount(), qint64(1));
        m_live.ada.state->setClock({});
    }

    void aRestoredDraftIsNotTyping()
    {
        // A draft whose bold runs over two lines, so the field restyles itself after it is shown.
        const QString draft = QStringLiteral("*two\nlines*");
        QCOMPARE(outcome(m_live.ada.state->saveDraft(kGeneral, draft)), QStringLiteral("ok"));
        QDateTime now = QDateTime::currentDateTimeUtc().addSecs(60);
        m_live.ada.state->setClock([&now] { return now; });
        m_live.ada.tap->sentFrames.clear();
        QWidget window;
        auto* composer = new Composer(m_live.ada.state.get(), kGeneral, {}, &window);
        window.resize(700, 200);
        composer->resize(700, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy loaded(composer, &Composer::draftLoaded);
        QVERIFY(loaded.wait());
        QCOMPARE(composer->text(), draft);
        QSignalSpy restyled(composer->field()->document(), &QTextDocument::contentsChanged);
        QVERIFY(restyled.wait());

        // The member's own key, past the typing throttle, is the one typing signal.
        now = now.addSecs(4);
        composer->field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(composer->field(), QStringLiteral("!"));
        const auto typingFrames = [&] {
            int count = 0;
            for (const QString& frame : m_live.ada.tap->sentFrames)
                if (QJsonDocument::fromJson(frame.toUtf8()).object().value(QStringLiteral("type")) ==
                    QLatin1String("typing"))
                    ++count;
            return count;
        };
        QTRY_VERIFY(typingFrames() > 0);
        QCOMPARE(typingFrames(), 1);
        m_live.ada.state->setClock({});
    }

    void leavingBeforeTheDraftIsReadKeepsIt()
    {
        // A pane made afresh while the member moves on (a thread of another conversation opened from
        // the threads list): its composer shows the conversation left behind only until the new
        // selection arrives, before that conversation's draft has been read.
        QCOMPARE(outcome(m_live.ada.state->select(kGeneral)), QStringLiteral("ok"));
        QCOMPARE(outcome(m_live.ada.state->saveDraft(kGeneral, QStringLiteral("keep me"))),
                 QStringLiteral("ok"));
        m_live.ada.tap->restRequests.clear();
        QWidget window;
        auto* pane = new MessagePane(m_live.ada.state.get(), &window);
        auto* composer = pane->composer();
        QVERIFY(composer);
        QCOMPARE(composer->conversationId(), kGeneral);
        QSignalSpy loaded(composer, &Composer::draftLoaded);
        QCOMPARE(outcome(m_live.ada.state->select(kEngineering)), QStringLiteral("ok"));
        QCOMPARE(composer->conversationId(), kEngineering);
        QTRY_COMPARE(loaded.count(), 2);
        delete pane;
        QCOMPARE(run(m_live.ada.state->loadDraft(kGeneral)), QStringLiteral("keep me"));
        QCOMPARE(countOf(m_live.ada.tap->restRequests,
                         QStringLiteral("PUT /kavro/conversations/%1/draft").arg(kGeneral)),
                 0);
        QCOMPARE(outcome(m_live.ada.state->select(kGeneral)), QStringLiteral("ok"));
    }

    void threadBoxLeavesTheConversationDraftAlone()
    {
        QCOMPARE(outcome(m_live.ada.state->saveDraft(kGeneral, QStringLiteral("the channel's"))),
                 QStringLiteral("ok"));
        const auto root = run(m_live.ada.state->sendTo(kGeneral, QStringLiteral("a thread root")));
        QVERIFY(root);
        m_live.ada.tap->restRequests.clear();
        QWidget window;
        auto* reply = new Composer(m_live.ada.state.get(), kGeneral, root->ts(), &window);
        QTest::keyClicks(reply->field(), QStringLiteral("in thread"));
        typeElsewhereAndWait(m_live.ada, &window, QStringLiteral("x"));
        delete reply; // leaving keeps the text in memory, not on the server
        const QStringList& requests = m_live.ada.tap->restRequests;
        const QString path = QStringLiteral("/kavro/conversations/%1/draft").arg(kGeneral);
        QCOMPARE(countOf(requests, "GET " + path) + countOf(requests, "PUT " + path), 0);
        QCOMPARE(run(m_live.ada.state->loadDraft(kGeneral)), QStringLiteral("the channel's"));

        // A new thread box for the same thread gets its text back.
        auto* again = new Composer(m_live.ada.state.get(), kGeneral, root->ts(), &window);
        QCOMPARE(again->text(), QStringLiteral("in thread"));
    }

    void aRestoredDraftIsNotSavedBack()
    {
        QCOMPARE(outcome(m_live.ada.state->saveDraft(kGeneral, QStringLiteral("as saved"))),
                 QStringLiteral("ok"));
        m_live.ada.tap->restRequests.clear();
        QWidget window;
        auto* composer = new Composer(m_live.ada.state.get(), kGeneral, {}, &window);
        QSignalSpy loaded(composer, &Composer::draftLoaded);
        QVERIFY(loaded.wait());
        QCOMPARE(composer->text(), QStringLiteral("as saved"));
        typeElsewhereAndWait(m_live.ada, &window, QStringLiteral("y"));
        QCOMPARE(countOf(m_live.ada.tap->restRequests,
                         QStringLiteral("PUT /kavro/conversations/%1/draft").arg(kGeneral)),
                 0);
    }
};

OSTREL_GUI_TEST_MAIN(TstComposerLive)
#include "tst_composer_live.moc"
