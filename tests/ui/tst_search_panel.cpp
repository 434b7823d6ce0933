// The search panel on the workspace screen over the stub workspace: only the latest query's answer
// is shown whatever order the answers arrive in, a failed search says so and retries, the header,
// tabs, filter chips, people and headlines, saved searches, and opening a hit.

#include "app_state.h"
#include "common/element_keys.h"
#include "content/message_content_layout.h"
#include "content/message_content_view.h"
#include "navigation/find_row_list.h"
#include "navigation/search_panel.h"
#include "shell/top_bar.h"
#include "shell/workspace_screen.h"
#include "support/by_key.h"
#include "support/screen_fixture.h"
#include "support/test_main.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Builds the body of a search reply: the hits under "messages" with the filters beside them. The
// default filters hold an empty "terms" list, so a test with no interest in filter chips can leave
// them out, and an empty array of hits makes the reply of a search that found nothing.
QByteArray answer(const QJsonArray& hits, const QJsonObject& filters = {{"terms", QJsonArray{}}})
{
    return QJsonDocument(QJsonObject{{"messages", hits}, {"filters", filters}})
        .toJson(QJsonDocument::Compact);
}

// One entry for answer(). The channel's name and its private flag follow from the id alone: "C2"
// becomes "secret" and private, any other id "general" and public, so the three fields can't
// disagree within a test. The ts is also what keys::searchHit() finds the row by, so two hits in
// one answer need different ones.
QJsonObject hit(const QString& ts, const QString& headline, const QString& channel = "C1",
                const QString& user = "u2")
{
    return {{"channel", channel},
            {"channel_name", channel == "C2" ? "secret" : "general"},
            {"ts", ts},
            {"user", user},
            {"headline", headline},
            {"is_private", channel == "C2"}};
}

// The "q" values of the searches sent so far, in the order the stub received them. The path is
// compared whole, which keeps requests to /kavro/searches, the saved searches, out of the list.
// The values stay percent-encoded as they were sent: a search for from:@me is listed as
// from%3A%40me.
QList<QByteArray> searchQueries(const HttpStub& stub)
{
    QList<QByteArray> out;
    for (const StubRequest& r : stub.requests()) {
        if (r.method == "GET" && r.path() == "/kavro/search")
            out.append(r.queryValue("q"));
    }
    return out;
}

} // namespace

// The tests share one fixture. Each opens it with a lambda that sets the stub's routes, types a
// query through submit(), then polls with the QTRY macros, because answers arrive through the
// event loop. Widgets are found by their keys and not by their position. As cleanup() closes the
// screen, a test can't count on routes, widgets or state left by the one before.
class TstSearchPanel : public QObject
{
    Q_OBJECT

    ScreenFixture m_fx;

    [[nodiscard]] WorkspaceScreen* screen() const { return m_fx.screen(); }
    [[nodiscard]] QLineEdit* topField() const { return screen()->findChild<TopBar*>()->searchField(); }
    // Runs a search the way a member does, with key events in the top bar's field. The field keeps
    // its text while the panel is open, so it has to be cleared first: without that, submitting
    // "ab" and then "abc" would search for "ababc".
    void submit(const QString& text)
    {
        topField()->setFocus();
        topField()->clear();
        QTest::keyClicks(topField(), text);
        QTest::keyClick(topField(), Qt::Key_Return);
    }
    // The panel exists only while the search is open, so this is of use after submit() and finds
    // nothing once the search is closed. A pointer kept from it must not be used after closing.
    [[nodiscard]] SearchPanel* panel() const { return findByKey<SearchPanel>(screen(), keys::searchPanel); }
    // Takes null so that it can wrap findByKey() directly and be polled while the row is still to
    // be made. QWidget::isVisible() is also false when an ancestor is hidden, so an element on a
    // hidden page doesn't count as shown.
    static bool shows(QWidget* w) { return w && w->isVisible(); }

private slots:
    void initTestCase() { m_fx.installDevice(); }
    // Qt Test calls this after each test function and each data row, also after a failed one, so a
    // screen left open by an early return is closed before the next one opens.
    void cleanup() { m_fx.close(); }

    void latestAnswerWins_data();
    void latestAnswerWins();
    void failureAndRetry();
    void resultsTabsChipsPeople();
    void savedSearches();
    void hitOpensConversation();
    void enterSearchesFromAnyView_data();
    void enterSearchesFromAnyView();
    void hitOpensAtItsMessage();
    void hitWithLinkAndColour();
    void replyHitOpensItsThread();
};

void TstSearchPanel::latestAnswerWins_data()
{
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older answer arrives first") << true;
    QTest::newRow("older answer arrives last") << false;
}

void TstSearchPanel::latestAnswerWins()
{
    QFETCH(bool, olderFirst);
    // Each gate holds back one answer until the test opens it, which fixes the order of arrival
    // without timers. The gates are shared pointers because both the route's handler and the test
    // body hold them.
    auto older = std::make_shared<StubGate>();
    auto newer = std::make_shared<StubGate>();
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/search", [older, newer](const StubRequest& r) {
            if (r.queryValue("q") == "ab")
                return StubResponse::heldBy(older,
                                            HttpStub::json(answer({hit("1.000001", "<mark>ab</mark>")})));
            return StubResponse::heldBy(newer,
                                        HttpStub::json(answer({hit("2.000002", "<mark>abc</mark>d")})));
        });
    }));
    submit("ab");
    submit("abc");
    // Both requests have to be at the stub before a gate opens, or the order of the answers would
    // not be the one under test. It also shows that the second search is sent while the first is
    // still unanswered.
    QTRY_COMPARE(searchQueries(m_fx.stub()), (QList<QByteArray>{"ab", "abc"}));
    SearchPanel* p = panel();
    QVERIFY(p->isSearching());
    QVERIFY(shows(byKey(p, keys::searchProgress)));

    // The spy is made before the gate opens so that the signal can't be missed. Waiting for it
    // matters for the stale answer: that a row is absent proves something only once the answer has
    // been handled. The signal's first argument is true for an answer that was used and false for
    // one that was dropped.
    QSignalSpy handled(p, &SearchPanel::answerHandled);
    (olderFirst ? older : newer)->open();
    QTRY_COMPARE(handled.size(), 1);
    // The answer to "ab" is stale: nothing of it shows, and "abc" is still being searched for.
    QVERIFY(!findByKey(p, keys::searchHit("1.000001")));
    // With olderFirst true, the answer to "ab" has come: the panel is still searching and the
    // signal carried false. With olderFirst false, the answer to "abc" has come: the search is
    // over and the signal carried true.
    QCOMPARE(p->isSearching(), olderFirst);
    QCOMPARE(handled.at(0).at(0).toBool(), !olderFirst);
    (olderFirst ? newer : older)->open();
    QTRY_COMPARE(handled.size(), 2);
    QVERIFY(!findByKey(p, keys::searchHit("1.000001")));
    QVERIFY(!p->isSearching());
    // The mirror of the first answer. With olderFirst true this second one is for "abc" and is
    // used; otherwise it is the late "ab", which is dropped and must leave the "abc" hit, the
    // query and the count as they are.
    QCOMPARE(handled.at(1).at(0).toBool(), olderFirst);
    QTRY_VERIFY(shows(findByKey(p, keys::searchHit("2.000002"))));
    QCOMPARE(p->query(), QString("abc"));
    QCOMPARE(byKey<QLabel>(p, keys::searchCount)->text(), QString("1 result"));
}

void TstSearchPanel::failureAndRetry()
{
    // The handler captures this by reference and reads it at each request, so setting it to false
    // later changes what the same route answers to the retry.
    bool down = true;
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/search", [&down](const StubRequest&) {
            return down ? HttpStub::json(503, R"({"error":"unavailable"})")
                        : HttpStub::json(answer({hit("3.000003", "a <mark>plan</mark>")}));
        });
    }));
    submit("plan");
    SearchPanel* p = panel();
    auto* failed = byKey<QLabel>(p, keys::searchFailed);
    QTRY_VERIFY(shows(failed));
    // The message joins the "error" value of the reply's body with the HTTP status, so both parts
    // of the stub's answer have to reach the panel.
    QCOMPARE(failed->text(), QString("Search failed (unavailable, http 503)"));
    QVERIFY(shows(byKey(p, keys::searchEmpty)));
    // A failure says so; it has no count of results.
    QVERIFY(!shows(byKey(p, keys::searchCount)));
    // After a failure the tab has its bare name. With an answer it would carry a count, as in
    // "Messages  1", and a zero here would read as a search that found nothing.
    QCOMPARE(byKey<QAbstractButton>(p, keys::searchTab("messages"))->text(), QString("Messages"));

    down = false;
    QTest::mouseClick(byKey<QAbstractButton>(p, keys::searchRetry), Qt::LeftButton);
    QTRY_VERIFY(shows(findByKey(p, keys::searchHit("3.000003"))));
    QVERIFY(p->failure().isEmpty());
    QVERIFY(!shows(byKey(p, keys::searchEmpty)));
    QVERIFY(shows(byKey(p, keys::searchCount)));
    QCOMPARE(byKey<QLabel>(p, keys::searchCount)->text(), QString("1 result"));
    // The retry sends the same query once more, without the field being used. Exactly two entries
    // also means that the panel did not repeat the failed search by itself.
    QCOMPARE(searchQueries(m_fx.stub()), (QList<QByteArray>{"plan", "plan"}));
}

void TstSearchPanel::resultsTabsChipsPeople()
{
    // The shapes a filter can take: a list gives one chip for each value, a single string gives
    // one chip, and null gives none. The terms get no chip either. QJsonObject writes its keys
    // sorted, "from" before "in", so the chip order expected below is the panel's own and not the
    // order in the reply.
    const QJsonObject filters{{"terms", QJsonArray{"deploy"}},
                              {"in", QJsonArray{"general", "random"}},
                              {"from", "U1"},
                              {"is", QJsonValue()}};
    // Mixes a plain tag, the one tag that counts as markup, an escaped tag, a doubly escaped
    // ampersand and a link tag. Decoded once, "&amp;amp;" becomes "&amp;"; a second pass would
    // make it "&" and fail the comparison below.
    const QString hostile = QStringLiteral(
        "<b>x</b> <mark>deploy</mark> &lt;img src=x onerror=y&gt; &amp;amp; <a href=\"h\">l</a>");
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/search", HttpStub::json(answer({hit("1700000000.000100", hostile)}, filters)));
    }));
    submit("deploy");
    SearchPanel* p = panel();
    QTRY_VERIFY(shows(findByKey(p, keys::searchHit("1700000000.000100"))));
    QCOMPARE(byKey<QLabel>(p, keys::searchCount)->text(), QString("1 result"));
    QCOMPARE(byKey<QAbstractButton>(p, keys::searchTab("messages"))->text(), QString("Messages  1"));
    QVERIFY(shows(byKey(p, keys::searchSave)));

    // Only <mark> is markup: every other tag is shown as written, entities decoded once.
    auto* headline = byKey<MessageContentView>(p, keys::searchHitHeadline("1700000000.000100"));
    QCOMPARE(headline->contentLayout().shownText(),
             QString("<b>x</b> deploy <img src=x onerror=y> &amp; <a href=\"h\">l</a>"));

    QStringList chips;
    // Chip keys are numbered from 0 without gaps, and the walk ends at the first number that has
    // no chip. Here 0, 1 and 2 are found and 3 is not, so a chip too many would lengthen the list
    // and be noticed as well.
    for (int i = 0; auto* chip = findByKey<QLabel>(p, keys::searchFilterChip(i)); ++i)
        chips.append(chip->text());
    QCOMPARE(chips, (QStringList{"in:general", "in:random", "from:U1"}));
    QVERIFY(shows(byKey(p, keys::searchFilterChips)));

    // People: computed from the roster; the chips stay with the messages.
    QTest::mouseClick(byKey<QAbstractButton>(p, keys::searchTab("people")), Qt::LeftButton);
    // The chosen tab is kept in the app state and not just in the panel, and it still holds when
    // the next query is submitted.
    QCOMPARE(m_fx.state()->searchTab(), SearchTab::people);
    QVERIFY(!shows(byKey(p, keys::searchFilterChips)));
    // The header counts what the tab shows: no people, whatever the messages.
    QCOMPARE(byKey<QLabel>(p, keys::searchCount)->text(), QString("0 results"));
    QCOMPARE(byKey<QLabel>(p, keys::peopleEmpty)->text(), QString("No people match \"deploy\""));
    QVERIFY(shows(byKey(p, keys::peopleEmpty)));
    // A new search opens on the people tab again.
    submit("an");
    // The stub gives the same message hit for this query too, so the "1" on the People tab can
    // come only from matching the roster: "an" fits one person, u2, whose row is clicked next.
    // Choosing a person closes the search.
    QTRY_VERIFY(!p->isSearching());
    QVERIFY(shows(byKey(p, keys::peopleResults)));
    QCOMPARE(byKey<QAbstractButton>(p, keys::searchTab("people"))->text(), QString("People  1"));
    auto* people = byKey<FindRowList>(p, keys::peopleResults);
    clickElement(people, keys::person("u2"));
    QTRY_VERIFY(!screen()->isSearchOpen());
}

void TstSearchPanel::savedSearches()
{
    // Read by the POST handler at each request: the first save is accepted, and the last one
    // refused by the same route.
    bool saveFails = false;
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/searches",
                HttpStub::json(R"({"searches":[{"id":"S1","name":"Mine","query":"from:@me"}]})"));
        stub.on("GET", "/kavro/search", HttpStub::json(answer({})));
        stub.on("DELETE", "/kavro/searches/S1", HttpStub::json("{}"));
        // Answers a save with the name and query taken from the request under the new id S2, so
        // what the panel gets back is what it sent and not a fixed text.
        stub.on("POST", "/kavro/searches", [&saveFails](const StubRequest& r) {
            if (saveFails)
                return HttpStub::json(500, R"({"error":"nope"})");
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            return HttpStub::json(
                QJsonDocument(QJsonObject{{"search", QJsonObject{{"id", "S2"},
                                                                 {"name", body["name"]},
                                                                 {"query", body["query"]}}}})
                    .toJson(QJsonDocument::Compact));
        });
    }));
    submit("plan");
    SearchPanel* p = panel();
    QTRY_VERIFY(!p->isSearching());
    QVERIFY(shows(byKey(p, keys::savedSearchesStrip)));

    // The chip runs its own query; the top bar keeps what the member typed.
    QTest::mouseClick(byKey<QAbstractButton>(p, keys::savedSearch("S1")), Qt::LeftButton);
    // The colon and the at sign travel percent-encoded, and queryValue() returns them that way.
    // Taking last() is possible because "plan" has been answered by now, so the list is not empty.
    QTRY_COMPARE(searchQueries(m_fx.stub()).last(), QByteArray("from%3A%40me"));
    QCOMPARE(topField()->text(), QString("plan"));
    QCOMPARE(p->query(), QString("from:@me"));

    // Saving: the dialog offers the query as the name; the saved list is reloaded.
    m_fx.stub().on("GET", "/kavro/searches",
                   HttpStub::json(R"({"searches":[{"id":"S1","name":"Mine","query":"from:@me"},
                                                  {"id":"S2","name":"Mine again","query":"from:@me"}]})"));
    QTest::mouseClick(byKey<QAbstractButton>(p, keys::searchSave), Qt::LeftButton);
    QDialog* dialog = nullptr;
    // The lookup is inside the polled expression, so it is repeated until the dialog exists and is
    // visible, and the pointer from the passing round stays in the variable for the lines below.
    QTRY_VERIFY((dialog = findByKey<QDialog>(p, keys::saveSearchDialog)) && dialog->isVisible());
    auto* name = byKey<QLineEdit>(dialog, keys::saveSearchName);
    QCOMPARE(name->text(), QString("from:@me"));
    // The spaces around the name must not reach the server: the body compared below has just "Mine
    // again".
    name->setText(QStringLiteral("  Mine again "));
    QTest::mouseClick(byKey<QAbstractButton>(dialog, keys::saveSearchConfirm), Qt::LeftButton);
    QTRY_VERIFY(findByKey(p, keys::savedSearch("S2")));
    // Searches the requests for the POST instead of taking the last one, because the reload of the
    // saved list comes after it. If no save was sent, the empty request gives an empty object and
    // the comparison fails with a readable message.
    const StubRequest saved = [&] {
        for (const StubRequest& r : m_fx.stub().requests())
            if (r.method == "POST" && r.path() == "/kavro/searches")
                return r;
        return StubRequest();
    }();
    QCOMPARE(QJsonDocument::fromJson(saved.body).object(),
             (QJsonObject{{"name", "Mine again"}, {"query", "from:@me"}}));

    // Removing a chip deletes the saved search.
    QTest::mouseClick(byKey<QAbstractButton>(p, keys::savedSearchRemove("S1")), Qt::LeftButton);
    QTRY_VERIFY(!findByKey(p, keys::savedSearch("S1")));

    // A refused save tells the member.
    saveFails = true;
    QTest::mouseClick(byKey<QAbstractButton>(p, keys::searchSave), Qt::LeftButton);
    // The visibility check matters this second time, as a dialog that has been closed but not yet
    // deleted must not be taken for the new one. Return in the name field confirms as the button
    // does, with the offered name unchanged.
    QTRY_VERIFY((dialog = findByKey<QDialog>(p, keys::saveSearchDialog)) && dialog->isVisible());
    QTest::keyClick(byKey<QLineEdit>(dialog, keys::saveSearchName), Qt::Key_Return);
    QTRY_COMPARE(screen()->noticeText(), QString("Couldn't save that search"));
}

void TstSearchPanel::hitOpensConversation()
{
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/search", HttpStub::json(answer({hit("5.000005", "<mark>x</mark>", "C2")})));
    }));
    submit("x");
    SearchPanel* p = panel();
    QWidget* row = nullptr;
    QTRY_VERIFY(shows(row = findByKey(p, keys::searchHit("5.000005"))));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
    // Opening a hit does three things: it closes the search, empties the top bar's field and
    // selects the hit's conversation. The selection is polled because it may come later than the
    // closing.
    QTRY_VERIFY(!screen()->isSearchOpen());
    QCOMPARE(topField()->text(), QString());
    QTRY_COMPARE(m_fx.state()->selectedId().value_or(QString()), QString("C2"));
}

void TstSearchPanel::enterSearchesFromAnyView_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("threads") << "threads";
    QTest::newRow("activity") << "activity";
}

// Enter in the top bar's field runs the search from the Threads and Activity views too; closing it
// shows that view again.
void TstSearchPanel::enterSearchesFromAnyView()
{
    QFETCH(QString, view);
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/search", HttpStub::json(answer({hit("3.000003", "a <mark>plan</mark>")})));
    }));
    const WorkspaceScreen::View shown =
        view == u"threads" ? WorkspaceScreen::View::threads : WorkspaceScreen::View::activity;
    // The views are switched with their shortcuts, Ctrl+Shift+T and Ctrl+Shift+A, and the view is
    // compared without waiting, so the switch has to happen within the key event.
    QTest::keyClick(screen(), view == u"threads" ? Qt::Key_T : Qt::Key_A,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(screen()->view(), shown);
    submit("plan");
    QVERIFY(screen()->isSearchOpen());
    QTRY_VERIFY(shows(findByKey(panel(), keys::searchHit("3.000003"))));
    QCOMPARE(searchQueries(m_fx.stub()), (QList<QByteArray>{"plan"}));
    QTest::mouseClick(byKey<QAbstractButton>(panel(), keys::searchClose), Qt::LeftButton);
    // Closing removes the panel itself instead of hiding it, so the lookup has to come up empty.
    // The view below was never changed by the search and is the same one as before.
    QTRY_VERIFY(!findByKey(screen(), keys::searchPanel));
    QCOMPARE(screen()->view(), shown);
}

// A hit older than the loaded page: its conversation opens with the history loaded back to it, the
// list standing at it and the row tinted, for two seconds only.
void TstSearchPanel::hitOpensAtItsMessage()
{
    // A history page in the order the stub sends it, newest first: page(160, 219) starts at
    // 219.000001 and ends at 160.000001, 60 messages.
    const auto page = [](int from, int to) {
        QJsonArray list;
        for (int i = to; i >= from; --i)
            list.append(QJsonObject{{"ts", QStringLiteral("%1.000001").arg(i)},
                                    {"user", "u2"},
                                    {"text", QStringLiteral("line %1").arg(i)}});
        return list;
    };
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/search", HttpStub::json(answer({hit("105.000001", "<mark>x</mark>", "C2")})));
        stub.on("GET", "/kavro/conversations/C2/history", [page](const StubRequest& r) {
            // A request without "before" gets the newest page, 160 to 219, and is told that there
            // is more. One with it gets 100 to 159 and has_more false, which ends the loading. The
            // hit at 105 is therefore reached only after one older page.
            const bool older = !r.queryValue("before").isEmpty();
            return HttpStub::json(
                QJsonDocument(QJsonObject{{"messages", older ? page(100, 159) : page(160, 219)},
                                          {"has_more", older ? false : true}})
                    .toJson(QJsonDocument::Compact));
        });
    }));
    submit("x");
    QWidget* row = nullptr;
    QTRY_VERIFY(shows(row = findByKey(panel(), keys::searchHit("105.000001"))));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(m_fx.state()->selectedId().value_or(QString()), QString("C2"));
    MessageList* list = nullptr;
    QTRY_VERIFY((list = findByKey<MessagePane>(screen(), keys::messagePane)->list()) &&
                list->flashedTs() == u"105.000001");
    // Two pages of 60: the older page was added to the first one and neither replaced it nor was
    // added twice.
    QCOMPARE(m_fx.state()->currentMessages().size(), 120);
    QTRY_VERIFY(list->viewport()->rect().intersects(list->elementRect(keys::messageRow("105.000001"))));
    // The tint goes away by itself; the limit of five seconds leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(list->flashedTs().isEmpty(), 5000);
}

// The server escapes the message's brackets: a link comes as "&lt;address|label&gt;". A hit with a
// link and a colour code reads as the message does, and the panel still lists it.
void TstSearchPanel::hitWithLinkAndColour()
{
    const QString headline =
        QStringLiteral("now #E01E5A, see &lt;https://wiki.example/setup|the <mark>setup</mark> guide&gt; or "
                       "&lt;https://a.example&gt; <mark>deploy</mark>");
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/search", HttpStub::json(answer({hit("1700000000.000100", headline)})));
    }));
    submit("deploy");
    SearchPanel* p = panel();
    QTRY_VERIFY(shows(findByKey(p, keys::searchHit("1700000000.000100"))));
    auto* view = byKey<MessageContentView>(p, keys::searchHitHeadline("1700000000.000100"));
    // A link with a label shows the label, also when a <mark> lies inside it; one without a label
    // shows its address. The colour code stays as plain text.
    QCOMPARE(view->contentLayout().shownText(),
             QString("now #E01E5A, see the setup guide or https://a.example deploy"));
}

// A hit that is a thread reply is not in the conversation's list: opening it stands the list at the
// thread's root and opens the thread.
void TstSearchPanel::replyHitOpensItsThread()
{
    // The reply's thread_ts differs from its own ts, while the root's equals its own. That is what
    // tells the two hits apart, as both carry the field.
    QJsonObject reply = hit("100.000009", "<mark>x</mark>");
    reply.insert("thread_ts", "100.000001");
    QJsonObject root = hit("100.000001", "<mark>x</mark> root");
    root.insert("thread_ts", "100.000001");
    QVERIFY(m_fx.open([&](HttpStub& stub) {
        stub.on("GET", "/kavro/search", HttpStub::json(answer({reply, root})));
        // The conversation's history has the root and a later message but not the reply, which
        // only the replies route below gives. A list told to stand at 100.000009 would find no
        // such row.
        stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(R"({"has_more":false,"messages":[
                    {"ts":"100.000002","user":"u2","text":"later"},
                    {"ts":"100.000001","user":"u2","text":"root","reply_count":1,"reply_users":["u3"]}]})"));
        stub.on("GET", "/kavro/conversations/C1/replies", HttpStub::json(R"({"has_more":false,"messages":[
                    {"ts":"100.000001","user":"u2","text":"root","thread_ts":"100.000001"},
                    {"ts":"100.000009","user":"u3","text":"x","thread_ts":"100.000001"}]})"));
    }));
    submit("x");
    QWidget* row = nullptr;
    QTRY_VERIFY(shows(row = findByKey(panel(), keys::searchHit("100.000009"))));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(m_fx.state()->selectedId().value_or(QString()), QString("C1"));
    QTRY_COMPARE(m_fx.state()->threadTs().value_or(QString()), QString("100.000001"));
    // The pane may make its list anew: ask for it each time.
    const auto flashed = [this] {
        MessageList* list = findByKey<MessagePane>(screen(), keys::messagePane)->list();
        return list ? list->flashedTs() : QString();
    };
    QTRY_COMPARE(flashed(), QString("100.000001"));

    // The root itself opens where it stands, with no thread.
    QTRY_VERIFY_WITH_TIMEOUT(flashed().isEmpty(), 5000);
    // The thread is closed and the first tint has run out before the second search, so the tint
    // and the absent thread checked below can come only from opening the root hit.
    m_fx.state()->closeThread();
    submit("x");
    QTRY_VERIFY(shows(row = findByKey(panel(), keys::searchHit("100.000001"))));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(flashed(), QString("100.000001"));
    QVERIFY(!m_fx.state()->threadTs());
}

OSTREL_GUI_TEST_MAIN(TstSearchPanel)
#include "tst_search_panel.moc"
