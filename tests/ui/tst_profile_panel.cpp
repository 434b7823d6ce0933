// The profile panel: which fields show for which profile, the spinner while it loads, the e-mail
// opening only as an address the app builds, closing, and opening it from a message's avatar and
// from a mention.

#include "app_state.h"
#include "common/element_keys.h"
#include "common/kavro_avatar.h"
#include "common/notices.h"
#include "common/open_external_url.h"
#include "conversation/profile_panel.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

// Runs the panel against a stubbed server, so that each test decides what the user list and the
// profile request answer. A test registers its answers, creates the panel on the shared state, and
// opens a profile through that state or by clicking in a message; the panel follows the state.
// What it shows merges two sources, the user list loaded for the workspace and the profile fetched
// on opening, and most checks are about which one wins or fills a gap.
class ProfileUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class TstProfilePanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<StubWorkspace> m_ws;

    // Each member serves a case: u2 has everything, u3 has an empty name and falls back to the
    // address, u4 has an address with a query in it, and the long id is the one mentioned in the
    // history.
    void serveUsers()
    {
        m_ws->stub.on("GET", "/kavro/users", HttpStub::json(R"({"users":[{"id":"u1","display_name":"me"},
            {"id":"u2","display_name":"ann","email":"ann@v.example","status_emoji":"tea","status_text":"brb"},
            {"id":"u3","display_name":"","email":"bo@v.example"},
            {"id":"u4","display_name":"cy","email":"cy@v.example?cc=all@v.example"},
            {"id":"0b5c3e2a-1111-4222-8333-444455556666","display_name":"dee"}]})"));
    }

private slots:
    // Qt Test runs this before each test and each data row, so no stub or open profile carries
    // over. The general answers are registered before start(), so requests made while starting
    // find them.
    void init()
    {
        m_ws = std::make_unique<StubWorkspace>();
        serveUsers();
        // The mention begins after "ask ", at offset 4, which is the number openedFromTimeline()
        // uses in its key.
        m_ws->stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(R"({"messages":[
            {"ts":"100.000009","user":"u2","text":"ask <@0b5c3e2a-1111-4222-8333-444455556666> about it"}],"has_more":false})"));
        QVERIFY(m_ws->start());
    }
    // Panels are locals of the tests and are gone by now, so none is left holding a pointer to the
    // state destroyed here.
    void cleanup() { m_ws.reset(); }

    void fields_data();
    void fields();
    void loadingThenClose();
    void emailOpensOnlyAsMailto();
    void openedFromTimeline();
};

void TstProfilePanel::fields_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QStringList>("shown"); // detail keys, in order, then email / status / none
    QTest::addColumn<QStringList>("hidden");

    // The answer has no e-mail or status, so both come from the user list, while its display name
    // replaces "ann" from that list. Pronouns and timezone are in neither source and stay hidden.
    QTest::newRow("profile name wins")
        << "u2" << QByteArray(R"({"profile":{"display_name":"Ann Lee","title":"Lead","phone":"+1 555"}})")
        << "Ann Lee"
        << "A" << QStringList{"profile-title", "profile-phone", keys::profileEmail, keys::profileStatus}
        << QStringList{"profile-pronouns", "profile-timezone", keys::profileNoDetails, keys::profileLoading};
    QTest::newRow("empty profile name")
        << "u2" << QByteArray(R"({"profile":{"display_name":"","pronouns":"she"}})") << "ann"
        << "A" << QStringList{"profile-pronouns"} << QStringList{"profile-title", keys::profileNoDetails};
    // Both names are empty, so the address serves as the name and gives the initial B. The
    // no-details line still shows, since an e-mail doesn't count as a detail.
    QTest::newRow("only an e-mail") << "u3" << QByteArray(R"({"profile":{}})") << "bo@v.example"
                                    << "B" << QStringList{keys::profileEmail, keys::profileNoDetails}
                                    << QStringList{"profile-title", keys::profileStatus};
    // An empty answer makes fields() stub a 500. The panel must then fall back on the user list
    // and stop the spinner.
    QTest::newRow("failed load") << "u2" << QByteArray() << "ann"
                                 << "A" << QStringList{keys::profileEmail, keys::profileNoDetails}
                                 << QStringList{keys::profileLoading};
    // zz isn't in the user list, yet details from the profile answer still show.
    QTest::newRow("unknown member") << "zz" << QByteArray(R"({"profile":{"timezone":"UTC"}})") << "unknown"
                                    << "?" << QStringList{"profile-timezone"}
                                    << QStringList{keys::profileEmail, keys::profileStatus};
}

void TstProfilePanel::fields()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, answer);
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    const QByteArray path = "/kavro/users/" + user.toUtf8() + "/profile";
    if (answer.isEmpty())
        m_ws->stub.on("GET", path, HttpStub::json(500, R"({"error":"boom"})"));
    else
        m_ws->stub.on("GET", path, HttpStub::json(answer));
    ProfilePanel panel(m_ws->state.get());
    panel.resize(400, 700);
    panel.show();
    QVERIFY(!panel.isVisible() || !m_ws->state->profileUserId()); // nothing open: nothing shown
    // This must hold in the failed-load row too, so finish() has to accept a request that ended
    // with an error.
    QVERIFY(finish(m_ws->state->openProfile(user)));
    QVERIFY(panel.isVisible());
    QTRY_COMPARE(byKey<QLabel>(panel, keys::profileName)->text(), name);
    QCOMPARE(byKey<KavroAvatar>(panel, keys::profileAvatar)->initials(), initials);
    // Starts below zero so that a first detail at y 0 passes. y() is relative to the parent
    // widget, so the order check relies on the details sharing one parent.
    int lastY = -1;
    for (const QString& key : shown) {
        QWidget* w = byKey(panel, key);
        QTRY_VERIFY2(w->isVisible(), qPrintable(key));
        if (key.startsWith("profile-") && key != keys::profileEmail && key != keys::profileStatus &&
            key != keys::profileNoDetails) {
            QVERIFY2(w->y() > lastY, qPrintable(key)); // the details in their order
            lastY = w->y();
        }
    }
    for (const QString& key : hidden)
        QVERIFY2(!findByKey(panel, key) || !findByKey(panel, key)->isVisible(), qPrintable(key));
}

void TstProfilePanel::loadingThenClose()
{
    m_ws->stub.on("GET", "/kavro/users/u2/profile", StubResponse::never());
    ProfilePanel panel(m_ws->state.get());
    panel.resize(400, 700);
    panel.show();
    // Started without waiting, because finish() would wait for an answer that never comes. The
    // name can already show, as it comes from the user list.
    auto run = start(m_ws->state->openProfile("u2"));
    QTRY_VERIFY(findByKey(panel, keys::profileLoading) && byKey(panel, keys::profileLoading)->isVisible());
    QCOMPARE(byKey<QLabel>(panel, keys::profileName)->text(), QString("ann"));
    QTest::mouseClick(byKey(panel, keys::profileClose), Qt::LeftButton);
    QVERIFY(!m_ws->state->profileUserId());
    QVERIFY(!panel.isVisible());
}

void TstProfilePanel::emailOpensOnlyAsMailto()
{
    // The app builds the address; text that would add recipients or headers is not an address.
    QCOMPARE(emailUrl("ann@v.example"), QUrl("mailto:ann@v.example"));
    QVERIFY(emailUrl("cy@v.example?cc=all@v.example").isEmpty());
    QVERIFY(emailUrl("javascript:x@y").isEmpty());
    QVERIFY(emailUrl("two words@v.example").isEmpty());

    m_ws->stub.on("GET", "/kavro/users/u2/profile", HttpStub::json(R"({"profile":{}})"));
    m_ws->stub.on("GET", "/kavro/users/u4/profile", HttpStub::json(R"({"profile":{}})"));
    ProfilePanel panel(m_ws->state.get());
    panel.resize(400, 700);
    panel.show();
    ProfileUrlRecorder recorder;
    QDesktopServices::setUrlHandler("mailto", &recorder, "open");
    QVERIFY(finish(m_ws->state->openProfile("u2")));
    QTest::mouseClick(byKey(panel, keys::profileEmail), Qt::LeftButton);
    // The address of u4 is still displayed, but emailUrl() returns an empty URL for it, so the
    // click opens nothing and brings up the notice. That leaves the one address from u2 in
    // recorder.
    QVERIFY(finish(m_ws->state->openProfile("u4")));
    QTRY_VERIFY(findByKey(panel, keys::profileEmail) && byKey(panel, keys::profileEmail)->isVisible());
    QTest::mouseClick(byKey(panel, keys::profileEmail), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("mailto");
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl("mailto:ann@v.example")});
    QCOMPARE(Notices::shownIn(&panel), QString("Couldn't open the e-mail program."));
}

void TstProfilePanel::openedFromTimeline()
{
    m_ws->stub.on("GET", "/kavro/users/u2/profile", HttpStub::json(R"({"profile":{"title":"Lead"}})"));
    const QString mentioned = QStringLiteral("0b5c3e2a-1111-4222-8333-444455556666");
    m_ws->stub.on("GET", "/kavro/users/" + mentioned.toUtf8() + "/profile",
                  HttpStub::json(R"({"profile":{}})"));
    MessagePane pane(m_ws->state.get());
    pane.resize(800, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    MessageList* list = pane.list();
    QVERIFY(list);
    const QString row = keys::messageRow("100.000009");
    QTRY_VERIFY(!list->elementRect(row + "/" + keys::authorAvatar).isEmpty());
    clickElement(list, row + "/" + keys::authorAvatar);
    QTRY_COMPARE(m_ws->state->profileUserId(), std::optional<QString>("u2"));
    // The id is set before the profile arrives. Until then value_or() supplies an empty Profile,
    // so the retries compare a blank title instead of reading an empty optional.
    QTRY_COMPARE(m_ws->state->profile().value_or(Profile()).title(), QString("Lead"));

    // The profile of u2 is still open here, so this click also checks that a mention replaces the
    // member shown.
    QTRY_VERIFY(!list->elementRect(row + "/" + keys::mention + "-4").isEmpty());
    clickElement(list, row + "/" + keys::mention + "-4");
    QTRY_COMPARE(m_ws->state->profileUserId(), std::optional<QString>(mentioned));
}

OSTREL_GUI_TEST_MAIN(TstProfilePanel)
#include "tst_profile_panel.moc"
