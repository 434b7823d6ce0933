// The huddle bar against a real kavro-server: two members' bars following each other's joins, mutes
// and leaves over the socket, the avatars running over into "+n", and a refused request leaving the
// bar usable with a notice.

#include "common/element_keys.h"
#include "common/notices.h"
#include "conversation/huddle_bar.h"
#include "support/test_main.h"
#include "tst_live_fixture.h"

#include <QLabel>

using namespace ostrel;
using namespace e2e;

namespace {

const QString kEngineering = QStringLiteral("C03ENGINEERING");

QStringList avatarsOf(const HuddleBar& bar)
{
    QStringList ids;
    for (QWidget* w : bar.findChildren<QWidget*>(QRegularExpression("^huddle-avatar-"))) {
        if (w->isVisible())
            ids << w->objectName().mid(QStringLiteral("huddle-avatar-").size());
    }
    return ids;
}

bool shows(const HuddleBar& bar, const QString& key)
{
    QWidget* w = bar.findChild<QWidget*>(key);
    return w && w->isVisible();
}

} // namespace

class TstHuddleLive : public QObject
{
    Q_OBJECT

    TwoMembers m_live;

private slots:
    void initTestCase()
    {
        const QString failure = m_live.start(kEngineering);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanupTestCase() { m_live.stop(); }

    void joinMuteOverflowLeave()
    {
        HuddleBar ada(m_live.ada.state.get(), kEngineering);
        HuddleBar ben(m_live.ben.state.get(), kEngineering);
        for (HuddleBar* bar : {&ada, &ben}) {
            bar->resize(900, 42);
            bar->show();
        }
        const QString adaId = m_live.ada.id();
        const QString benId = m_live.ben.id();

        // The demo's huddle: Ben, and Dmitri muted; Ada is not in it.
        QTRY_COMPARE(avatarsOf(ada).size(), 2);
        QVERIFY(ada.isVisible());
        QVERIFY(avatarsOf(ada).contains(benId));
        QCOMPARE(ada.findChildren<QLabel*>(QRegularExpression("^huddle-muted-")).size(), 1);
        QCOMPARE(ada.findChild<QLabel*>(keys::huddleTopic)->text(), QString("Debugging the checkout total"));
        // The avatars follow the topic, 12 pixels after its text, however wide the bar.
        auto* topic = ada.findChild<QLabel*>(keys::huddleTopic);
        const QWidget* first = ada.findChild<QWidget*>(keys::huddleAvatar(benId));
        QVERIFY(first);
        const int topicEnd = topic->x() + topic->fontMetrics().horizontalAdvance(topic->text());
        QVERIFY2(
            first->x() - topicEnd <= 12 + 2 * 26 + 6,
            qPrintable(QStringLiteral("topic ends at %1, first avatar at %2").arg(topicEnd).arg(first->x())));
        QVERIFY(shows(ada, keys::huddleJoin) && !shows(ada, keys::huddleMute) &&
                !shows(ada, keys::huddleLeave));
        QVERIFY(shows(ben, keys::huddleMute) && shows(ben, keys::huddleLeave) &&
                !shows(ben, keys::huddleJoin));

        // Ada joins: her bar turns to Mute and Leave; Ben's gains her avatar from the server's event.
        QTest::mouseClick(ada.findChild<QWidget*>(keys::huddleJoin), Qt::LeftButton);
        QTRY_VERIFY(shows(ada, keys::huddleMute) && shows(ada, keys::huddleLeave));
        QVERIFY(!shows(ada, keys::huddleJoin));
        auto* mute = ada.findChild<HuddlePill*>(keys::huddleMute);
        QCOMPARE(mute->text(), QString("Mute"));
        QVERIFY(!mute->isDanger());
        QVERIFY(ada.findChild<HuddlePill*>(keys::huddleLeave)->isDanger());
        QTRY_VERIFY(avatarsOf(ben).contains(adaId));

        // Ada mutes: a red Unmute for her, the mic-off sign on her avatar for Ben.
        QTest::mouseClick(mute, Qt::LeftButton);
        QTRY_COMPARE(ada.findChild<HuddlePill*>(keys::huddleMute)->text(), QString("Unmute"));
        QVERIFY(ada.findChild<HuddlePill*>(keys::huddleMute)->isDanger());
        QTRY_VERIFY(ben.findChild<QLabel*>(keys::huddleMuted(adaId)));

        // Four more members join: seven people show six avatars and "+1".
        for (const char* email : {"farid@vennick.example", "grace@vennick.example", "hugo@vennick.example",
                                  "jun.park@vennick.example"}) {
            KavroApi api(m_live.server->base().toString());
            QCOMPARE(outcome(api.ssoExchange(m_live.server->printCode(QString::fromLatin1(email)))),
                     QString("ok"));
            QCOMPARE(outcome(api.startHuddle(kEngineering)), QString("ok"));
        }
        QTRY_COMPARE(avatarsOf(ben).size(), 6);
        QTRY_VERIFY(shows(ada, keys::huddleOverflow));
        QCOMPARE(ada.findChild<QLabel*>(keys::huddleOverflow)->text(), QString("+1"));
        QCOMPARE(avatarsOf(ada).size(), 6);

        // Ada leaves: Join again for her; Ben's bar drops her.
        QTest::mouseClick(ada.findChild<QWidget*>(keys::huddleLeave), Qt::LeftButton);
        QTRY_VERIFY(shows(ada, keys::huddleJoin));
        QTRY_VERIFY(!avatarsOf(ben).contains(adaId) && !shows(ben, keys::huddleOverflow));
        QCOMPARE(avatarsOf(ben).size(), 6);
    }

    void refusedRequestKeepsTheBarUsable()
    {
        HuddleBar ada(m_live.ada.state.get(), kEngineering);
        ada.resize(900, 42);
        ada.show();
        QTRY_VERIFY(shows(ada, keys::huddleJoin));
        const std::optional<Huddle> before = m_live.ada.state->huddleFor(kEngineering);
        m_live.ada.tap->stopListening();
        m_live.server->kill();
        QTest::mouseClick(ada.findChild<QWidget*>(keys::huddleJoin), Qt::LeftButton);
        QTRY_COMPARE(Notices::shownIn(&ada), QString("Couldn't join the huddle."));
        QVERIFY(!ada.isPending());
        QVERIFY(ada.findChild<QWidget*>(keys::huddleJoin)->isEnabled());
        QCOMPARE(m_live.ada.state->huddleFor(kEngineering), before);
    }
};

OSTREL_GUI_TEST_MAIN(TstHuddleLive)
#include "tst_huddle_live.moc"
