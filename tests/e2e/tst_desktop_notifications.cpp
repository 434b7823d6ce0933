// Desktop notifications against a real kavro-server and a private session bus with a notification
// service on it: what is sent and what is not (a muted channel still notifies a mention by name),
// the title naming sender and place, one notification per conversation replaced as more arrive,
// closing it once the conversation is in view, the default action opening the conversation, and a
// bus without the service.

#include "common/avatar_photos.h"
#include "desktop/desktop_integration.h"
#include "desktop_alerts.h"
#include "desktop_notifier.h"
#include "kavro_api.h"
#include "shell/current_api.h"
#include "support/session_bus.h"
#include "support/test_main.h"
#include "tst_live_fixture.h"

#include <QImage>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

using namespace ostrel;
using namespace e2e;
using ostrel::test::PrivateSessionBus;
using ostrel::test::ReceivedNotification;
using ostrel::test::TestNotificationService;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");
const QString kRandom = QStringLiteral("C02RANDOM"); // muted by ada in the demo workspace
const QString kDm = QStringLiteral("D01ADABEN");

} // namespace

class TstDesktopNotifications : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    PrivateSessionBus m_bus;
    // Advertises body markup, so the body the client sends must come escaped.
    TestNotificationService m_service{{"actions", "body", "body-markup"}};
    QDBusConnection m_serviceConnection{QString()};
    Member m_ada;
    Member m_ben;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QWidget> m_elsewhere;
    DesktopIntegration* m_desktop = nullptr;

    // Ben sends `text` to `conversation`.
    void benSays(const QString& conversation, const QString& text)
    {
        QCOMPARE(outcome(m_ben.state->sendTo(conversation, text)), QStringLiteral("ok"));
    }

    // Waits for the service to hold `count` notifications in all.
    bool waitForNotifications(qsizetype count)
    {
        return QTest::qWaitFor([&] { return m_service.received.size() >= count; }, 10000) &&
               m_service.received.size() == count;
    }

    // Another window takes the focus, as when the member works in another application.
    void deactivateWindow()
    {
        m_elsewhere->show();
        m_elsewhere->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_elsewhere.get()));
        QVERIFY(!m_window->isActiveWindow());
    }
    void activateWindow()
    {
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void select(const QString& id) { QCOMPARE(outcome(m_ada.state->select(id)), QStringLiteral("ok")); }

private slots:
    void initTestCase()
    {
        if (!m_bus.start())
            QSKIP(qPrintable(m_bus.why()));
        m_serviceConnection = m_bus.connect("notification-service");
        QVERIFY(m_service.registerOn(m_serviceConnection));

        m_server = std::make_unique<ServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(), m_server->log().constData());
        m_ada = signIn(*m_server, "ada@vennick.example", 1);
        m_ben = signIn(*m_server, "ben@vennick.example", 2);
        QVERIFY(m_ada.state && m_ben.state);
        select(kGeneral);
        QTRY_VERIFY(m_ada.state->isSocketOpen());

        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_elsewhere = std::make_unique<QWidget>();
        m_elsewhere->resize(200, 100);
        m_desktop = new DesktopIntegration(m_ada.state.get(), m_window.get(), m_bus.connect("ada"));
        deactivateWindow();
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_ada = {};
        m_ben = {};
        m_server.reset();
    }

    // What goes out and what does not. Ada's socket delivers in order, so once a later message
    // has notified, every earlier one has been decided.
    void directMessagesAndMentionsNotify()
    {
        const QString ada = m_ada.id();
        const qint64 unreadBefore = totalUnread(m_ada.state->conversations());
        benSays(kDm, "*Lunch* at 12? <@" + ada + "> a < b :wave:");
        QVERIFY(waitForNotifications(1));
        // The window's title counts the new message with the rest.
        QTRY_COMPARE(m_window->windowTitle(), QStringLiteral("(%1) OSTREL").arg(unreadBefore + 1));
        const ReceivedNotification dm = m_service.received.at(0);
        QCOMPARE(dm.appName, QStringLiteral("OSTREL"));
        // A direct message goes by the other member's name.
        QCOMPARE(dm.summary, m_ada.state->displayName(m_ben.id()));
        QCOMPARE(dm.body,
                 "Lunch at 12? @" + m_ada.state->displayName(ada) + QStringLiteral(" a &lt; b \U0001F44B"));
        QCOMPARE(dm.actions.mid(0, 1), QStringList{"default"});
        QCOMPARE(dm.replacesId, 0u);

        benSays(kGeneral, "plain chatter");                    // a channel, no mention
        benSays(kRandom, "<!here> in a muted channel");        // muted
        benSays(kRandom, "<@" + ada + "> in a muted channel"); // muted, but ada is named
        QCOMPARE(outcome(m_ada.state->sendTo(kDm, "my own words")), QStringLiteral("ok"));
        benSays(kGeneral, "<!here> standup in 5");
        QVERIFY(waitForNotifications(3));
        // A channel's notification names the sender and the channel.
        const QString ben = m_ada.state->displayName(m_ben.id());
        QCOMPARE(m_service.received.at(1).summary, ben + QStringLiteral(" in #random"));
        QCOMPARE(m_service.received.at(1).body, "@" + m_ada.state->displayName(ada) + " in a muted channel");
        QCOMPARE(m_service.received.at(2).summary, ben + QStringLiteral(" in #general"));
        QCOMPARE(m_service.received.at(2).body, QStringLiteral("@here standup in 5"));
        QCOMPARE(m_service.received.at(2).replacesId, 0u);
    }

    void oneNotificationPerConversation()
    {
        QTRY_VERIFY(m_desktop->notifier()->notificationIdFor(kDm) != 0);
        QTRY_VERIFY(m_desktop->notifier()->notificationIdFor(kGeneral) != 0);
        const uint dmId = m_desktop->notifier()->notificationIdFor(kDm);
        QVERIFY(dmId != m_desktop->notifier()->notificationIdFor(kGeneral));
        const qsizetype before = m_service.received.size();
        QSignalSpy answered(m_desktop->notifier(), &DesktopNotifier::notifyAnswered);
        benSays(kDm, "second");
        benSays(kDm, "third");
        QVERIFY(waitForNotifications(before + 2));
        QTRY_COMPARE(answered.count(), 2);
        for (const ReceivedNotification& n : m_service.received.mid(before)) {
            QCOMPARE(n.replacesId, dmId);
            QCOMPARE(n.id, dmId);
        }
        QCOMPARE(m_service.received.last().body, QStringLiteral("third"));
    }

    // In the active window with the conversation open nothing notifies, and opening a conversation
    // there closes its notification.
    void conversationInViewIsQuiet()
    {
        const uint dmId = m_desktop->notifier()->notificationIdFor(kDm);
        activateWindow();
        select(kDm);
        QTRY_VERIFY(m_service.closed.contains(dmId));
        QCOMPARE(m_desktop->notifier()->notificationIdFor(kDm), 0u);

        const qsizetype before = m_service.received.size();
        benSays(kDm, "you are looking at this");
        select(kGeneral);
        benSays(kDm, "now you are not");
        QVERIFY(waitForNotifications(before + 1));
        QCOMPARE(m_service.received.last().body, QStringLiteral("now you are not"));
        deactivateWindow();
    }

    void defaultActionOpensTheConversation()
    {
        m_window->hide();
        QCOMPARE(m_ada.state->selectedId(), kGeneral);
        const qsizetype before = m_service.received.size();
        QSignalSpy open(m_desktop->notifier(), &DesktopNotifier::openRequested);
        benSays(kDm, "open me");
        QVERIFY(waitForNotifications(before + 1));
        const std::optional<Message> sent = findText(m_ada.state->messages().value(kDm), "open me");
        QVERIFY(sent);

        // Another action, or another program's notification, does nothing.
        const uint id = m_service.received.last().id;
        emit m_service.ActionInvoked(id + 100, "default");
        emit m_service.ActionInvoked(id, "mark-read");
        m_service.invoke(id, "default");
        QTRY_COMPARE(open.count(), 1);
        QCOMPARE(open.at(0).at(0).toString(), kDm);
        QCOMPARE(open.at(0).at(1).toString(), sent->ts());
        QTRY_COMPARE(m_ada.state->selectedId(), kDm);
        QTRY_VERIFY(m_ada.state->openAtRequest() && m_ada.state->openAtRequest()->ts == sent->ts());
        QVERIFY(m_window->isVisible());
    }

    // Once the window has the sender's photo, the notification carries it as its image: a file of
    // this run holding the same picture.
    void notificationShowsTheSendersAvatar()
    {
        select(kGeneral);
        deactivateWindow();
        KavroApi* api = newCurrentApi(m_server->base().toString());
        api->setToken(m_ada.state->api()->token());
        QSignalSpy ready(&AvatarPhotos::instance(), &AvatarPhotos::photoReady);
        QVERIFY(AvatarPhotos::instance().photo(m_ben.id(), 72).isNull()); // starts loading
        QTRY_VERIFY(!ready.isEmpty());
        const QImage photo = AvatarPhotos::instance().photo(m_ben.id(), 72);
        QVERIFY(!photo.isNull());

        const qsizetype before = m_service.received.size();
        benSays(kDm, "with a face");
        QVERIFY(waitForNotifications(before + 1));
        const QUrl image(m_service.received.last().hints.value(QStringLiteral("image-path")).toString());
        QVERIFY2(image.isLocalFile(), qPrintable(image.toString()));
        QCOMPARE(QImage(image.toLocalFile()).convertToFormat(photo.format()), photo);
    }

    void noServiceFailsNothing()
    {
        select(kGeneral);
        deactivateWindow();
        QVERIFY(m_serviceConnection.unregisterService("org.freedesktop.Notifications"));
        const qsizetype before = m_service.received.size();
        QSignalSpy answered(m_desktop->notifier(), &DesktopNotifier::notifyAnswered);
        benSays(kDm, "nobody shows this");
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(answered.at(0).at(0).toString(), kDm);
        QCOMPARE(answered.at(0).at(1).toUInt(), 0u);
        QCOMPARE(m_service.received.size(), before);
        QVERIFY(m_ada.state->isSocketOpen());

        // The service coming back is used again.
        QVERIFY(m_service.registerOn(m_serviceConnection));
        benSays(kDm, "back again");
        QVERIFY(waitForNotifications(before + 1));
        QCOMPARE(m_service.received.last().replacesId, 0u);
    }
};

OSTREL_GUI_TEST_MAIN(TstDesktopNotifications)
#include "tst_desktop_notifications.moc"
