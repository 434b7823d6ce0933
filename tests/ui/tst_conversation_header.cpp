// The conversation area: the header row's actions reaching the store and the server, the tab strip
// and the tab bodies (fetched ones loading, empty, failing and retrying, late answers dropped), the
// pins and summary dialogs, and the bookmarks bar with its menu and add dialog.

#include "app_state.h"
#include "common/element_keys.h"
#include "common/elided_label.h"
#include "common/notices.h"
#include "common/plain_text.h"
#include "common/side_scroll_area.h"
#include "content/message_content_view.h"
#include "conversation/async_tab.h"
#include "conversation/bookmarks_bar.h"
#include "conversation/conversation_area.h"
#include "conversation/conversation_header.h"
#include "conversation/header_button.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "theme/metrics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using namespace ostrel;
using namespace ostrel::test;

// Takes the place of the system's URL opener while bookmarksBar runs. QDesktopServices calls a
// handler by slot name, so open has to stay a slot taking a const QUrl&; the name is passed there
// as a string and would not be caught by the compiler if it changed.
class HeaderUrlRecorder : public QObject
{
    Q_OBJECT
public:
    // In the order opened, so one comparison shows both what was opened and that nothing else was.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Holds one load back until the test opens it (a plain signal: a coroutine waiting on a private one,
// such as QTimer::timeout, trips the undefined-behaviour checker inside Qt's signal call).
class LoadGate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens the gate from the event loop, as a network answer would arrive.
    void openSoon()
    {
        // The zero timer fires once control is back in the event loop, so a caller can call this
        // first and start waiting afterwards without missing the signal. With this as context, the
        // call is dropped if the gate is destroyed first.
        QTimer::singleShot(0, this, [this] { emit opened(); });
    }
signals:
    // Each load waits on its own gate, so emitting this resumes that load alone and the test
    // decides the order in which loads finish.
    void opened();
};

namespace {

// The default conversations, with a member count and a topic put on the first one; headerRow reads
// both back as "7" and "news".
QJsonArray headerConversations()
{
    QJsonArray list = defaultConversations();
    QJsonObject general = list.at(0).toObject();
    general.insert("member_count", 7);
    general.insert("topic", "news");
    // at() and toObject() gave copies, so the two inserts reach the list only through this
    // replace.
    list.replace(0, general);
    return list;
}

// Two bookmarks: a web link with a shortcode emoji, and a link in a scheme that must never open.
const QByteArray kBookmarks =
    "{\"bookmarks\":["
    "{\"id\":\"B1\",\"title\":\"Roadmap\",\"link\":\"https://r.example/map\",\"emoji\":\"books\"},"
    "{\"id\":\"B2\",\"title\":\"Odd\",\"link\":\"javascript:alert(1)\",\"emoji\":\"\"}]}";

// Flattens rows to strings so that a whole list is compared at once: a title with a detail gives
// "a.txt | text/plain · 1023 B", a row without a detail gives its title alone.
QStringList texts(const QList<DenseRow>& rows)
{
    QStringList out;
    for (const DenseRow& r : rows)
        out << (r.detail.isEmpty() ? r.title : r.title + " | " + r.detail);
    return out;
}

} // namespace

// Every test gets its own workspace, stub server and conversation area from init, and drives them
// as a user would: answers are set on the stub, a widget found by its key is clicked, then the
// widgets, the store and the recorded requests are checked.
class TstConversationHeader : public QObject
{
    Q_OBJECT

    std::unique_ptr<StubWorkspace> m_ws;
    // Declared after m_ws because it is built on that workspace's state: members are destroyed in
    // reverse order, so the area goes first even without cleanup.
    std::unique_ptr<ConversationArea> m_area;

    // This and stub() go through m_ws, so they can be used only between init and cleanup.
    AppState* state() { return m_ws->state.get(); }
    HttpStub& stub() { return m_ws->stub; }

    // Runs the store's selection to its end, then waits until the header shows. A failed check
    // returns from this helper only; the test is marked failed but its next statement still runs.
    void selectConv(const QString& id)
    {
        QVERIFY(finish(state()->select(id)));
        QTRY_COMPARE(m_area->header()->isVisible(), true);
    }
    // Goes through the real tab button rather than setting the store's tab, so the button, the
    // store and the tab body are tested together.
    void clickTab(const QString& name)
    {
        QTest::mouseClick(byKey<QAbstractButton>(m_area, keys::convTab(name)), Qt::LeftButton);
    }

private slots:
    void init();
    void cleanup();
    void headerRow();
    void headerDialogs();
    void summary_data();
    void summary();
    void fetchedTabs();
    void lateAnswerDropped();
    void denseRowsByKeyboard();
    void headerAnswersStayWithTheirConversation();
    void headerEdges();
    void narrowStripsScroll();
    void rememberedTabs();
    void bookmarksBar();
    void refusedAdd_data();
    void refusedAdd();
};

// QTest calls this before each test function and each data row, so routes, request counts and the
// remembered tabs start afresh for every one. C1 is the conversation on screen when it is done.
void TstConversationHeader::init()
{
    m_ws = std::make_unique<StubWorkspace>(headerConversations());
    // Set before start(), so the answer is in place whenever the bookmarks are first asked for.
    stub().on("GET", "/kavro/conversations/C1/bookmarks", HttpStub::json(kBookmarks));
    QVERIFY(m_ws->start());
    m_area = std::make_unique<ConversationArea>(state());
    // Wide enough for the summarize button's label and for all tabs without scrolling; headerRow
    // and narrowStripsScroll depend on that.
    m_area->resize(1100, 700);
    m_area->show();
    // Clicks, focus and isVisible() checks in the tests need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
}

// The area holds a pointer to the workspace's state, so it has to go before the workspace does.
void TstConversationHeader::cleanup()
{
    m_area.reset();
    m_ws.reset();
}

void TstConversationHeader::headerRow()
{
    // A channel: "# name" as a button to its details, the member count, an unstarred star, and the
    // summarize label at this width.
    QCOMPARE(byKey<QLabel>(m_area, keys::channelTitle)->text(), QString("# general"));
    // Shown whole, not squeezed to nothing beside the chevron.
    QTRY_COMPARE(byKey<ElidedLabel>(m_area, keys::channelTitle)->shownText(), QString("# general"));
    QVERIFY(byKey(m_area, keys::channelDetailsChevron)->isVisible());
    QCOMPARE(byKey<QLabel>(m_area, keys::channelMemberCount)->text(), QString("7"));
    QVERIFY(byKey(m_area, keys::channelMembersButton)->isVisible());
    auto* star = byKey<HeaderButton>(m_area, keys::starConversationButton);
    QCOMPARE(star->toolTip(), QString("Star this conversation"));
    QCOMPARE(byKey<QLabel>(m_area, keys::summarizeButtonLabel)->text(), QString("Summarize"));
    // Messages, files, pins, bookmarks and about. The canvas tab is absent because this
    // conversation has no canvas here; rememberedTabs shows the list of six.
    QCOMPARE(m_area->header()->tabs().size(), 5);

    // The route is set before the click, since the click sends the request. After it the same
    // button is checked again: its tooltip now offers the opposite action.
    stub().on("PUT", "/kavro/conversations/C1/star", HttpStub::json("{}"));
    QTest::mouseClick(star, Qt::LeftButton);
    QTRY_COMPARE(countRequests(stub(), "PUT", "/kavro/conversations/C1/star"), 1);
    QVERIFY(state()->isStarred("C1"));
    QCOMPARE(star->toolTip(), QString("Unstar"));

    // The channel name opens the About tab; an empty description reads "Not set".
    QTest::mouseClick(byKey(m_area, keys::channelNameButton), Qt::LeftButton);
    // The store's selected tab is checked as well as the visible body, since the name button has
    // to change both.
    QCOMPARE(state()->selectedTab(), ConvTab::about);
    QVERIFY(byKey(m_area, keys::channelDetails)->isVisible());
    QCOMPARE(byKey<QLabel>(m_area, keys::channelDetailsName)->text(), QString("general"));
    QCOMPARE(byKey<QLabel>(m_area, "channel-details-topic")->text(), QString("news"));
    QCOMPARE(byKey<QLabel>(m_area, "channel-details-purpose")->text(), QString("Not set"));

    // A direct message: the other member's name as plain text, no members, four tabs, no bookmarks bar.
    selectConv("D1");
    QCOMPARE(byKey<QLabel>(m_area, keys::channelTitle)->text(), QString("ann"));
    QVERIFY(!findByKey(m_area, keys::channelNameButton));
    QVERIFY(!byKey(m_area, keys::channelMembersButton)->isVisible());
    QCOMPARE(m_area->header()->tabs().size(), 4);
    QTRY_VERIFY(!findByKey(m_area, keys::bookmarksBar));

    // Starting a huddle: the server's huddle replaces the button with the bar; a refusal says so and
    // leaves the button usable.
    auto* start = byKey<HeaderButton>(m_area, keys::startHuddleButton);
    // Setting the same route again further down replaces this answer, so the same click first
    // fails and then succeeds.
    stub().on("POST", "/kavro/conversations/D1/huddle/start", HttpStub::json(500, R"({"error":"boom"})"));
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_COMPARE(Notices::shownIn(m_area.get()), QString("Couldn't start a huddle."));
    // A button left busy after the refusal could not be used for the second attempt below.
    QVERIFY(!start->isBusy());
    QVERIFY(start->isVisible());
    stub().on("POST", "/kavro/conversations/D1/huddle/start",
              HttpStub::json(R"({"huddle":{"id":"H1","participants":[{"user":"u1"}]}})"));
    QTest::mouseClick(start, Qt::LeftButton);
    // The pointer from before the first click is still read here and after, so on success the
    // button has to be hidden, not deleted.
    QTRY_VERIFY(!start->isVisible());
    QVERIFY(!start->isBusy());
    QTRY_VERIFY(byKey(m_area, keys::huddleLeave)->isVisible());
}

// Opens the members and pins dialogs from the header and checks what they show, for a filled list
// and for a refused one.
void TstConversationHeader::headerDialogs()
{
    // Members: the member list dialog.
    stub().on("GET", "/kavro/conversations/C1/members",
              HttpStub::json(R"({"members":[{"user":"u1"},{"user":"u2"}],"member_count":2})"));
    QTest::mouseClick(byKey(m_area, keys::channelMembersButton), Qt::LeftButton);
    // The assignment sits inside QTRY_VERIFY, so the lookup is repeated until the answer has come
    // and the dialog exists, and the pointer is kept for the checks after it.
    QDialog* members = nullptr;
    QTRY_VERIFY((members = findByKey<QDialog>(m_area, keys::channelMembersDialog)));
    QVERIFY(findByKey(members, keys::channelMember("u2")));
    members->close();

    // Pins: the pinned messages by author, drawn by the content renderer; markup stays text.
    stub().on("GET", "/kavro/conversations/C1/pins",
              HttpStub::json(R"({"pins":[{"ts":"1.1","user":"u2","text":"<b>ship</b> it"},
                                         {"ts":"1.2","user":"zz","text":"who?"}]})"));
    QTest::mouseClick(byKey(m_area, keys::pinsButton), Qt::LeftButton);
    QDialog* pins = nullptr;
    QTRY_VERIFY((pins = findByKey<QDialog>(m_area, keys::pinsDialog)));
    QCOMPARE(byKey<QLabel>(pins, keys::dialogTitle)->text(), QString("Pinned in #general"));
    // A pinned message's key is "pinned-" followed by its ts, so 1.1 and 1.2 can be told apart
    // although both are in one list.
    QWidget* first = byKey(pins, "pinned-1.1");
    QVERIFY(first->findChild<MessageContentView*>());
    QStringList names;
    for (QLabel* l : pins->findChildren<QLabel*>())
        names << l->text();
    // Author names are resolved from user ids: u2 is ann in the workspace, while zz is nobody
    // there and becomes "unknown" instead of showing the raw id or leaving the message out.
    QVERIFY(names.contains("ann"));
    QVERIFY(names.contains("unknown"));
    // Every label that has text must be set to plain text, or a name or message with tags in it
    // could be drawn as markup. Empty labels are passed over, having nothing to misread.
    for (QLabel* l : pins->findChildren<QLabel*>()) {
        if (!l->text().isEmpty())
            QCOMPARE(l->textFormat(), Qt::PlainText);
    }
    pins->close();

    // A refusal takes the list's place; a group DM's title names no channel.
    stub().on("GET", "/kavro/conversations/G1/pins", HttpStub::json(500, R"({"error":"boom"})"));
    selectConv("G1");
    QTest::mouseClick(byKey(m_area, keys::pinsButton), Qt::LeftButton);
    // The lookup overwrites pins on every try, so the address left from the first dialog cannot
    // satisfy the check.
    QTRY_VERIFY((pins = findByKey<QDialog>(m_area, keys::pinsDialog)));
    QCOMPARE(byKey<QLabel>(pins, keys::dialogTitle)->text(), QString("Pinned in this conversation"));
    // The server's error code and the HTTP status both go into the sentence: "boom" and 500 give
    // "(boom, http 500)".
    QCOMPARE(byKey<QLabel>(pins, keys::dialogBody)->text(), QString("Could not load pins (boom, http 500)."));
}

// Leaves a conversation while its summary and pins are still loading, then lets both answers
// arrive and checks that neither opens a dialog over the next conversation.
void TstConversationHeader::headerAnswersStayWithTheirConversation()
{
    // One gate holds both answers, so both loads are sure to be in flight at the switch. It is
    // shared because the test and the two routes each keep hold of it.
    auto gate = std::make_shared<StubGate>();
    stub().on("POST", "/kavro/ai/summarize",
              StubResponse::heldBy(gate, HttpStub::json(R"({"summary":"about general"})")));
    stub().on(
        "GET", "/kavro/conversations/C1/pins",
        StubResponse::heldBy(gate, HttpStub::json(R"({"pins":[{"ts":"1.1","user":"u2","text":"x"}]})")));
    auto* summarize = byKey<HeaderButton>(m_area, keys::summarizeButton);
    auto* pins = byKey<HeaderButton>(m_area, keys::pinsButton);
    QTest::mouseClick(summarize, Qt::LeftButton);
    QTest::mouseClick(pins, Qt::LeftButton);
    // Waits until the server has seen the request, so the second click surely falls within the
    // load.
    QTRY_COMPARE(countRequests(stub(), "GET", "/kavro/conversations/C1/pins"), 1);
    // A second click while the pins load asks nothing more.
    QTest::mouseClick(pins, Qt::LeftButton);
    QVERIFY(summarize->isBusy() && pins->isBusy());

    selectConv("C2");
    // Checked while the gate is still shut: the busy state has to end with the switch itself, not
    // with the answer, because the new conversation has nothing loading.
    QVERIFY(!summarize->isBusy());
    QVERIFY(!pins->isBusy());
    gate->open();
    // That no dialog is open proves nothing until the late answers have been dealt with. Replies
    // are children of the API object, so once none is left for the two paths, both have come and
    // been finished with.
    const auto waiting = [this] {
        for (const QNetworkReply* reply : state()->api()->findChildren<QNetworkReply*>())
            if (reply->url().path().endsWith(u"/summarize") || reply->url().path().endsWith(u"/pins"))
                return true;
        return false;
    };
    QTRY_VERIFY(!waiting());
    // Still one: neither the second click nor the switch asked again.
    QCOMPARE(countRequests(stub(), "GET", "/kavro/conversations/C1/pins"), 1);
    // Looked up from the window, where summary() finds this dialog; the same search from elsewhere
    // could miss it and pass for the wrong reason.
    QVERIFY(!findByKey(m_area->window(), keys::summaryDialog));
    QVERIFY(!findByKey(m_area, keys::pinsDialog));
    QVERIFY(!summarize->isBusy());
}

// Small cases of the header: a repeated click on a tab, a lost connection, and line breaks in a
// pinned message.
void TstConversationHeader::headerEdges()
{
    // A click on the selected tab keeps it selected.
    stub().on("GET", "/kavro/conversations/C1/pins", HttpStub::json(R"({"pins":[]})"));
    clickTab("pins");
    auto* pinsTab = byKey<QAbstractButton>(m_area, keys::convTab("pins"));
    QTRY_VERIFY(pinsTab->isChecked());
    clickTab("pins");
    // A plain checkable button would be switched off by a second click, leaving no tab selected.
    QVERIFY(pinsTab->isChecked());
    clickTab("messages");
    QTRY_VERIFY(byKey<QAbstractButton>(m_area, keys::convTab("messages"))->isChecked());
    QVERIFY(!pinsTab->isChecked());

    // A tab that cannot reach the server says so in words, not in the transport's name.
    stub().on("GET", "/kavro/conversations/C1/files", StubResponse::drop());
    clickTab("files");
    auto* files = byKey<AsyncTab>(m_area, keys::filesTab("C1"));
    // A dropped connection has no HTTP status or error code to quote, so the message differs in
    // form from the "boom (http 500)" one in fetchedTabs.
    QTRY_COMPARE(files->phase(), AsyncTab::Phase::failed);
    QCOMPARE(files->message(), QString("Could not load this tab: the server could not be reached"));

    // A pinned message keeps its line breaks: two lines stand taller than the same words on one.
    stub().on("GET", "/kavro/conversations/C1/pins",
              HttpStub::json(R"({"pins":[{"ts":"1.1","user":"u2","text":"line one\nline two"},
                                         {"ts":"1.2","user":"u2","text":"line one line two"}]})"));
    QTest::mouseClick(byKey(m_area, keys::pinsButton), Qt::LeftButton);
    QDialog* pins = nullptr;
    QTRY_VERIFY((pins = findByKey<QDialog>(m_area, keys::pinsDialog)));
    // Both messages are measured at the same width of 400, so the line break is what sets them
    // apart. The lambda copies the pointer, so it has to come after the dialog is found.
    const auto height = [pins](const char* key) {
        return byKey(pins, QString::fromLatin1(key))->findChild<MessageContentView*>()->heightForWidth(400);
    };
    QVERIFY2(height("pinned-1.1") > height("pinned-1.2"),
             qPrintable(QStringLiteral("%1 vs %2").arg(height("pinned-1.1")).arg(height("pinned-1.2"))));
    pins->close();
}

void TstConversationHeader::narrowStripsScroll()
{
    // Too narrow for the tabs and the two bookmarks: both rows keep every label whole and scroll.
    QJsonArray many;
    // Six bookmarks, M1 to M6, take the place of the two from init, so that their row is wider
    // than the narrow area.
    for (int i = 1; i <= 6; ++i)
        many.append(QJsonObject{{"id", QStringLiteral("M%1").arg(i)},
                                {"title", QStringLiteral("Bookmark %1").arg(i)},
                                {"link", "https://m.example"},
                                {"emoji", "books"}});
    stub().on("GET", "/kavro/conversations/C1/bookmarks", HttpStub::json(compact({{"bookmarks", many}})));
    // The first two bookmarks are already in the store by now, so the new answer shows only once
    // the store loads again.
    QVERIFY(finish(state()->loadBookmarks(QStringLiteral("C1"))));
    m_area->resize(330, 700);
    auto* tabs = byKey<SideScrollArea>(m_area, keys::conversationTabs);
    auto* bookmarks = byKey(m_area, keys::bookmarksBar)->findChild<SideScrollArea*>();
    QVERIFY(bookmarks);
    // Both strips have to meet the same rules, so they run through the same checks.
    for (SideScrollArea* strip : {tabs, bookmarks}) {
        QTRY_VERIFY(strip->overflows());
        QScrollBar* bar = strip->horizontalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // A scroll area keeps its bars inside a container widget, and pos() is relative to that
        // parent, so the mapping has to start from the parent rather than from the strip.
        const int barTop = bar->parentWidget()->mapTo(strip, bar->pos()).y();
        // The bar sits under the row: every button of the row stands whole above it.
        for (const QAbstractButton* button : strip->widget()->findChildren<QAbstractButton*>()) {
            // Exactly the hinted width: a button squeezed to fit would be narrower, and its label
            // cut.
            QCOMPARE(button->width(), button->sizeHint().width());
            // The point (0, height) is the button's bottom edge; in the strip's coordinates it may
            // touch the bar's top but not go below it.
            QVERIFY2(button->mapTo(strip, QPoint(0, button->height())).y() <= barTop,
                     qPrintable(button->objectName()));
        }
        // The ordinary wheel scrolls the row sideways.
        const QPoint at = strip->viewport()->rect().center();
        // One notch down on an ordinary mouse wheel: an angle delta of -120 on the vertical axis
        // and no pixel delta. The strip has to turn it into a sideways move.
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so the bar can be read straight away.
        QApplication::sendEvent(strip->viewport(), &wheel);
        QVERIFY(bar->value() > 0);
    }
    // Wide again: no bar, the row at its own height.
    m_area->resize(1100, 700);
    QTRY_VERIFY(!tabs->overflows());
    QCOMPARE(tabs->height(), metrics::header::tabBarHeight);
}

// Each row is one server answer with the dialog it leads to. Status 0 stands for a dropped
// connection, and an empty text means that the summary itself is shown instead of a message.
void TstConversationHeader::summary_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("summary") << 200 << QByteArray(R"({"summary":"All **good**"})") << "Summary"
                             << "";
    // An answer with its words under "text" instead of "summary" counts as a summary too.
    QTest::newRow("text key") << 200 << QByteArray(R"({"text":"From text"})") << "Summary"
                              << "";
    // Blanks and line breaks alone count as no summary, so the dialog explains instead of opening
    // with an empty body.
    QTest::newRow("blank") << 200 << QByteArray(R"({"summary":"  \n "})") << "Summary"
                           << "Nothing to summarize yet.";
    QTest::newRow("not configured")
        << 503 << QByteArray(R"({"error":"ai_not_configured"})") << "AI not configured"
        << "This server has no AI model key set, so summaries are unavailable.\n\n"
           "Set QWEN_API_KEY (or ANTHROPIC_API_KEY) on the server and the feature "
           "lights up with no client change.";
    // Having nothing to summarize is no failure: the title stays "Summary" although the status is
    // 400.
    QTest::newRow("no messages") << 400 << QByteArray(R"({"error":"ai_no_messages"})") << "Summary"
                                 << "There are no messages to summarize yet.";
    // The body is not JSON and gives no error code, so "error" stands in its place beside the
    // status.
    QTest::newRow("other refusal") << 500 << QByteArray("oops") << "Summarize failed"
                                   << "The server could not summarize this conversation (error, http 500).";
    QTest::newRow("unreachable") << 0 << QByteArray() << "Summarize failed"
                                 << "Could not reach the server to summarize.";
}

void TstConversationHeader::summary()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, title);
    QFETCH(QString, text);
    if (status)
        stub().on("POST", "/kavro/ai/summarize", HttpStub::json(status, body));
    else
        stub().on("POST", "/kavro/ai/summarize", StubResponse::drop());
    auto* button = byKey<HeaderButton>(m_area, keys::summarizeButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QDialog* dialog = nullptr;
    // Every row ends in a dialog, failures included, so its appearance is the sign that the answer
    // has been handled.
    QTRY_VERIFY((dialog = findByKey<QDialog>(m_area->window(), keys::summaryDialog)));
    // Reads the latest request the stub recorded, so it holds only while the click sends nothing
    // after the summarize call.
    QCOMPARE(stub().lastRequest().body, QByteArray(R"({"channel":"C1"})"));
    QVERIFY(!button->isBusy());
    QVERIFY(button->isEnabled());
    QCOMPARE(byKey<QLabel>(dialog, keys::dialogTitle)->text(), title);
    // Both lookups use the same key: the one for a QLabel must find nothing while the one for any
    // widget must find something.
    if (text.isEmpty()) // the summary itself: drawn by the content renderer, not a label
        QVERIFY(!findByKey<QLabel>(dialog, keys::dialogBody) && findByKey(dialog, keys::dialogBody));
    else
        QCOMPARE(byKey<QLabel>(dialog, keys::dialogBody)->text(), text);
    dialog->close();
}

// Takes the files and pins tabs through the phases of a fetched tab: loading, empty, failed and
// loaded.
void TstConversationHeader::fetchedTabs()
{
    // Files: each file's name, then its type and size.
    stub().on(
        "GET", "/kavro/conversations/C1/files",
        HttpStub::json(R"({"files":[{"id":"F1","name":"plan.pdf","mimetype":"application/pdf","size":1536},
                                          {"id":"F2","name":"a.txt","mimetype":"text/plain","size":1023}]})"));
    clickTab("files");
    auto* files = byKey<AsyncTab>(m_area, keys::filesTab("C1"));
    QTRY_COMPARE(files->phase(), AsyncTab::Phase::loaded);
    // Sizes change unit at 1024: 1536 / 1024 gives "1.5 KB", while 1023 is one short and stays in
    // bytes.
    QCOMPARE(texts(files->list()->rows()),
             (QStringList{"plan.pdf | application/pdf · 1.5 KB", "a.txt | text/plain · 1023 B"}));

    // Pins: empty, then failing with a retry that loads.
    stub().on("GET", "/kavro/conversations/C1/pins", HttpStub::json(R"({"pins":[]})"));
    clickTab("pins");
    auto* pins = byKey<AsyncTab>(m_area, keys::pinsTab("C1"));
    // Read right after the click with no waiting in between. The answer can arrive only through
    // the event loop, so a wait placed before this could miss the loading phase.
    QCOMPARE(pins->phase(), AsyncTab::Phase::loading);
    QVERIFY(byKey(pins, keys::tabLoading)->isVisible());
    QTRY_COMPARE(pins->phase(), AsyncTab::Phase::empty);
    QCOMPARE(pins->message(), QString("Nothing is pinned here yet."));

    stub().on("GET", "/kavro/conversations/C1/pins", HttpStub::json(500, R"({"error":"boom"})"));
    clickTab("messages");
    clickTab("pins"); // opening the tab again loads again
    // Looked up again after the switch, so the test does not depend on the earlier widget having
    // survived it.
    pins = byKey<AsyncTab>(m_area, keys::pinsTab("C1"));
    QTRY_COMPARE(pins->phase(), AsyncTab::Phase::failed);
    QCOMPARE(pins->message(), QString("Could not load this tab: boom (http 500)"));
    // One request for the empty answer and one for the failure: a failed load is not repeated
    // until the user asks.
    QCOMPARE(countRequests(stub(), "GET", "/kavro/conversations/C1/pins"), 2);
    stub().on("GET", "/kavro/conversations/C1/pins",
              HttpStub::json(R"({"pins":[{"ts":"1.1","user":"u2","text":"line one\nline two"}]})"));
    // The retry loads within the same tab, so the pointer stays in use and its phase moves from
    // failed to loaded.
    QTest::mouseClick(byKey<QPushButton>(pins, keys::tabRetry), Qt::LeftButton);
    QTRY_COMPARE(pins->phase(), AsyncTab::Phase::loaded);
    // A row in this list is a single line, so the break becomes a space; the pins dialog keeps it,
    // as headerEdges checks.
    QCOMPARE(texts(pins->list()->rows()), QStringList{"line one line two"});
}

// Checks the dropping of late answers twice: on a bare AsyncTab whose loads finish in an order set
// by gates, and on the files tab when the conversation changes.
void TstConversationHeader::lateAnswerDropped()
{
    // Two loads in flight: the first answers last and is dropped.
    QObject gates;
    // In order of the calls, so pending.at(0) belongs to "load 1" and pending.at(1) to "load 2".
    // The gates belong to an object declared before the tab and so outlive it.
    QList<QPointer<LoadGate>> pending;
    int calls = 0;
    // Not a coroutine itself: counting and creating the gate happen at the call, so calls is right
    // before any load has finished.
    const auto load = [&]() -> QCoro::Task<QList<DenseRow>> {
        const int n = ++calls;
        auto* gate = new LoadGate(&gates);
        pending.append(gate);
        // The gate and number are passed as parameters because a coroutine copies those into its
        // frame. Captures would stay in the lambda object, a temporary that is gone by the time
        // the gate opens.
        return [](LoadGate* g, int number) -> QCoro::Task<QList<DenseRow>> {
            co_await qCoro(g, &LoadGate::opened);
            co_return QList<DenseRow>{{0, QStringLiteral("load %1").arg(number), {}}};
        }(gate, n);
    };
    AsyncTab tab("t", "none", load);
    tab.reload();
    // Two, though reload() was called once: creating the tab starts the first load by itself.
    QCOMPARE(calls, 2);
    QSignalSpy settled(&tab, &AsyncTab::settled);
    // The newer load answers first and fills the list; the older one is still waiting at its gate.
    pending.at(1)->openSoon();
    QVERIFY(settled.wait(5000));
    QCOMPARE(texts(tab.list()->rows()), QStringList{"load 2"});
    // What should follow is no change at all, so the test waits for the gate's own signal, then
    // runs the pending events before it looks at the list again.
    QSignalSpy firstOpened(pending.at(0).data(), &LoadGate::opened);
    pending.at(0)->openSoon();
    QVERIFY(firstOpened.wait(5000));
    QCoreApplication::processEvents();
    QCOMPARE(texts(tab.list()->rows()), QStringList{"load 2"});

    // The files tab of a conversation left before its answer: the next conversation shows its own.
    stub().on("GET", "/kavro/conversations/C1/files", StubResponse::never());
    // C1's request is never answered, so its load is still open when D1 is selected.
    stub().on("GET", "/kavro/conversations/D1/files",
              HttpStub::json(R"({"files":[{"id":"F9","name":"d.png","mimetype":"image/png","size":10}]})"));
    clickTab("files");
    QVERIFY(findByKey(m_area, keys::filesTab("C1")));
    selectConv("D1");
    clickTab("files");
    // The key carries the conversation id, so this cannot find a tab left over from C1.
    auto* files = byKey<AsyncTab>(m_area, keys::filesTab("D1"));
    QTRY_COMPARE(files->phase(), AsyncTab::Phase::loaded);
    QCOMPARE(texts(files->list()->rows()), QStringList{"d.png | image/png · 10 B"});
}

// A list with clickable rows is a Tab stop: Up and Down move between the clickable rows only,
// Return, Enter and Space activate the one focused; a list of plain rows takes no focus.
void TstConversationHeader::denseRowsByKeyboard()
{
    QWidget host;
    // Gives Tab a widget to start from, so the list receives focus by keyboard and not by a direct
    // call.
    auto* before = new QLineEdit(&host);
    auto* list = new DenseList(&host);
    list->setGeometry(0, 30, 400, 300);
    QStringList activated;
    // A row counts as clickable when it has an activate function; the plain row simply goes
    // without one.
    const auto row = [&activated](const QString& name, bool clickable) {
        DenseRow r(0, name, QStringLiteral("detail"), QStringLiteral("row-") + name);
        // name is copied because the function is called long after the reference parameter has
        // ended; activated is captured by reference so that all rows write to the one list.
        if (clickable)
            r.activate = [&activated, name](QWidget*) { activated.append(name); };
        return r;
    };
    // The indices are a 0, plain 1, b 2 and c 3; focusedRow() counts the plain row too, although
    // it is never focused here.
    list->setRows({row("a", true), row("plain", false), row("b", true), row("c", true)});
    host.resize(400, 340);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(list->hasFocus());
    // Entering the list by Tab puts the focus on a row at once, so Return works without an arrow
    // key first.
    QCOMPARE(list->focusedRow(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Down); // past the plain row
    QCOMPARE(list->focusedRow(), 2);
    QTest::keyClick(list, Qt::Key_Space);
    // Jumps from row 2 to row 3, where Down has nowhere to go and does not wrap round to the first
    // row.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Down); // stays on the last
    // Key_Enter is the keypad's key, distinct from Key_Return, so it needs its own check.
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    // From row 3 to 2, then over the plain row 1 to 0.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->focusedRow(), 0);
    QCOMPARE(activated, (QStringList{"a", "b", "c"}));

    // Whether the list takes focus is decided again with each new set of rows, so one that was a
    // Tab stop ceases to be one.
    list->setRows({row("pin", false)});
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
}

// Each conversation remembers the tab chosen in it, even while that tab cannot be shown. Every
// selectConv here also asks for the canvas again, which is how a changed answer takes effect.
void TstConversationHeader::rememberedTabs()
{
    const QByteArray canvas = R"({"canvas":{"id":"CV1","title":"","body":"Body text"}})";
    stub().on("GET", "/kavro/conversations/C1/canvas", HttpStub::json(canvas));
    // C1 is already selected; choosing it again fetches the canvas, which had no route during
    // init.
    selectConv("C1");
    QCOMPARE(m_area->header()->tabs(), (QList<ConvTab>{ConvTab::messages, ConvTab::canvas, ConvTab::files,
                                                       ConvTab::pins, ConvTab::bookmarks, ConvTab::about}));
    clickTab("canvas");
    QVERIFY(byKey(m_area, keys::canvasTab("C1"))->isVisible());
    QCOMPARE(byKey<QLabel>(m_area, "canvas-title")->text(), QString("Untitled canvas"));
    QVERIFY(byKey<QAbstractButton>(m_area, keys::convTab("canvas"))->isChecked());

    // Another conversation keeps its own tab.
    selectConv("D1");
    // No tab has been chosen in D1 yet, so it starts on Messages and does not take over Canvas
    // from C1.
    QCOMPARE(m_area->shownTab(), ConvTab::messages);
    clickTab("bookmarks");
    QCOMPARE(byKey<QLabel>(m_area, keys::tabEmpty)->text(),
             QString("No bookmarks in this conversation yet."));

    // The canvas went away: Messages; it came back before another choice: Canvas again.
    stub().on("GET", "/kavro/conversations/C1/canvas", HttpStub::json(R"({"canvas":null})"));
    selectConv("C1");
    // The fallback changes what is shown and not what is remembered: no tab is clicked in C1
    // meanwhile, so Canvas returns as soon as the canvas does. Storing Messages here would lose
    // the choice.
    QCOMPARE(m_area->shownTab(), ConvTab::messages);
    QVERIFY(!findByKey(m_area, keys::convTab("canvas")));
    stub().on("GET", "/kavro/conversations/C1/canvas", HttpStub::json(canvas));
    selectConv("C1");
    QCOMPARE(m_area->shownTab(), ConvTab::canvas);
    selectConv("D1");
    QCOMPARE(m_area->shownTab(), ConvTab::bookmarks);

    // The bookmarks tab lists the store's bookmarks.
    selectConv("C1");
    clickTab("bookmarks");
    QVERIFY(findByKey(m_area, "bookmark-row-B1"));
    // The bookmark that cannot be opened is still listed.
    QVERIFY(findByKey(m_area, "bookmark-row-B2"));
}

// Follows one bar through opening, copying, removing and adding. The steps build on each other: B2
// is removed before B3 is added, and the answer to the add lists B1 and B3.
void TstConversationHeader::bookmarksBar()
{
    auto* bar = byKey<BookmarksBar>(m_area, keys::bookmarksBar);
    auto* roadmap = byKey<QAbstractButton>(bar, keys::bookmark("B1"));
    QCOMPARE(roadmap->text(), QString("Roadmap"));
    // The expected value goes through the same helper, so the check does not depend on how it
    // writes a plain tooltip.
    QCOMPARE(roadmap->toolTip(), plainToolTip("https://r.example/map"));
    QVERIFY(byKey<QAbstractButton>(bar, keys::bookmark("B2"))->x() > roadmap->x());

    // Open: a web address opens through the opener; any other scheme cannot be opened.
    HeaderUrlRecorder recorder;
    // Both schemes go to the recorder, so an attempt to open the odd link would be recorded too
    // and not handed to the system.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QDesktopServices::setUrlHandler("javascript", &recorder, "open");
    QMenu* menu = bar->openMenu("B1");
    QVERIFY(menu);
    menu->findChild<QAction*>("bookmark-open-B1")->trigger();
    menu->close();
    menu = bar->openMenu("B2");
    QAction* openOdd = menu->findChild<QAction*>("bookmark-open-B2");
    QVERIFY(!openOdd->isEnabled());
    // Triggering a disabled action does nothing; the list of recorded addresses confirms it by
    // holding the web link alone.
    openOdd->trigger();
    // The handlers are registered for the whole process while recorder is local to this function,
    // so they are taken off once the last open has been tried.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("javascript");
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl("https://r.example/map")});

    // Copy link.
    menu->findChild<QAction*>(keys::bookmarkCopy)->trigger();
    menu->close();
    QCOMPARE(QApplication::clipboard()->text(), QString("javascript:alert(1)"));
    QCOMPARE(Notices::shownIn(bar), QString("Bookmark link copied"));

    // Remove: the server's list replaces the bar.
    stub().on(
        "DELETE", "/kavro/conversations/C1/bookmarks/B2",
        HttpStub::json(R"({"bookmarks":[{"id":"B1","title":"Roadmap","link":"https://r.example/map"}]})"));
    menu = bar->openMenu("B2");
    QVERIFY(menu);
    menu->findChild<QAction*>(keys::bookmarkRemove("B2"))->trigger();
    QTRY_VERIFY(!findByKey(bar, keys::bookmark("B2")));

    // Add: nothing goes out with either field blank; then the dialog sends both and closes.
    stub().on("POST", "/kavro/conversations/C1/bookmarks",
              HttpStub::json(R"({"bookmarks":[{"id":"B1","title":"Roadmap","link":"https://r.example/map"},
                                              {"id":"B3","title":"Docs","link":"https://d.example"}]})"));
    QTest::mouseClick(byKey(bar, keys::bookmarkAdd), Qt::LeftButton);
    auto* dialog = byKey<AddBookmarkDialog>(bar, keys::addBookmarkDialog);
    QTRY_VERIFY(dialog->titleField()->hasFocus());
    // A title without a link, sent by the button; then, with the title cleared, a link without a
    // title, sent by Return. Together they cover either field blank and both ways of sending.
    QTest::keyClicks(dialog->titleField(), "Docs");
    QTest::mouseClick(byKey(dialog, keys::bookmarkAddConfirm), Qt::LeftButton);
    dialog->titleField()->clear();
    QTest::keyClicks(dialog->linkField(), "https://d.example");
    QTest::keyClick(dialog->linkField(), Qt::Key_Return);
    QCOMPARE(countRequests(stub(), "POST", "/kavro/conversations/C1/bookmarks"), 0);
    // The blanks around the title are typed on purpose: the request has to carry "Docs" without
    // them.
    QTest::keyClicks(dialog->titleField(), "  Docs ");
    // Set up before the key press, so the signal cannot slip by unseen.
    QSignalSpy settled(dialog, &AddBookmarkDialog::settled);
    QTest::keyClick(dialog->linkField(), Qt::Key_Return);
    QVERIFY(settled.wait(5000));
    // The signal's first argument tells whether the bookmark was accepted; refusedAdd checks the
    // false case.
    QCOMPARE(settled.at(0).at(0).toBool(), true);
    // Parsed instead of compared as bytes, so the order of the keys does not matter.
    const QJsonObject sent = QJsonDocument::fromJson(stub().lastRequest().body).object();
    QCOMPARE(sent.value("title").toString(), QString("Docs"));
    QCOMPARE(sent.value("link").toString(), QString("https://d.example"));
    QVERIFY(byKey(bar, keys::bookmark("B3")));
    QTRY_VERIFY(!findByKey(bar, keys::addBookmarkDialog));
}

// Status 0 stands for a dropped connection and 200 for an answer that cannot be read as a list of
// bookmarks; the other rows are refusals by the server.
void TstConversationHeader::refusedAdd_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // Told by the status: the body carries the same "bad_link" code as the 400 row, yet the
    // message speaks of the limit.
    QTest::newRow("limit") << 409 << "This channel has reached the bookmark limit.";
    QTest::newRow("refused") << 400 << "Couldn't add that bookmark. (bad_link, http 400)";
    // With no error code from the server, here and in the next row, the sentence stands without
    // brackets.
    QTest::newRow("unreachable") << 0 << "Couldn't add that bookmark.";
    QTest::newRow("unreadable answer") << 200 << "Couldn't add that bookmark.";
}

void TstConversationHeader::refusedAdd()
{
    QFETCH(int, status);
    QFETCH(QString, error);
    // The 200 row sends a string where the list should be, so a good status alone must not count
    // as success.
    if (status == 0)
        stub().on("POST", "/kavro/conversations/C1/bookmarks", StubResponse::drop());
    else if (status == 200)
        stub().on("POST", "/kavro/conversations/C1/bookmarks", HttpStub::json(R"({"bookmarks":"nope"})"));
    else
        stub().on("POST", "/kavro/conversations/C1/bookmarks",
                  HttpStub::json(status, R"({"error":"bad_link"})"));
    auto* bar = byKey<BookmarksBar>(m_area, keys::bookmarksBar);
    AddBookmarkDialog* dialog = bar->openAddDialog();
    QTest::keyClicks(dialog->titleField(), "Docs");
    // The dialog does not judge the scheme itself: the link is sent, and the message comes from
    // the server's answer.
    QTest::keyClicks(dialog->linkField(), "ftp://d.example");
    QSignalSpy settled(dialog, &AddBookmarkDialog::settled);
    QTest::mouseClick(byKey(dialog, keys::bookmarkAddConfirm), Qt::LeftButton);
    QVERIFY(settled.wait(5000));
    QCOMPARE(settled.at(0).at(0).toBool(), false);
    // The dialog stays with the input as typed, says why, and can be sent again.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->titleField()->text(), QString("Docs"));
    QCOMPARE(dialog->linkField()->text(), QString("ftp://d.example"));
    QCOMPARE(dialog->error(), error);
    // The reason is shown twice, in the dialog and as a notice on the bar, in the same words.
    QCOMPARE(Notices::shownIn(bar), error);
    QVERIFY(byKey<QPushButton>(dialog, keys::bookmarkAddConfirm)->isEnabled());
    // Still B1 and B2: a refusal, a lost connection or an unreadable answer leaves the stored list
    // as it was.
    QCOMPARE(state()->bookmarksFor("C1").size(), 2);
}

// Supplies the program's main for this class. The .moc include has to follow because classes with
// Q_OBJECT are declared in a .cpp, where their generated code is not built separately.
OSTREL_GUI_TEST_MAIN(TstConversationHeader)
#include "tst_conversation_header.moc"
