// The quick switcher, the channel browser and the new-channel dialog over the stub workspace: the
// switcher's ranking, rows and keyboard, opening a choice once, joins and their refusals, the
// browser's filter and a create the server refuses.

#include "app_state.h"
#include "common/element_keys.h"
#include "common/notices.h"
#include "navigation/channel_browser.h"
#include "navigation/find_row_list.h"
#include "navigation/new_channel_dialog.h"
#include "navigation/quick_switcher.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Keeps the order of the entries, so comparing the result checks the ranking as well as which
// entries are listed.
QStringList entryIds(const QuickSwitcher* s)
{
    QStringList out;
    for (const QuickSwitchEntry& e : s->entries())
        out.append(e.id);
    return out;
}

// Picks the bodies of the logged requests with this exact method and path, in the log's order. The
// size of the result is the number of such requests, and a request to /kavro/conversations/browse
// does not count towards /kavro/conversations.
QStringList requestsTo(const HttpStub& stub, const QByteArray& method, const QByteArray& path)
{
    QStringList out;
    for (const StubRequest& r : stub.requests()) {
        if (r.method == method && r.path() == path)
            out.append(QString::fromUtf8(r.body));
    }
    return out;
}

// The channels come out of name order and in mixed case, so the browser has to sort them itself:
// Alpha, gen-ops, general, zeta. "gen-ops" precedes "general" because "-" sorts before "e". C1
// alone is marked as joined, and "launch" occurs only in the topic of C9.
QByteArray browseAnswer()
{
    return R"({"channels":[
        {"id":"C9","name":"zeta","topic":"launch plans","member_count":1},
        {"id":"C1","name":"general","is_member":true,"member_count":12},
        {"id":"C8","name":"Alpha","is_private":true,"member_count":3},
        {"id":"C7","name":"gen-ops","member_count":2}]})";
}

} // namespace

// Each test, and each data row of a test, runs between its own init() and cleanup(), so stub
// answers, the request log and the selected conversation do not carry over from one to the next.
class TstFindViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<StubWorkspace> m_ws;
    // The window the dialogs open over. It is declared after m_ws, so it is also destroyed before
    // it when the members are torn down.
    std::unique_ptr<QWidget> m_host;

    // Returns null if the switcher does not become the active window in time, so callers check the
    // result before using it. Activation matters here because the tests read the focus widget and
    // the active window.
    QuickSwitcher* openSwitcher()
    {
        QuickSwitcher* s = showQuickSwitcher(m_host.get(), m_ws->state.get());
        if (s && !QTest::qWaitForWindowActive(s))
            return nullptr;
        return s;
    }
    // Returns once the channel list has stopped loading, so a test can read rows and labels
    // straight away. A failed load ends the wait too, as browserLoadFails() relies on; null means
    // that a wait timed out.
    ChannelBrowser* openBrowser()
    {
        ChannelBrowser* b = showChannelBrowser(m_host.get(), m_ws->state.get());
        if (!QTest::qWaitForWindowExposed(b) || !QTest::qWaitFor([b] { return !b->isLoading(); }))
            return nullptr;
        return b;
    }

private slots:
    void init()
    {
        m_ws = std::make_unique<StubWorkspace>();
        // A default answer for the browser. A test may register the same method and path again,
        // and the later answer is the one served from then on.
        m_ws->stub.on("GET", "/kavro/conversations/browse", HttpStub::json(browseAnswer()));
        // Selecting a conversation loads its history, so ids that tests can bring in beyond the
        // default workspace get an empty one, such as D3 after a new direct message and CNEW after
        // a create.
        for (const QByteArray id : {"C7", "C9", "D3", "CNEW"})
            m_ws->stub.on("GET", "/kavro/conversations/" + id + "/history",
                          HttpStub::json(R"({"messages":[],"has_more":false})"));
        QVERIFY(m_ws->start());
        m_host = std::make_unique<QWidget>();
        m_host->resize(1000, 700);
        m_host->show();
        // The window has to be active before a dialog opens over it, or handing the keyboard back
        // to it would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    }
    void cleanup()
    {
        // The window goes first: the dialogs opened over it were given a raw pointer to the state
        // that m_ws owns. Both resets also work on null, which matters when init() stopped early.
        m_host.reset();
        m_ws.reset();
    }

    void switcherRanksAndPaints();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row.
    void switcherKeys_data();
    void switcherKeys();
    void switcherOpensOnce_data();
    void switcherOpensOnce();
    void switcherFailureNotice();
    void switcherHighlightFollowsItsEntry();
    void switcherBarrierClickCloses();
    void switcherHandsTheKeyboardBack();
    void dialogsFollowTheirWindow_data();
    void dialogsFollowTheirWindow();
    void browserFilter_data();
    void browserFilter();
    void browserGoAndJoin();
    void browserJoinRefused_data();
    void browserJoinRefused();
    void browserLoadFails();
    void browserJoinStandsWhenTheReloadFails();
    void createChannel_data();
    void createChannel();
};

void TstFindViews::switcherRanksAndPaints()
{
    QuickSwitcher* s = openSwitcher();
    QVERIFY(s);
    // Empty query: channels by name (unread, recent and muted count nothing), then people other
    // than me.
    QCOMPARE(entryIds(s), (QStringList{"C1", "C3", "C2", "u2", "u3"}));
    auto* list = byKey<FindRowList>(s, keys::quickSwitcherResults);
    QVERIFY(list->isVisible());
    QCOMPARE(list->elementRect(keys::qsRow("C1")).height(), QuickSwitcher::kRowHeight);
    // The rows are looked up as keyed rectangles inside the list, not as child widgets; a
    // non-empty rectangle means that the list has the element.
    QVERIFY(!list->elementRect(keys::quickSwitcherGlyph("C2")).isEmpty());
    QVERIFY(!list->elementRect(keys::presence(keys::quickSwitcherPresencePrefix, "u2", true)).isEmpty());
    QVERIFY(!list->elementRect(keys::presence(keys::quickSwitcherPresencePrefix, "u3", false)).isEmpty());
    // The list is exactly as tall as its five rows, with no spare space below them.
    QCOMPARE(list->height(), 5 * QuickSwitcher::kRowHeight);

    QTest::keyClicks(s->field(), "e");
    // "general" and "secret" hold an "e" at 1 (equal, by name), "quiet" at 3; no person matches.
    QCOMPARE(entryIds(s), (QStringList{"C1", "C2", "C3"}));
    // "general" holds an "e" at 1 and another at 3, yet one highlight is expected.
    QCOMPARE(quickSwitchHighlight(s->entries().at(0), s->field()->text()).label.size(), 1);

    // The keys add to what is already typed, so the query is now "ezz".
    QTest::keyClicks(s->field(), "zz");
    QVERIFY(s->entries().isEmpty());
    QVERIFY(byKey<QLabel>(s, keys::quickSwitcherEmpty)->isVisible());
    QCOMPARE(byKey<QLabel>(s, keys::quickSwitcherEmpty)->text(), QString("No matches"));
    QVERIFY(!list->isVisible());

    // The store changing while the switcher shows recomputes with the same query.
    s->field()->setText(QStringLiteral("@"));
    // A lone "@" narrows the list to people and matches each of them except the member.
    QCOMPARE(entryIds(s), (QStringList{"u2", "u3"}));
}

void TstFindViews::switcherKeys_data()
{
    // Steps separated by spaces and sent in order; "type:" is followed by the text to type, so
    // "type:e" types "e".
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("selected"); // -1: the last row
    // "field" or "list" names the widget that must hold the focus at the end, and "closed" means
    // that the switcher must be gone.
    QTest::addColumn<QString>("focus");

    QTest::newRow("down") << "down" << 1 << "field";
    QTest::newRow("up from the first wraps to the last") << "up" << -1 << "field";
    // With five entries the selection goes from 0 up to 4, then down to 0 again.
    QTest::newRow("down from the last wraps to the first") << "up down" << 0 << "field";
    QTest::newRow("typing returns to the first") << "down down type:e" << 0 << "field";
    // Tab moves the focus but not the selection, so two Downs from row 0 end on row 2.
    QTest::newRow("tab to the list, arrows there") << "tab down down" << 2 << "list";
    QTest::newRow("tab back to the field") << "tab down tab" << 1 << "field";
    QTest::newRow("a letter in the list goes to the field") << "tab down type:s" << 0 << "field";
    QTest::newRow("escape closes") << "down escape" << 1 << "closed";
}

void TstFindViews::switcherKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, selected);
    QFETCH(QString, focus);
    // Escape may delete the switcher, and QPointer turns null when that happens.
    QPointer<QuickSwitcher> s = openSwitcher();
    QVERIFY(s);
    // The steps go to whichever widget has the focus, so the field must have it before the first
    // one is sent.
    QTRY_COMPARE(QApplication::focusWidget(), s->field());
    const int count = int(s->entries().size());
    for (const QString& step : keys.split(' ')) {
        // Looked up again for each step, because Tab and a letter typed in the list move the
        // focus.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        if (step.startsWith("type:"))
            QTest::keyClicks(target, step.mid(5));
        else if (step == "down")
            QTest::keyClick(target, Qt::Key_Down);
        else if (step == "up")
            QTest::keyClick(target, Qt::Key_Up);
        else if (step == "tab")
            QTest::keyClick(target, Qt::Key_Tab);
        else if (step == "escape")
            QTest::keyClick(target, Qt::Key_Escape);
    }
    // A closed switcher may already be deleted, so the test ends here without reading its
    // selection or focus.
    if (focus == "closed") {
        QTRY_VERIFY(!s || !s->isVisible());
        return;
    }
    QCOMPARE(s->selected(), selected < 0 ? count - 1 : selected);
    // The switcher and its list each report a current row, and the two must agree after keys sent
    // to either widget.
    QCOMPARE(s->list()->highlighted(), s->selected());
    // The cast gives both branches of the conditional a common type.
    QWidget* expected = focus == "list" ? static_cast<QWidget*>(s->list()) : s->field();
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    if (keys.contains("type:s"))
        QCOMPARE(s->field()->text(), QString("s"));
}

void TstFindViews::switcherOpensOnce_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("selected");
    // How many POSTs to /kavro/dm the choice may cause: 0 when a conversation already exists, 1
    // when it has to be created.
    QTest::addColumn<int>("dmRequests");

    QTest::newRow("channel") << "secret"
                             << "C2" << 0;
    QTest::newRow("person with a direct message") << "ann"
                                                  << "D1" << 0;
    // The group message that includes this person does not count as a direct message, so the
    // server is asked for one and answers with D3.
    QTest::newRow("person with only a group message gets a new one") << "bo"
                                                                     << "D3" << 1;
}

void TstFindViews::switcherOpensOnce()
{
    QFETCH(QString, query);
    QFETCH(QString, selected);
    QFETCH(int, dmRequests);
    // Registered for every row, so a needless request would succeed and still be caught by the
    // count below.
    m_ws->stub.on("POST", "/kavro/dm",
                  HttpStub::json(R"({"conversation":{"id":"D3","kind":"im","member_ids":["u1","u3"]}})"));
    QPointer<QuickSwitcher> s = openSwitcher();
    QVERIFY(s);
    QTest::keyClicks(s->field(), query);
    // Enter twice: the entry opens once.
    QTest::keyClick(s->field(), Qt::Key_Return);
    // The first Enter may have deleted the switcher already. If it is still there, the second
    // Enter must not open the entry again.
    if (s)
        QTest::keyClick(s->field(), Qt::Key_Return);
    QTRY_VERIFY(!s || !s->isVisible());
    QTRY_COMPARE(m_ws->state->selectedId().value_or(QString()), selected);
    QCOMPARE(requestsTo(m_ws->stub, "POST", "/kavro/dm").size(), dmRequests);
    // The body names the other person alone, not the member. Taking the first request is sound
    // because the count above has just been checked as 1.
    if (dmRequests)
        QCOMPARE(
            QJsonDocument::fromJson(requestsTo(m_ws->stub, "POST", "/kavro/dm").first().toUtf8())["users"],
            QJsonValue(QJsonArray{"u3"}));
}

void TstFindViews::switcherFailureNotice()
{
    m_ws->stub.on("POST", "/kavro/dm", HttpStub::json(500, R"({"error":"boom"})"));
    QuickSwitcher* s = openSwitcher();
    QVERIFY(s);
    QTest::keyClicks(s->field(), "@bo");
    // The keypad's Enter is a different key code from Return and has to open the entry as well.
    QTest::keyClick(s->field(), Qt::Key_Enter, Qt::KeypadModifier);
    // The notice is looked for in the window under the switcher, not in the switcher itself.
    QTRY_COMPARE(Notices::shownIn(m_host.get()), QString("Could not open that conversation."));
}

// A channel appearing while the switcher is open moves the highlighted entry down a row; the
// highlight goes with it, and Enter opens what it showed.
void TstFindViews::switcherHighlightFollowsItsEntry()
{
    QPointer<QuickSwitcher> s = openSwitcher();
    QVERIFY(s);
    QTest::keyClick(s->field(), Qt::Key_Down);
    QTest::keyClick(s->field(), Qt::Key_Down);
    // The order by name is C1, C3, C2, so two Downs land on C2 at row 2.
    QCOMPARE(s->entries().at(s->selected()).id, QString("C2"));

    QJsonArray conversations = defaultConversations();
    conversations.prepend(QJsonObject{{"id", "C0"}, {"name", "aardvark"}});
    // The new answer must be in place before the event below, because the event names no channel
    // and the list has to be fetched again to learn of C0.
    m_ws->stub.on("GET", "/kavro/conversations", HttpStub::json(compact({{"conversations", conversations}})));
    m_ws->state->realtime().handleFrame(QStringLiteral(R"({"type":"channel_created"})"));
    QTRY_COMPARE(entryIds(s).first(), QString("C0"));
    // C2 has moved from row 2 to row 3. A selection kept as a bare row number would now point at
    // C3.
    QCOMPARE(s->entries().at(s->selected()).id, QString("C2"));
    QCOMPARE(s->list()->highlighted(), s->selected());

    QTest::keyClick(s->field(), Qt::Key_Return);
    QTRY_COMPARE(m_ws->state->selectedId().value_or(QString()), QString("C2"));
}

void TstFindViews::switcherBarrierClickCloses()
{
    QPointer<QuickSwitcher> s = openSwitcher();
    QVERIFY(s);
    QWidget* barrier = byKey(m_host.get(), keys::modalBarrier);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(8, 8));
    QTRY_VERIFY(!s || !s->isVisible());
    // The barrier must go along with the switcher, or it would go on covering the window.
    QTRY_VERIFY(!findByKey(m_host.get(), keys::modalBarrier));
    // C1 is the conversation selected from the start, so closing by a click has opened nothing.
    QCOMPARE(m_ws->state->selectedId().value_or(QString()), QString("C1"));

    // The window under it taking the keyboard closes it too.
    s = openSwitcher();
    QVERIFY(s);
    auto* behind = new QLineEdit(m_host.get());
    behind->show();
    m_host->activateWindow();
    behind->setFocus();
    QTRY_VERIFY(!s || !s->isVisible());
}

void TstFindViews::switcherHandsTheKeyboardBack()
{
    QPointer<QuickSwitcher> s = openSwitcher();
    QVERIFY(s);
    // Without this wait the check at the end could pass although the switcher had never taken the
    // keyboard.
    QTRY_COMPARE(QApplication::activeWindow(), s.data());
    QTest::keyClick(s->field(), Qt::Key_Escape);
    QTRY_VERIFY(!s || !s->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), m_host->window());
}

// The window moving or shrinking under an open switcher or dialog takes it along: it stays over
// the window.
void TstFindViews::dialogsFollowTheirWindow_data()
{
    QTest::addColumn<bool>("switcher");
    QTest::newRow("quick switcher") << true;
    QTest::newRow("channel browser") << false;
}

void TstFindViews::dialogsFollowTheirWindow()
{
    QFETCH(bool, switcher);
    QPointer<QDialog> s = switcher ? static_cast<QDialog*>(openSwitcher()) : openBrowser();
    QVERIFY(s);
    // Both are top-level windows, so their geometries share screen coordinates and can be compared
    // directly.
    QVERIFY(m_host->geometry().contains(s->geometry()));
    const QRect before = m_host->geometry();
    // Moves the window by 300 and 40 and shrinks it from 1000x700 to 640x600, so a dialog that
    // kept its old place would stick out.
    m_host->setGeometry(before.x() + 300, before.y() + 40, 640, 600);
    QTRY_COMPARE(m_host->geometry().size(), QSize(640, 600));
    QTRY_VERIFY2(m_host->geometry().contains(s->geometry()),
                 qPrintable(QStringLiteral("dialog at %1,%2 %3x%4, window at %5,%6 %7x%8")
                                .arg(s->x())
                                .arg(s->y())
                                .arg(s->width())
                                .arg(s->height())
                                .arg(m_host->x())
                                .arg(m_host->y())
                                .arg(m_host->width())
                                .arg(m_host->height())));
    s->reject();
    m_host->setGeometry(before);
}

void TstFindViews::browserFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QString>("count");

    QTest::newRow("all, by name ignoring case") << "" << QStringList{"C8", "C7", "C1", "C9"} << ""
                                                << "4 channels";
    QTest::newRow("name") << "gen" << QStringList{"C7", "C1"} << ""
                          << "2 of 4 channels";
    // Outer spaces and the hash are dropped and case is ignored, so "  #GEN " filters as "gen".
    QTest::newRow("leading hash filters the same") << "  #GEN " << QStringList{"C7", "C1"} << ""
                                                   << "2 of 4 channels";
    QTest::newRow("topic") << "launch" << QStringList{"C9"} << ""
                           << "1 of 4 channels";
    // Text of spaces alone counts as no filter, so the count shows the plain total and not "4 of
    // 4".
    QTest::newRow("blank filters nothing") << "   " << QStringList{"C8", "C7", "C1", "C9"} << ""
                                           << "4 channels";
    QTest::newRow("none") << "nothing" << QStringList{} << "No channels match that search."
                          << "0 of 4 channels";
}

void TstFindViews::browserFilter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QFETCH(QString, empty);
    ChannelBrowser* b = openBrowser();
    QVERIFY(b);
    QTest::keyClicks(b->searchField(), text);
    QStringList shown;
    for (const Conversation& c : b->visible())
        shown.append(c.id());
    QCOMPARE(shown, ids);
    // The count is of every channel, and of the ones shown while the field filters.
    QCOMPARE(byKey<QLabel>(b, keys::browseCount)->text(), fetch<QString>("count"));
    auto* emptyLabel = byKey<QLabel>(b, keys::browseEmpty);
    // The label shows exactly when the row expects a text. Otherwise ids has at least one entry,
    // which makes taking its first one below valid.
    QCOMPARE(emptyLabel->isVisible(), !empty.isEmpty());
    if (!empty.isEmpty())
        QCOMPARE(emptyLabel->text(), empty);
    else
        QVERIFY(!b->list()->elementRect(keys::browseRow(ids.first())).isEmpty());
}

void TstFindViews::browserGoAndJoin()
{
    m_ws->stub.on("POST", "/kavro/conversations/C9/join",
                  HttpStub::json(R"({"conversation":{"id":"C9","name":"zeta"}})"));
    QPointer<ChannelBrowser> b = openBrowser();
    QVERIFY(b);
    auto* list = b->list();
    QVERIFY(!list->elementRect(keys::browseJoined("C1")).isEmpty());
    // A row of a channel the member is not in does nothing itself; its meta line reads its members.
    QVERIFY(!list->elementRect(keys::browseMeta("C9")).isEmpty());
    clickElement(list, keys::browseRow("C9"));
    clickElement(list, keys::browseMeta("C9"));
    QVERIFY(b->isVisible());
    QVERIFY(requestsTo(m_ws->stub, "POST", "/kavro/conversations/C9/join").isEmpty());
    // Its Join button joins, reloads the conversations, selects it and closes the browser.
    const qsizetype reloads = requestsTo(m_ws->stub, "GET", "/kavro/conversations").size();
    clickElement(list, keys::browseJoin("C9"));
    QTRY_VERIFY(!b || !b->isVisible());
    // One request with an empty JSON object as its body: the channel is named by the path alone.
    QCOMPARE(requestsTo(m_ws->stub, "POST", "/kavro/conversations/C9/join"), QStringList{"{}"});
    // Compared without waiting, so the reload must have been requested by the time the browser
    // closes.
    QCOMPARE(requestsTo(m_ws->stub, "GET", "/kavro/conversations").size(), reloads + 1);
    QTRY_COMPARE(m_ws->state->selectedId().value_or(QString()), QString("C9"));

    // A joined channel's row opens it.
    b = openBrowser();
    QVERIFY(b);
    clickElement(b->list(), keys::browseRow("C1"));
    QTRY_VERIFY(!b || !b->isVisible());
    QTRY_COMPARE(m_ws->state->selectedId().value_or(QString()), QString("C1"));
}

void TstFindViews::browserJoinRefused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    QTest::newRow("archived") << 400 << QByteArray(R"({"error":"is_archived"})")
                              << "That channel is archived.";
    QTest::newRow("gone") << 404 << QByteArray(R"({"error":"channel_not_found"})")
                          << "That channel no longer exists.";
    // The body is not JSON, so there is no error code to read and the general text is shown.
    QTest::newRow("other") << 500 << QByteArray("oops") << "Could not join that channel.";
}

void TstFindViews::browserJoinRefused()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    m_ws->stub.on("POST", "/kavro/conversations/C7/join", HttpStub::json(status, body));
    ChannelBrowser* b = openBrowser();
    QVERIFY(b);
    // Adds the list's position in the browser to the row's position in the list, so a shift of the
    // whole list is noticed as well as one inside it.
    const int rowTop =
        b->list()->elementRect(keys::browseRow("C7")).top() + b->list()->mapTo(b, QPoint()).y();
    clickElement(b->list(), keys::browseJoin("C7"));
    auto* line = byKey<QLabel>(b, keys::browseError);
    QTRY_COMPARE(line->text(), error);
    QVERIFY(line->isVisible());
    // The line showing moves no row.
    QCOMPARE(b->list()->elementRect(keys::browseRow("C7")).top() + b->list()->mapTo(b, QPoint()).y(), rowTop);
    QVERIFY(b->isVisible());
    QVERIFY(!b->isJoining("C7"));
    // The button works again, and the next attempt clears the line while it runs.
    clickElement(b->list(), keys::browseJoin("C7"));
    // Waits for the second request before looking at the joining state, which is also false before
    // the new attempt starts.
    QTRY_COMPARE(requestsTo(m_ws->stub, "POST", "/kavro/conversations/C7/join").size(), 2);
    QTRY_VERIFY(!b->isJoining("C7"));
    QCOMPARE(line->text(), error);
}

// The join went through; the conversation reload after it failing is not a failed join.
void TstFindViews::browserJoinStandsWhenTheReloadFails()
{
    m_ws->stub.on("POST", "/kavro/conversations/C9/join",
                  HttpStub::json(R"({"conversation":{"id":"C9","name":"zeta"}})"));
    QPointer<ChannelBrowser> b = openBrowser();
    QVERIFY(b);
    // Set after the workspace has started and the browser has opened, so it is the reload
    // following the join that meets the failure.
    m_ws->stub.on("GET", "/kavro/conversations", HttpStub::json(500, R"({"error":"down"})"));
    clickElement(b->list(), keys::browseJoin("C9"));
    QTRY_VERIFY(!b || !b->isVisible());
    // The failed reload must not make the browser send the join again.
    QCOMPARE(requestsTo(m_ws->stub, "POST", "/kavro/conversations/C9/join").size(), 1);
}

void TstFindViews::browserLoadFails()
{
    m_ws->stub.on("GET", "/kavro/conversations/browse", HttpStub::json(500, R"({"error":"down"})"));
    ChannelBrowser* b = openBrowser();
    QVERIFY(b);
    // A failed load leaves an empty list, so the error line, the empty text and a count of zero
    // are expected together.
    QCOMPARE(byKey<QLabel>(b, keys::browseError)->text(), QString("Could not load the channel list."));
    QCOMPARE(byKey<QLabel>(b, keys::browseEmpty)->text(), QString("There are no public channels yet."));
    QCOMPARE(byKey<QLabel>(b, keys::browseCount)->text(), QString("0 channels"));

    // One channel reads in the singular, also as the total while a filter hides it.
    b->close();
    m_ws->stub.on("GET", "/kavro/conversations/browse",
                  HttpStub::json(R"({"channels":[{"id":"C7","name":"ops"}]})"));
    b = openBrowser();
    QVERIFY(b);
    QTest::keyClicks(b->searchField(), "zzz");
    // The noun follows the total, not the number shown: 0 of 1 is "channel", while 0 of 4 is
    // "channels".
    QCOMPARE(byKey<QLabel>(b, keys::browseCount)->text(), QString("0 of 1 channel"));
    QCOMPARE(byKey<QLabel>(b, keys::browseEmpty)->text(), QString("No channels match that search."));
}

void TstFindViews::createChannel_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("sent");  // the name posted, "" for nothing sent
    QTest::addColumn<QString>("error"); // "" when the dialog closed

    // Also the answer for the rows that must send nothing, so that a wrongly sent request succeeds
    // and shows up in the log.
    const QByteArray created = R"({"conversation":{"id":"CNEW","name":"ops-team"}})";
    QTest::newRow("trimmed and created") << "  ops-team  " << 200 << created << "ops-team"
                                         << "";
    QTest::newRow("caught before sending")
        << "Ops Team" << 200 << created << ""
        << "Names must be lowercase letters, numbers, hyphens or underscores (max 80).";
    QTest::newRow("taken") << "general" << 409 << QByteArray(R"({"error":"name_taken"})") << "general"
                           << "That channel name is already taken.";
    // A code without a text of its own is shown as it came, together with the HTTP status.
    QTest::newRow("other refusal, with code and status")
        << "ops" << 503 << QByteArray(R"({"error":"unavailable"})") << "ops"
        << "Could not create the channel. (unavailable, http 503)";
    // Blank input is no error: the dialog closes and nothing is posted.
    QTest::newRow("empty closes") << "   " << 200 << created << ""
                                  << "";
}

void TstFindViews::createChannel()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, sent);
    QFETCH(QString, error);
    m_ws->stub.on("POST", "/kavro/conversations", HttpStub::json(status, answer));
    QPointer<NewChannelDialog> d = showNewChannelDialog(m_host.get(), m_ws->state.get());
    QVERIFY(QTest::qWaitForWindowActive(d));
    auto* field = byKey<QLineEdit>(d.data(), keys::newChannelField);
    QCOMPARE(field->placeholderText(), QString("e.g. project-falcon"));
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    if (error.isEmpty()) {
        QTRY_VERIFY(!d || !d->isVisible());
    } else {
        // A refusal leaves the dialog open with the reason.
        QTRY_COMPARE(d ? d->errorText() : QStringLiteral("(closed)"), error);
        QVERIFY(d && d->isVisible());
        QCOMPARE(field->text(), typed); // the member's input as typed
    }
    // Read after the dialog has closed or shown its error, when the outcome is settled.
    const QStringList posts = requestsTo(m_ws->stub, "POST", "/kavro/conversations");
    if (sent.isEmpty()) {
        QVERIFY(posts.isEmpty());
        return;
    }
    QCOMPARE(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts.first().toUtf8()).object();
    QCOMPARE(body["name"].toString(), sent);
    // A missing field would read as undefined, which differs from false, so the request has to
    // carry is_private explicitly.
    QCOMPARE(body["is_private"], QJsonValue(false));
    // The new channel becomes the selected one on success; the wait allows for the selection
    // coming after the dialog has closed.
    if (error.isEmpty())
        QTRY_COMPARE(m_ws->state->selectedId().value_or(QString()), QString("CNEW"));
}

OSTREL_GUI_TEST_MAIN(TstFindViews)
#include "tst_find_views.moc"
