// The message list: open position and divider, arrivals and the jump pill, keeping the row under the
// reader's eye, laying out only what is near the viewport, the hover bar and its menu calling the
// store, editing in place (keys and a refused edit), and copying a selection as plain text.

#include "avatar_palette.h"
#include "common/avatar_photos.h"
#include "common/element_keys.h"
#include "common/emoji_picker.h"
#include "common/notices.h"
#include "common/plain_text.h"
#include "common/spinner.h"
#include "composer/composer.h"
#include "composer/composer_field.h"
#include "content/message_content_layout.h"
#include "kavro_api.h"
#include "message_clock.h"
#include "shell/current_api.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "timeline/edit_box.h"
#include "timeline/hover_actions.h"
#include "timeline/jump_to_latest_pill.h"
#include "timeline/message_dialogs.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"
#include "timeline_rules.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QHelpEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Counts paint events of the widget it filters.
class PaintCounter : public QObject
{
public:
    // The callback runs on the thread that delivers the event and before the widget handles its
    // paint, so a count it keeps is one ahead of what is already on screen. The filter does not
    // install itself: the caller passes it to installEventFilter() and keeps it alive while paints
    // are to be counted.
    explicit PaintCounter(std::function<void()> onPaint)
        : m_onPaint(std::move(onPaint))
    {}

protected:
    // The result comes from QObject::eventFilter(), which returns false, so the watched widget
    // still gets its events and paints as usual. Returning true here would swallow the paints that
    // the test is waiting to see.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_onPaint();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onPaint;
};

// Message i: one a minute, so every ts sorts as text in the order of i.
QString tsOf(int i)
{
    // The seconds step by 600 and the fraction is i itself, padded to six digits: tsOf(2) is
    // "1700001200.000002". For the indices used here, up to 9999, the seconds keep ten digits,
    // which is why comparing the strings gives the same order as comparing i. The fraction also
    // makes the ts show its index when a check fails.
    return QStringLiteral("%1.%2").arg(1700000000 + i * 600).arg(i, 6, 10, QLatin1Char('0'));
}

// Builds the message through Message::fromJson(), so the tests feed the list what a server answer
// would give. An empty text stands for the numbered default; a message that really has no text
// would need "text" set through extra.
Message message(int i, const QString& user = QStringLiteral("u2"), const QString& text = {},
                const QJsonObject& extra = {})
{
    QJsonObject o{{"ts", tsOf(i)},
                  {"channel", "C1"},
                  {"user", user},
                  {"text", text.isEmpty() ? QStringLiteral("message number %1").arg(i) : text}};
    // Inserted after the defaults, so a key in extra replaces one of them, because
    // QJsonObject::insert() overwrites an existing key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return Message::fromJson(o);
}

// The range is half open: messages(0, 60) holds indices 0 to 59, and the next arrival is
// message(60). When from is 0, a message's place in the list equals its index, which the tests use
// when they write rows[59] or grown[i].
QList<Message> messages(int from, int to)
{
    QList<Message> out;
    for (int i = from; i < to; ++i)
        out.append(message(i));
    return out;
}

// Fields other than the messages keep their defaults. A test that calls setConfig(config(...))
// again therefore sends those defaults again too; an anchor or divider set on an earlier Config is
// not carried over.
MessageList::Config config(QList<Message> list)
{
    MessageList::Config c;
    c.messages = std::move(list);
    return c;
}

// The row's top in the viewport.
int topOf(const MessageList& list, int i)
{
    // The value is relative to the viewport, not to the content, so it changes with scrolling and
    // is negative for a row that has begun above the upper edge. Comparing it before and after a
    // change tells whether the row moved in front of the reader.
    return list.elementRect(keys::messageRow(tsOf(i))).top();
}

// The result follows the order of candidates, not the order of the buttons on the bar, so a test
// compares it with a list written in the same order as its candidates. A key with no widget and a
// key whose widget is hidden are both left out.
QStringList visibleKeys(const QWidget* bar, const QStringList& candidates)
{
    QStringList out;
    for (const QString& key : candidates) {
        // isVisibleTo(bar) asks whether the button would show if the bar did, so the answer does
        // not depend on the bar itself being on screen at that moment.
        if (auto* w = bar->findChild<QWidget*>(key); w && w->isVisibleTo(bar))
            out.append(key);
    }
    return out;
}

} // namespace

class TstTimelineList : public QObject
{
    Q_OBJECT

    std::unique_ptr<StubWorkspace> ws;
    // Declared after ws, so that if the object is destroyed with both still set, the window and
    // its list go before the workspace state the list was given.
    std::unique_ptr<QWidget> window;
    // Not owned here: the window is its Qt parent and deletes it. The pointer is valid from one
    // make() to the next, or until cleanup().
    MessageList* list = nullptr;

    // Builds a fresh window with one list that fills it and returns that list. A second call in
    // the same test destroys the first window, and the first list with it, so a reference from the
    // earlier call must not be used afterwards. The list is not in a layout: resizing the window
    // does not resize it, so tests resize the list by hand.
    MessageList& make(const MessageList::Config& c, QSize size = {600, 400})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        list = new MessageList(ws->state.get(), QStringLiteral("C1"), QStringLiteral("msglist-C1"),
                               window.get());
        // The size is set before the config and the config before show(), so the list has its
        // final width and its rows when it first appears.
        list->setGeometry(QRect(QPoint(0, 0), size));
        list->setConfig(c);
        window->show();
        return *list;
    }

    QRect list_rect(const QString& key) const { return list->elementRect(key); }

    // Sends the move straight to the viewport without moving the real cursor. Code that asks
    // QCursor for the position still sees the old place, so tests where that matters also call
    // QCursor::setPos(). The row has to be in the viewport, since the point is the centre of its
    // rect.
    void hover(int i)
    {
        const QPoint at = list->elementRect(keys::messageRow(tsOf(i))).center();
        QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    }

private slots:
    void init()
    {
        // Runs before each test function and again before each data row, so requests counted on
        // the stub start from zero every time. If start() fails, Qt Test skips the body of the
        // test.
        ws = std::make_unique<StubWorkspace>();
        QVERIFY(ws->start());
    }
    void cleanup()
    {
        // The window goes first, because its list was constructed with ws->state.get() and may
        // still use the state while it is being destroyed. Resetting ws first would leave the list
        // with a dangling pointer.
        window.reset();
        list = nullptr;
        ws.reset();
    }

    // The divider and the open-at anchor on the same row: after opening, the divider is the first
    // thing at the top of the view.
    void opensAtAnchorWithDividerOnTop()
    {
        MessageList::Config c = config(messages(0, 100));
        c.unreadFromTs = tsOf(40);
        c.openAtTs = tsOf(40);
        c.openAtNewest = false;
        MessageList& l = make(c);
        // Opening may finish after the event loop has run, so the test waits for appliedOpenTs()
        // before it measures anything. Read earlier, the geometry could be that of a list that has
        // not yet moved to its anchor.
        QTRY_COMPARE(l.appliedOpenTs(), std::optional<QString>(tsOf(40)));
        // The divider and row 40 both report 0, so the divider counts as the upper part of the
        // row's own rect and not as something placed above it. Anchoring the row therefore brings
        // the divider into view with it.
        QCOMPARE(l.elementRect(keys::unreadDivider).top(), 0);
        QCOMPARE(topOf(l, 40), 0);
        QVERIFY(!l.isAtBottom());
        // openAtNewest wins over the anchor.
        c.openAtNewest = true;
        // This destroys the list that l refers to; from here on the test uses n. The config still
        // carries the anchor and the divider at row 40, so it is openAtNewest alone that changes
        // the result.
        MessageList& n = make(c);
        QTRY_VERIFY(n.isAtBottom());
        QCOMPARE(n.verticalScrollBar()->value(), n.verticalScrollBar()->maximum());
        // Without this the comparison above could hold at 0 == 0 for a list that has nothing to
        // scroll.
        QVERIFY(n.verticalScrollBar()->maximum() > 0);
    }

    // A message naming the member, or the whole conversation, is tinted with a bar at its left; one
    // the member wrote, one naming someone else, and a mention inside code are not.
    void mentionsOfTheMemberStandOut()
    {
        // Mentions on the wire name members by their 36-character ids.
        const QString me = QStringLiteral("0b8e0e5c-2f0a-4a53-9c3e-6f1d2a7b9c01");
        const QString other = QStringLiteral("7d41c2aa-5b6e-4f38-8e0d-3c9a1b2f4e77");
        auto* api = new KavroApi(ws->stub.baseUrl());
        api->setToken(QStringLiteral("t0k"));
        api->setIdentity(me, QStringLiteral("T1"));
        // The state is replaced before make(), because the list receives the state pointer in its
        // constructor. The token and identity are set on the api before the state is bootstrapped,
        // so the whole run knows the member by the long id. The fixed seed keeps the random
        // generator the same from run to run.
        ws->state = std::make_unique<AppState>(api, QRandomGenerator(42));
        QVERIFY(finish(ws->state->bootstrap()));

        const QStringList texts{"plain words",
                                "<@" + me + "> can you look?",
                                "<!here> standup",
                                "<@" + me + "> note to self",
                                "`<@" + me + ">` is the form",
                                "<@" + other + "> thanks"};
        // Index by index with texts: 1 names the member and 2 names the conversation, so they are
        // marked. 3 also names the member but is written by the member, 4 has the mention inside
        // code, and 5 names another id. A text added above needs its flag at the same place here.
        const QList<bool> marked{false, true, true, false, false, false};
        QList<Message> list;
        for (int i = 0; i < texts.size(); ++i)
            list.append(message(i, i == 3 ? me : other, texts.at(i)));
        // The 700 pixel height gives all six rows room in the viewport, so their rects and the
        // grabbed pixels can be checked without scrolling.
        MessageList& l = make(config(list), {600, 700});
        QTRY_VERIFY(!l.elementRect(keys::messageRow(tsOf(5))).isNull());
        for (int i = 0; i < texts.size(); ++i) {
            const QRect bar = l.elementRect(keys::messageRow(tsOf(i)) + u'/' + keys::mentionedBar);
            // A bar that is not drawn has a null rect, so the two sides differ exactly when the
            // row is as expected: for index 1 isNull() is false and marked is true. The failing
            // text is printed, as the loop would otherwise not say which row it was.
            QVERIFY2(bar.isNull() != marked.at(i), qPrintable(texts.at(i)));
        }
        const QRect bar = l.elementRect(keys::messageRow(tsOf(1)) + u'/' + keys::mentionedBar);
        const QRect row = l.elementRect(keys::messageRow(tsOf(1)));
        QCOMPARE(bar.left(), row.left());
        QCOMPARE(bar.height(), row.height());
        const QImage shot = l.viewport()->grab().toImage();
        QCOMPARE(QColor(shot.pixel(bar.center())), fixedColor(kMentionedBar));
    }

    // A history shorter than a page is whole: its start stands above the first row. A full page may
    // have older messages behind it, so it has none.
    void historyStartOnlyAtTheWholeHistory()
    {
        MessageList& l = make(config(messages(0, 5)));
        QTRY_VERIFY(!l.elementRect(keys::messageRow(tsOf(0))).isNull());
        const QRect start = l.elementRect(keys::historyStart);
        QVERIFY(!start.isNull());
        QVERIFY(start.bottom() <= topOf(l, 0));
        MessageList& full = make(config(messages(0, 100)));
        QTRY_VERIFY(full.isAtBottom());
        // Scrolled to the very top, the one place where a history start could stand. Checked at
        // the bottom, it might be missing merely because that part is not laid out.
        full.verticalScrollBar()->setValue(0);
        QVERIFY(full.elementRect(keys::historyStart).isNull());
    }

    void arrivalsAtBottomAndScrolledAway()
    {
        // The test grows this one list and passes it in whole each time. The list under test has
        // to work out from two successive configs what was added, changed or removed.
        QList<Message> list60 = messages(0, 60);
        MessageList& l = make(config(list60));
        QTRY_VERIFY(l.isAtBottom() && l.verticalScrollBar()->maximum() > 0);

        // At the bottom: the view follows, no pill.
        list60.append(message(60));
        l.setConfig(config(list60));
        QTRY_COMPARE(l.verticalScrollBar()->value(), l.verticalScrollBar()->maximum());
        QVERIFY(l.elementRect(keys::messageRow(tsOf(60))).bottom() <= l.viewport()->height());
        QVERIFY(!l.pill()->isVisible());

        // At the bottom, a row above it growing (a reaction added) keeps the view at the bottom.
        list60[58] =
            message(58, "u2", {}, {{"reactions", QJsonArray{QJsonObject{{"name", "tada"}, {"count", 1}}}}});
        l.setConfig(config(list60));
        // Compared at once, with no waiting: the correction of the scroll position must be done by
        // the time setConfig() returns, or the reader would see the rows jump for a moment.
        QCOMPARE(l.verticalScrollBar()->value(), l.verticalScrollBar()->maximum());
        QVERIFY(l.elementRect(keys::messageRow(tsOf(60))).bottom() <= l.viewport()->height());
        QVERIFY(l.isAtBottom());

        // Scrolled away: three arrivals are counted on the pill, the view stays.
        l.verticalScrollBar()->setValue(0);
        QTRY_VERIFY(!l.isAtBottom());
        const QString top = l.topRowTs();
        // These arrivals take the list from 61 to 64 rows. The top row's ts is read before them
        // and compared after, so both the count and the unmoved view are checked on the same
        // change.
        list60 += {message(61), message(62), message(63)};
        l.setConfig(config(list60));
        QCOMPARE(l.newCount(), 3);
        QVERIFY(l.pill()->isVisible());
        QCOMPARE(l.pill()->text(), QStringLiteral("3 new messages"));
        QCOMPARE(l.topRowTs(), top);

        // A deletion resets the count but keeps the pill.
        list60.removeAt(10);
        // Index 10 is message 10, far from the end. The count drops from 3 to 0 although the three
        // arrivals are still there, and the pill stays up with its plain label because the view is
        // still away from the end.
        l.setConfig(config(list60));
        QCOMPARE(l.newCount(), 0);
        QVERIFY(l.pill()->isVisible());
        QCOMPARE(l.pill()->text(), QStringLiteral("Jump to latest"));

        // Back within 40 pixels of the end: no pill. Then the pill's jump goes to the end.
        l.verticalScrollBar()->setValue(l.verticalScrollBar()->maximum() - 30);
        QTRY_VERIFY(l.isAtBottom());
        QVERIFY(!l.pill()->isVisible());
        l.verticalScrollBar()->setValue(0);
        QTRY_VERIFY(l.pill()->isVisible());
        QTest::mouseClick(l.pill(), Qt::LeftButton);
        QTRY_VERIFY(l.isAtBottom());
        QTRY_COMPARE(l.verticalScrollBar()->value(), l.verticalScrollBar()->maximum());
    }

    // Rows inserted above, a row above growing, and a new width keep the row under the eye.
    void keepsTheRowUnderTheEye()
    {
        MessageList& l = make(config(messages(100, 300)));
        QVERIFY(l.scrollToRow(tsOf(200)));
        // Moving back 25 pixels shifts row 200 down, so the row at the top of the view is an
        // earlier one, partly cut off. The test then has a cut row to hold in place and a whole
        // row below it to measure.
        l.verticalScrollBar()->setValue(l.verticalScrollBar()->value() - 25);
        const QString top = l.topRowTs();
        const int y = topOf(l, 200);
        QVERIFY(y > 0);

        // Puts 100 older rows in front of the 200 present. The scroll value has to grow by their
        // height for row 200 to keep the same y, so the checks look at places in the viewport and
        // not at the scroll value.
        l.setConfig(config(messages(0, 300)));
        QCOMPARE(l.rowCount(), 300);
        QCOMPARE(topOf(l, 200), y);
        QCOMPARE(l.topRowTs(), top);

        // A row above the viewport grows: what the reader sees does not move. The top row growing
        // keeps its own top where it was.
        QList<Message> grown = messages(0, 300);
        // Changes grown in place, and the index is also the message number because the list starts
        // at 0. The text has explicit line breaks and a long first line, so the row is taller at
        // either width and gets shorter when 600 pixels become 900.
        const auto grow = [&grown](int i) {
            grown[i] = message(i, "u2",
                               QStringLiteral("a much longer text now, one that wraps at six hundred pixels "
                                              "but not at nine hundred\nwith\nlines"),
                               {{"reactions", QJsonArray{QJsonObject{{"name", "tada"}, {"count", 2}}}}});
        };
        grow(190);
        l.setConfig(config(grown));
        QCOMPARE(topOf(l, 200), y);
        const int topRow = l.elementRect(keys::messageRow(top)).top();
        QVERIFY(topRow <= 0);
        // The top row is cut by the viewport's edge, so its growth cannot be hidden above the
        // view. Its top is held and the extra height goes downward, which pushes row 200 below y.
        grow(199);
        l.setConfig(config(grown));
        QCOMPARE(l.elementRect(keys::messageRow(top)).top(), topRow);
        QVERIFY(topOf(l, 200) > y);
        const int y200 = topOf(l, 200);

        // Both are resized by hand, as no layout ties the list to the window. The height stays at
        // 400, so the width alone changes and any movement comes from text wrapping anew.
        window->resize(900, 400);
        l.resize(900, 400);
        QCOMPARE(l.topRowTs(), top);
        QCOMPARE(l.elementRect(keys::messageRow(top)).top(), topRow);
        QVERIFY(topOf(l, 200) < y200); // the long text takes fewer lines at the new width
    }

    // A list at the very end stays there through every change of its own height or its content's;
    // one scrolled away keeps the row under its top edge where it was.
    void bottomStaysThroughHeightChanges_data()
    {
        QTest::addColumn<bool>("away");
        QTest::addColumn<QString>("change");
        // These strings are both the label of the data row and the selector that the test compares
        // word for word, so a new or renamed entry needs the same spelling in the branches there.
        // The eight changes run for both positions, which makes 16 rows.
        const QStringList changes{"shorter by 35", "shorter by 200", "taller by 120",   "narrower",
                                  "wider",         "last row grows", "row above grows", "edit box opens"};
        for (const bool away : {false, true}) {
            for (const QString& change : changes)
                QTest::newRow(
                    qPrintable((away ? QStringLiteral("away, ") : QStringLiteral("bottom, ")) + change))
                    << away << change;
        }
    }
    void bottomStaysThroughHeightChanges()
    {
        QFETCH(bool, away);
        QFETCH(QString, change);
        const QString longText = QStringLiteral(
            "a much longer text now, one that wraps at six hundred pixels and again\nwith\nmore\nlines");
        QList<Message> rows = messages(0, 60);
        // Written by u1, the member these tests run as, because the last case opens the edit box
        // on this row.
        rows[59] = message(59, "u1");
        MessageList& l = make(config(rows));
        QTRY_VERIFY(l.isAtBottom() && l.verticalScrollBar()->maximum() > 0);
        QCOMPARE(l.verticalScrollBar()->value(), l.verticalScrollBar()->maximum());
        if (away) {
            QVERIFY(l.scrollToRow(tsOf(30)));
            // Seven more pixels leave the view at an uneven offset, with a row cut by the upper
            // edge. A list that snapped back to a row boundary after the change would then be
            // noticed.
            l.verticalScrollBar()->setValue(l.verticalScrollBar()->value() + 7);
            QVERIFY(!l.isAtBottom());
        }
        const QString top = l.topRowTs();
        const int topY = l.elementRect(keys::messageRow(top)).top();

        const QSize size = l.size();
        if (change == u"shorter by 35")
            l.resize(size - QSize(0, 35));
        else if (change == u"shorter by 200")
            l.resize(size - QSize(0, 200));
        else if (change == u"taller by 120")
            l.resize(size + QSize(0, 120));
        else if (change == u"narrower")
            l.resize(size - QSize(220, 0));
        else if (change == u"wider")
            l.resize(size + QSize(300, 0));
        else if (change == u"last row grows")
            rows[59] = message(59, "u1", longText);
        else if (change == u"row above grows")
            rows[away ? 20 : 40] = message(away ? 20 : 40, "u2", longText);
        if (change.contains(u"grows"))
            l.setConfig(config(rows));
        if (change == u"edit box opens") {
            l.startEditing(tsOf(59));
            // The long text makes the box taller than the row it replaces, so opening the editor
            // is also a change of content height, at the very end of the list.
            l.editBox()->setText(longText);
        }
        // Layout work that was posted by the resize or the edit box runs here, so the checks see
        // the settled geometry and not a state in between.
        QApplication::processEvents();

        if (away) {
            QCOMPARE(l.topRowTs(), top);
            QCOMPARE(l.elementRect(keys::messageRow(top)).top(), topY);
            QVERIFY(!l.isAtBottom());
        } else {
            QVERIFY(l.isAtBottom());
            QCOMPARE(l.verticalScrollBar()->value(), l.verticalScrollBar()->maximum());
            // QRect::bottom() is the last pixel row inside the rect, top + height - 1, so 1 is
            // added to get the edge: a rect at 0 with height 10 has bottom 9 and ends at 10. The
            // row must end exactly one listInset above the viewport's lower edge.
            QCOMPARE(l.elementRect(keys::messageRow(tsOf(59))).bottom() + 1,
                     l.viewport()->height() - metrics::timeline::listInset);
            QVERIFY(!l.pill()->isVisible());
        }
    }

    // A conversation shorter than the viewport sits at its bottom, just above the composer; its rows
    // answer clicks where they are drawn, and it grows upward until it fills the viewport.
    void shortConversationSitsAtTheBottom()
    {
        QList<Message> rows = messages(0, 3);
        MessageList& l = make(config(rows));
        QTRY_VERIFY(l.isAtBottom());
        const int bottom = l.viewport()->height() - metrics::timeline::listInset;
        QCOMPARE(l.elementRect(keys::messageRow(tsOf(2))).bottom() + 1, bottom);
        const QRect first = l.elementRect(keys::messageRow(tsOf(0)));
        // With three rows in a 400 pixel viewport, a list laid out from the top would have its
        // first row near 0. More than 100 shows that the spare height is above the rows.
        QVERIFY(first.top() > 100);
        // elementAt() is the way back from elementRect(), and both have to apply the same downward
        // shift. If one of them missed it, clicks would land on another row than the one drawn
        // under the pointer.
        QCOMPARE(l.elementAt(first.center()), keys::messageRow(tsOf(0)));
        QVERIFY(l.elementAt(QPoint(first.center().x(), first.top() - 20)).isEmpty());
        QVERIFY(!l.pill()->isVisible());

        l.resize(l.size() - QSize(0, 35));
        QCOMPARE(l.elementRect(keys::messageRow(tsOf(2))).bottom() + 1,
                 l.viewport()->height() - metrics::timeline::listInset);
        rows += messages(3, 40);
        l.setConfig(config(rows));
        QTRY_COMPARE(l.verticalScrollBar()->value(), l.verticalScrollBar()->maximum());
        QVERIFY(l.verticalScrollBar()->maximum() > 0);
        QCOMPARE(l.elementRect(keys::messageRow(tsOf(39))).bottom() + 1,
                 l.viewport()->height() - metrics::timeline::listInset);
        // Once 40 rows fill the viewport there is no spare height left, so the top row begins at
        // or above the edge. A positive top would mean that the downward shift of the short list
        // was still applied.
        QCOMPARE(l.elementRect(keys::messageRow(l.topRowTs())).top() <= 0, true);
    }

    // Ten thousand messages: only the rows near the viewport are ever laid out.
    void laysOutOnlyNearTheViewport()
    {
        QList<Message> many;
        // The remainder is 0 for 0, 3, 6 and so on, which gives u3; the two after each of them are
        // u2. The list therefore has both changes of author and pairs of messages by one author.
        for (int i = 0; i < 10000; ++i)
            many.append(message(i, i % 3 ? QStringLiteral("u2") : QStringLiteral("u3")));
        MessageList& l = make(config(many));
        QTRY_VERIFY(l.isAtBottom());
        QVERIFY2(l.laidOutRows() < 80, qPrintable(QString::number(l.laidOutRows())));
        // Up to 90,000 pixels upward in 30 jumps, each many viewports long. The rows passed over
        // need not be laid out, which is what the bound of 600 checks.
        for (int step = 0; step < 30; ++step)
            l.verticalScrollBar()->setValue(l.verticalScrollBar()->value() - 3000);
        // A few hundred kept near where the reader has been, never the whole conversation.
        QVERIFY2(l.laidOutRows() < 600, qPrintable(QString::number(l.laidOutRows())));
        QVERIFY(!l.elementRect(keys::messageRow(l.topRowTs())).isNull());
    }

    void hoverBarAndMenuTable_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("inThread");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("menu");
        // The order matters, since it is also the order in which the test passes its candidates to
        // visibleKeys(). The other rows differ from the first by who wrote the message and where
        // it stands: another's message loses edit and delete, and one in a thread loses the thread
        // button and "more-unread".
        const QStringList all{"act-react", "act-thread", "act-edit", "act-delete", "act-more"};
        QTest::newRow("own message") << "u1" << false << false << all
                                     << QStringList{"more-forward", "more-pin",  "more-save",
                                                    "more-unread",  "more-copy", "more-delete"};
        QTest::newRow("another member's, edited")
            << "u2" << true << false << QStringList{"act-react", "act-thread", "act-more"}
            << QStringList{"more-forward", "more-pin",  "more-save",
                           "more-unread",  "more-copy", "more-edit-history"};
        QTest::newRow("in a thread") << "u1" << false << true
                                     << QStringList{"act-react", "act-edit", "act-delete", "act-more"}
                                     << QStringList{"more-forward", "more-pin", "more-save", "more-copy",
                                                    "more-delete"};
    }
    void hoverBarAndMenuTable()
    {
        QFETCH(QString, author);
        QFETCH(bool, edited);
        QFETCH(bool, inThread);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, menu);
        QJsonObject extra;
        if (edited)
            extra.insert("edited_at", "2026-01-01T10:00:00Z");
        MessageList::Config c = config({message(1, "u3"), message(2, author, "hello", extra)});
        c.inThread = inThread;
        make(c);
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        QCOMPARE(visibleKeys(list->hoverActions(),
                             {"act-react", "act-thread", "act-edit", "act-delete", "act-more"}),
                 buttons);
        // No frequent emoji: the defaults.
        QCOMPARE(visibleKeys(list->hoverActions(),
                             {"quick-react-thumbsup", "quick-react-white_check_mark", "quick-react-joy"})
                     .size(),
                 3);
        // The click returns with the menu still open, so the menu can be read right away. A menu
        // that ran its own event loop would block the test here until somebody closed it.
        QTest::mouseClick(byKey<QToolButton>(list->hoverActions(), "act-more"), Qt::LeftButton);
        QMenu* m = list->hoverActions()->menu();
        QVERIFY(m);
        QStringList shown;
        // Each action counts, in menu order. A separator is an action as well and would add an
        // entry to shown, so the expected list also says that there is nothing between the named
        // ones.
        for (QAction* a : m->actions())
            shown.append(a->objectName());
        QCOMPARE(shown, menu);
        m->close();
    }

    void menuActionsCallTheStore_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        // Made from tsOf() alone, because Qt Test calls the data function before init(), when
        // there is no workspace yet. With tsOf(2) the pin path ends in
        // "/messages/1700001200.000002/pin".
        const QByteArray base = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8();
        QTest::newRow("pin") << "more-pin" << base + "/pin" << 200 << "Pinned to channel";
        QTest::newRow("save") << "more-save" << base + "/save" << 200 << "Saved for later";
        QTest::newRow("pin refused") << "more-pin" << base + "/pin" << 403
                                     << "Couldn't do that (not_allowed, http 403)";
        QTest::newRow("save refused")
            << "more-save" << base + "/save" << 500 << "Couldn't do that (boom, http 500)";
        // Marking unread is a request on the conversation, so the path has no message ts in it.
        QTest::newRow("mark unread refused") << "more-unread" << QByteArray("/kavro/conversations/C1/unread")
                                             << 403 << "Couldn't do that (not_allowed, http 403)";
    }
    void menuActionsCallTheStore()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QString, notice);
        // Tied to the expected notices in the data: 403 answers not_allowed and any other refusal
        // answers boom. A new refused row has to use the same pairing in its notice text. For
        // status 200 the value is not used.
        const QByteArray error = status == 403 ? "not_allowed" : "boom";
        ws->stub.on(
            "POST", path,
            HttpStub::json(status, status == 200 ? QByteArray("{}") : "{\"error\":\"" + error + "\"}"));
        make(config({message(1, "u3"), message(2, "u2", "pin me")}));
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        list->hoverActions()->openMenu();
        QAction* action = byKey<QAction>(list->hoverActions()->menu(), entry);
        action->trigger();
        // Waiting for the notice comes first, because it appears after the server has answered.
        // The count that follows then sees the finished request and shows that one trigger sent
        // one request.
        QTRY_COMPARE(Notices::shownIn(list), notice);
        QCOMPARE(countRequests(ws->stub, "POST", path), 1);
    }

    // The bin and the menu's "Delete" ask "Delete message?" first: "Delete" or Enter deletes,
    // "Cancel" or Escape keeps the message.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("deletes");
        QTest::newRow("bin, Delete") << false << "delete" << 1;
        QTest::newRow("bin, Enter") << false << "enter" << 1;
        QTest::newRow("bin, Cancel") << false << "cancel" << 0;
        QTest::newRow("bin, Escape") << false << "escape" << 0;
        QTest::newRow("menu, Delete") << true << "delete" << 1;
        QTest::newRow("menu, Escape") << true << "escape" << 0;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, fromMenu);
        QFETCH(QString, answer);
        QFETCH(int, deletes);
        const QByteArray path = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/delete";
        ws->stub.on("POST", path, HttpStub::json("{}"));
        make(config({message(1, "u3"), message(2, "u1", "mine")}));
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        if (fromMenu) {
            list->hoverActions()->openMenu();
            byKey<QAction>(list->hoverActions()->menu(), "more-delete")->trigger();
        } else {
            QTest::mouseClick(byKey<QToolButton>(list->hoverActions(), "act-delete"), Qt::LeftButton);
        }
        QTRY_VERIFY(findByKey<QDialog>(window, "delete-message-dialog"));
        auto* dialog = byKey<QDialog>(window, "delete-message-dialog");
        QTRY_VERIFY(dialog->isVisible());
        QStringList texts;
        // The lists of labels and buttons are compared whole, so another label or button in the
        // dialog fails the test, as does a change in the order in which the children are created.
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts.append(label->text());
        QCOMPARE(texts, (QStringList{"Delete message?", "This can't be undone."}));
        QStringList buttons;
        for (const QPushButton* b : dialog->findChildren<QPushButton*>())
            buttons.append(b->text());
        QCOMPARE(buttons, (QStringList{"Cancel", "Delete"}));
        // Nothing may reach the server while the question is still open.
        QCOMPARE(countRequests(ws->stub, "POST", path), 0);

        // A QPointer turns null when the dialog is destroyed, so the wait below ends when the
        // dialog is gone and not merely hidden. The plain dialog pointer must not be used after
        // the answer.
        QPointer<QDialog> open(dialog);
        if (answer == u"delete")
            QTest::mouseClick(byKey<QPushButton>(dialog, "delete-message-confirm"), Qt::LeftButton);
        else if (answer == u"cancel")
            QTest::mouseClick(byKey<QPushButton>(dialog, "delete-message-dialog-cancel"), Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                            answer == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
        QTRY_VERIFY(!open);
        // A request after the answer would arrive after a delete sent by it.
        QVERIFY(finish(ws->state->loadStarred()));
        // For the rows that expect 0 a plain count could pass too early, before a wrong delete had
        // arrived. The finished request above closes that gap.
        QCOMPARE(countRequests(ws->stub, "POST", path), deletes);
    }

    // The bar of the hovered row follows its message without a new hover: a reaction toggled
    // (state and tooltip) and an edit (the "Edit history" entry).
    void hoverBarFollowsTheHoveredMessage()
    {
        QList<Message> rows{message(1, "u3"), message(2, "u1", "mine")};
        make(config(rows));
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        auto* thumbs = byKey<QToolButton>(list->hoverActions(), "quick-react-thumbsup");
        QVERIFY(!thumbs->property("reacted").toBool());
        QVERIFY(thumbs->toolTip().contains(QStringLiteral("React with :thumbsup:")));

        rows[1] = message(
            2, "u1", "mine",
            {{"reactions", QJsonArray{QJsonObject{{"name", "thumbsup"}, {"count", 1}, {"reacted", true}}}},
             {"edited_at", "2026-01-01T10:00:00Z"}});
        // No mouse event is sent after this, so the new state must reach the bar through the
        // config alone. The test keeps using the same thumbs pointer, which also requires the bar
        // to update its buttons in place instead of making new ones.
        list->setConfig(config(rows));
        QCOMPARE(list->hoveredTs(), tsOf(2));
        QVERIFY(thumbs->property("reacted").toBool());
        QVERIFY(thumbs->toolTip().contains(QStringLiteral("Remove :thumbsup: reaction")));
        list->hoverActions()->openMenu();
        QVERIFY(findByKey<QAction>(list->hoverActions()->menu(), "more-edit-history"));
        list->hoverActions()->menu()->close();
    }

    // When the reaction picker closes with the pointer away from the list, no row stays hovered
    // and no bar stays up; closed over a row, that row is the hovered one.
    void pickerClosingLeavesNoStuckHover_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<bool>("overRow");
        QTest::newRow("picked, pointer away") << true << false;
        QTest::newRow("dismissed, pointer away") << false << false;
        QTest::newRow("dismissed, pointer over a row") << false << true;
    }
    void pickerClosingLeavesNoStuckHover()
    {
        QFETCH(bool, picked);
        QFETCH(bool, overRow);
        // Needed by the "picked" row, where choosing an emoji sends a reaction for message 2.
        ws->stub.on("POST", "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/reactions",
                    HttpStub::json("{}"));
        make(config({message(1, "u3"), message(2, "u2", "react here")}));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        QTest::mouseClick(byKey<QToolButton>(list->hoverActions(), "act-react"), Qt::LeftButton);
        auto* picker = window->findChild<EmojiPicker*>();
        QVERIFY(picker);
        QVERIFY(!picker->tonesOffered()); // reactions are plain names
        const QPoint row1 = list->elementRect(keys::messageRow(tsOf(1))).center();
        // The real cursor is moved here, and no move event is sent, because closing the picker
        // gives the list no new mouse position of its own. In the other case the point is 400
        // pixels up and left of the window's corner, outside the list.
        QCursor::setPos(overRow ? list->viewport()->mapToGlobal(row1)
                                : window->mapToGlobal(QPoint(-400, -400)));
        if (picked) {
            // The signal is emitted directly, so the test does not depend on how the picker
            // arranges its emoji. The dismissed case clicks the picker's parent layer near its
            // corner, at (2, 2), outside the picker.
            emit picker->picked(QStringLiteral("rocket"));
        } else {
            QWidget* layer = picker->parentWidget();
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
        }
        QTRY_VERIFY(!window->findChild<EmojiPicker*>());
        if (overRow) {
            QTRY_COMPARE(list->hoveredTs(), tsOf(1));
        } else {
            QTRY_VERIFY(list->hoveredTs().isEmpty());
            QVERIFY(!list->hoverActions()->isVisible());
        }
    }

    // A pointer that stays still while the rows move under it (a new message arrives at the end, the
    // list scrolls by key) hovers the row under it now, never the row that moved away.
    void hoverFollowsRowsMovingUnderAStillPointer()
    {
        QList<Message> said;
        for (int i = 1; i <= 20; ++i)
            said.append(message(i, "u2"));
        make(config(said));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(list->isAtBottom());
        // Up in the list, clear of the jump pill at the bottom.
        const QPoint at(120, 120);
        const QString first = list->rowAt(at);
        QVERIFY(!first.isEmpty());
        // The cursor and the move event are put at the same point. From here on no mouse event is
        // sent, so a list that remembers the last event and one that asks for the cursor both work
        // with at.
        QCursor::setPos(list->viewport()->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QCOMPARE(list->hoveredTs(), first);

        // The list is at its end and follows the arrival, so the rows go up by the height of a
        // three line message. That is enough to bring a different row under the pointer, which the
        // check against first confirms.
        said.append(message(21, "u3", QStringLiteral("a new one\nover\nthree lines")));
        list->setConfig(config(said));
        QTRY_VERIFY(list->isAtBottom() && !list->elementRect(keys::messageRow(tsOf(21))).isNull());
        QCOMPARE(list->hoveredTs(), list->rowAt(at));
        QVERIFY(list->hoveredTs() != first);
        QVERIFY(list->hoverActions()->isVisible());
        // Comparing keys is not enough: the bar must also have moved to the row that is hovered
        // now, or its buttons would be drawn beside one message and act on another.
        QVERIFY(list->hoverActions()->geometry().intersects(
            list->elementRect(keys::messageRow(list->hoveredTs()))));

        const QString before = list->hoveredTs();
        list->scrollPage(-1);
        QCOMPARE(list->hoveredTs(), list->rowAt(at));
        QVERIFY(list->hoveredTs() != before);
    }

    void copyLinkAndReactionChip()
    {
        make(config({message(1, "u3"),
                     message(2, "u2", "react",
                             {{"reactions", QJsonArray{QJsonObject{{"name", "tada"}, {"count", 1}}}}})}));
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        list->hoverActions()->openMenu();
        byKey<QAction>(list->hoverActions()->menu(), "more-copy")->trigger();
        QTRY_COMPARE(Notices::shownIn(list), QStringLiteral("Link copied"));
        // remove() changes the temporary string that tsOf() returns. The dot goes and the digits
        // close up, so the link ends in "p1700001200000002".
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("ostrel://archives/C1/p%1").arg(tsOf(2).remove(u'.')));

        const QByteArray reactions = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/reactions";
        ws->stub.on("POST", reactions, HttpStub::json("{}"));
        // The click on the chip sends the first request to this path. The picker's choice later in
        // the test goes to the same path, so the second check waits for a total of 2 and not for
        // 1.
        clickElement(list, keys::messageRow(tsOf(2)) + QStringLiteral("/reaction-tada"));
        QTRY_COMPARE(countRequests(ws->stub, "POST", reactions), 1);

        // "React" opens the picker; the chosen emoji is toggled on the row's message.
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        QTest::mouseClick(byKey<QToolButton>(list->hoverActions(), "act-react"), Qt::LeftButton);
        auto* picker = window->findChild<EmojiPicker*>();
        QVERIFY(picker);
        emit picker->picked(QStringLiteral("rocket"));
        QTRY_COMPARE(countRequests(ws->stub, "POST", reactions), 2);
        QVERIFY(ws->stub.requests().last().body.contains("rocket"));
    }

    // Each local day starts under its date; every time shown gives the full date as its tooltip;
    // compact rows keep AM/PM.
    void datesAndTimes()
    {
        // The date and time are taken as local and turned into seconds, because the day dividers
        // go by local days. Written as fixed numbers, the times would fall on different days in
        // different time zones.
        const auto at = [](QDate day, int hour, int minute, int i) {
            const qint64 secs = QDateTime(day, QTime(hour, minute)).toSecsSinceEpoch();
            return Message::fromJson(
                QJsonObject{{"ts", QStringLiteral("%1.%2").arg(secs).arg(i, 6, 10, QChar(u'0'))},
                            {"channel", "C1"},
                            {"user", "u2"},
                            {"text", QStringLiteral("said %1").arg(i)}});
        };
        const QDate today = QDate::currentDate();
        // March 2 of last year is never today or yesterday, whatever day the test runs, so its
        // divider must have the full date with the year. The first two messages are two minutes
        // apart on that day, so the second has no divider.
        const QDate longAgo(today.year() - 1, 3, 2);
        const QList<Message> said{at(longAgo, 10, 0, 1), at(longAgo, 10, 2, 2), at(today, 13, 5, 3)};
        make(config(said));
        const auto key = [&said](int i, const QString& piece) {
            return keys::messageRow(said[i].ts()) + u'/' + piece;
        };
        QTRY_VERIFY(!list_rect(key(0, keys::dayDivider)).isNull());
        QVERIFY(list_rect(key(1, keys::dayDivider)).isNull());
        QVERIFY(!list_rect(key(2, keys::dayDivider)).isNull());
        QCOMPARE(list->row(said[0].ts())->dayLabel(),
                 QLocale(QLocale::English).toString(longAgo, QStringLiteral("dddd, MMMM d, yyyy")));
        QCOMPARE(list->row(said[2].ts())->dayLabel(), QStringLiteral("Today"));
        // A new day shows its author again, even within minutes of the last message.
        QVERIFY(!list_rect(key(2, keys::authorAvatar)).isNull());

        const QRect time = list_rect(key(2, keys::messageTime));
        QVERIFY(!time.isNull());
        // The help event is sent by hand at the centre of the time, so the test does not have to
        // wait for the delay before a tooltip.
        QHelpEvent help(QEvent::ToolTip, time.center(), list->viewport()->mapToGlobal(time.center()));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), plainToolTip(fullMessageTime(said[2].time(), false)));
        QVERIFY(fullMessageTime(said[2].time(), false).endsWith(u"at 1:05 PM"));
        // The tooltip is shared by the whole application; left open, its text could be read by a
        // later test.
        QToolTip::hideText();

        ws->stub.on("POST", "/kavro/settings/prefs", HttpStub::json(R"({"prefs":{"density":"compact"}})"));
        DisplayPrefs::Changes compactDensity;
        compactDensity.density = QStringLiteral("compact");
        QVERIFY(finish(ws->state->updateDisplayPrefs(compactDensity)));
        QVERIFY(ws->state->prefs().isCompact());
        // A new list, made after the preference has been saved, so it starts out compact. The one
        // above is destroyed by this call.
        make(config(said));
        QTRY_COMPARE(list->row(said[2].ts())->timeText(), formatMessageTime(said[2].time(), false));
        QVERIFY(list->row(said[1].ts())->timeText().endsWith(u"AM"));
        // The gutter holds the longer time whole.
        QFont gutter = OstrelTheme::of(list).timestamp.font();
        gutter.setPixelSize(11);
        const QRectF column = list->row(said[2].ts())->elementRect(keys::gutterTime);
        QVERIFY2(column.width() >= QFontMetricsF(gutter).horizontalAdvance(QStringLiteral("12:59 PM")),
                 qPrintable(QString::number(column.width())));
    }

    // A list left open past midnight words its dividers for the new day, and stays at the bottom;
    // its day timer is set for just after the coming midnight.
    void dayDividersFollowMidnight()
    {
        const QDate today = QDate::currentDate();
        const auto at = [](QDate day, int i) {
            const qint64 secs = QDateTime(day, QTime(9, 0)).toSecsSinceEpoch();
            return Message::fromJson(
                QJsonObject{{"ts", QStringLiteral("%1.%2").arg(secs).arg(i, 6, 10, QChar(u'0'))},
                            {"channel", "C1"},
                            {"user", "u2"},
                            {"text", QStringLiteral("said %1").arg(i)}});
        };
        QList<Message> said{at(today.addDays(-1), 1), at(today, 2)};
        // Adds messages 3 to 39, all at nine o'clock today, so the list is longer than the
        // viewport and its position at the end can be checked after the labels change.
        for (int i = 3; i < 40; ++i)
            said.append(at(today, i));
        make(config(said));
        QTRY_VERIFY(list->isAtBottom());
        QCOMPARE(list->row(said[0].ts())->dayLabel(), QStringLiteral("Yesterday"));
        QCOMPARE(list->row(said[1].ts())->dayLabel(), QStringLiteral("Today"));
        auto* timer = list->findChild<QTimer*>(QStringLiteral("day-turn"));
        QVERIFY(timer && timer->isActive());
        const qint64 toMidnight =
            QDateTime::currentDateTime().msecsTo(QDateTime(today.addDays(1), QTime(0, 0)));
        // The timer was started a little before toMidnight is worked out, so the two cannot be
        // equal to the millisecond. Five seconds either way allow for that and for a slow run.
        QVERIFY2(timer->remainingTime() >= toMidnight - 5000 && timer->remainingTime() <= toMidnight + 5000,
                 qPrintable(QStringLiteral("%1 vs %2").arg(timer->remainingTime()).arg(toMidnight)));

        // Tomorrow is passed in directly, so the test needs neither the timer nor a changed clock.
        // The message that was under "Today" must now be under "Yesterday", and the one from the
        // day before is compared with dayDividerLabel() for the same two days.
        list->dayTurned(today.addDays(1));
        QCOMPARE(list->row(said[0].ts())->dayLabel(), dayDividerLabel(today.addDays(-1), today.addDays(1)));
        QCOMPARE(list->row(said[1].ts())->dayLabel(), QStringLiteral("Yesterday"));
        QVERIFY(list->row(said[2].ts())->dayLabel().isEmpty());
        QTRY_VERIFY(list->isAtBottom());
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    }

    // A code line longer than the row scrolls inside its block with a sideways wheel or Shift and the
    // wheel; the list itself stays where it is.
    void codeBlockScrollsSideways()
    {
        const QString code = QStringLiteral("```\n") + QString(300, u'x') + QStringLiteral("\n```");
        make(config({message(1, "u3"), message(2, "u2", code)}));
        QString block;
        // The row's elements exist once it has been laid out, so the search for the block's key
        // has to wait for that.
        QTRY_VERIFY(list->row(tsOf(2)) && list->row(tsOf(2))->isLaidOut());
        for (const RowElement& e : list->row(tsOf(2))->elements())
            if (e.key.startsWith(u"code-block"))
                block = e.key;
        QVERIFY(!block.isEmpty());
        const QPoint at = list_rect(keys::messageRow(tsOf(2)) + u'/' + block).center();
        const int top = list->verticalScrollBar()->value();
        const auto wheel = [this, at](QPoint angle, Qt::KeyboardModifiers modifiers) {
            // 120 is one notch of an ordinary wheel. The pixel delta is left empty, so the list
            // has to work from the angle, as it would with such a wheel.
            QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &event);
        };
        wheel(QPoint(-120, 0), Qt::NoModifier);
        MessageContentLayout* content = list->row(tsOf(2))->content();
        // The step is far larger than the block, so scrollBy() runs to the start and returns true
        // if the block was anywhere else. This also puts the block back at its start, so the check
        // after the Shift case stands on its own.
        QVERIFY(content->scrollBy(block, -1e6)); // it had moved: there is a way back
        wheel(QPoint(0, -120), Qt::ShiftModifier);
        QVERIFY(content->scrollBy(block, -1e6));
        QCOMPARE(list->verticalScrollBar()->value(), top);
    }

    // The edit history dialog: the history icon in its title and the common spinner until the
    // versions arrive.
    void editHistoryLoads()
    {
        // The answer is held until the gate opens, so the spinner can be checked without racing
        // against the server.
        auto gate = std::make_shared<StubGate>();
        ws->stub.on("GET", "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/edits",
                    StubResponse::heldBy(gate, HttpStub::json(R"({"edits":[{"prev_text":"first",
                        "edited_at":"2026-01-01T10:00:00.000Z"}]})")));
        make(config({message(2, "u1", "second")}));
        QDialog* dialog =
            openEditHistory(window.get(), ws->state.get(), QStringLiteral("C1"), message(2, "u1", "second"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* icon = findByKey<QLabel>(dialog, keys::editHistoryIcon);
        QVERIFY(icon && !icon->pixmap().isNull());
        auto* spinner = findByKey<Spinner>(dialog, keys::editHistoryLoading);
        QVERIFY(spinner && spinner->isSpinning());
        gate->open();
        // The versions are in the dialog once the loading element has gone, so the labels are read
        // after this wait and not before.
        QTRY_VERIFY(!findByKey(dialog, keys::editHistoryLoading));
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(u"first"), qPrintable(texts.join(u'|')));
        dialog->close();
    }

    // The picker's thumbs-up and the quick one are one reaction: the name already on the message.
    void oneEmojiIsOneReaction()
    {
        make(config({message(1, "u3"),
                     message(2, "u2", "react",
                             {{"reactions", QJsonArray{QJsonObject{{"name", "+1"}, {"count", 1}}}}})}));
        const QByteArray reactions = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/reactions";
        ws->stub.on("POST", reactions, HttpStub::json("{}"));
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        QTest::mouseClick(byKey<QToolButton>(list->hoverActions(), "act-react"), Qt::LeftButton);
        auto* picker = window->findChild<EmojiPicker*>();
        QVERIFY(picker);
        emit picker->picked(QStringLiteral("thumbsup"));
        QTRY_COMPARE(countRequests(ws->stub, "POST", reactions), 1);
        const QJsonObject body = QJsonDocument::fromJson(ws->stub.requests().last().body).object();
        // The message already has "+1", and the picker's name for the same emoji is "thumbsup".
        // Sent as picked, it would be counted as a second reaction beside the first, so the
        // request must use the name that the message has.
        QCOMPARE(body.value(QStringLiteral("name")).toString(), QStringLiteral("+1"));
    }

    // Hovering a chip names who reacted, by display name, and the shortcode.
    void reactionChipSaysWhoReacted()
    {
        // The first two in the order of users are named and the rest are counted: 5 reactions less
        // the 2 names leave "3 others". The member, u1, is third in the list and so is part of
        // that number.
        const QJsonObject reaction{
            {"name", "sweat_smile"}, {"count", 5}, {"users", QJsonArray{"u2", "u3", "u1", "u4", "u5"}}};
        make(config({message(1, "u2", "ship it", {{"reactions", QJsonArray{reaction}}})}));
        const QString key = keys::messageRow(tsOf(1)) + QStringLiteral("/reaction-sweat_smile");
        QTRY_VERIFY(!list->elementRect(key).isNull());
        const QPoint at = list->elementRect(key).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(),
                     plainToolTip(QStringLiteral("ann, bo and 3 others reacted with :sweat_smile:")));
        QToolTip::hideText();
    }

    // Enter saves, Shift+Enter breaks the line, Escape cancels; line breaks survive an edit.
    void editBoxKeys()
    {
        const QByteArray edit = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/edit";
        QByteArray sent;
        // The handler writes to the local variable sent, which holds the last body received, so
        // the text can be checked after the editor has closed.
        ws->stub.on("POST", edit, [&sent](const StubRequest& req) {
            sent = req.body;
            return HttpStub::json(R"({"message":{"ts":"x","text":"y"}})");
        });
        make(config({message(1, "u3"), message(2, "u1", "line one\nline two")}));
        hover(2);
        QTRY_VERIFY(list->hoverActions()->isVisible());
        QTest::mouseClick(byKey<QToolButton>(list->hoverActions(), "act-edit"), Qt::LeftButton);
        auto* field = byKey<QPlainTextEdit>(list, "edit-field");
        QTRY_VERIFY(field->isVisible());
        QCOMPARE(field->toPlainText(), QStringLiteral("line one\nline two"));
        QVERIFY(!list->hoverActions()->isVisible());

        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(list->editingTs().isEmpty());
        QVERIFY(!field->isVisible());
        // Escape has closed the editor without a request. The list then opens the same message
        // again and must show the stored text in the same field widget, which is why the pointer
        // found earlier is still used.
        QCOMPARE(countRequests(ws->stub, "POST", edit), 0);

        list->startEditing(tsOf(2));
        QCOMPARE(field->toPlainText(), QStringLiteral("line one\nline two"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, "three");
        QCOMPARE(field->toPlainText(), QStringLiteral("line one\nline two\nthree"));
        QTest::keyClick(field, Qt::Key_Return);
        // The editor closes after the answer has come, so waiting for this makes the count below
        // final.
        QTRY_VERIFY(list->editingTs().isEmpty());
        QCOMPARE(countRequests(ws->stub, "POST", edit), 1);
        // The body is raw JSON, where a line break is written as a backslash and an n. The doubled
        // backslash in the C++ string matches those two characters.
        QVERIFY2(sent.contains("line one\\nline two\\nthree"), sent.constData());
    }

    // The box reads as the member wrote it; what is saved is in the wire form again.
    void editShowsNamesAndSavesTheWireForm()
    {
        const QByteArray edit = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/edit";
        ws->stub.on("POST", edit, HttpStub::json(R"({"message":{"ts":"x","text":"y"}})"));
        make(config({message(1, "u3"), message(2, "u1", "hi <@u2> &lt;3 <!here>")}));
        list->startEditing(tsOf(2));
        auto* field = byKey<QPlainTextEdit>(list, "edit-field");
        QCOMPARE(field->toPlainText(), QStringLiteral("hi @ann <3 @here"));
        // The cursor is moved to the end first, so the new name is added after the old text
        // wherever the editor has put the cursor.
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, " @bo");
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(countRequests(ws->stub, "POST", edit), 1);
        const QJsonObject body = QJsonDocument::fromJson(ws->stub.requests().last().body).object();
        // The mentions that were shown as names are turned back into ids, and the typed @bo
        // becomes <@u3>. The heart goes out as a plain "<3", as it was shown in the box, not in
        // the escaped form it was loaded with.
        QCOMPARE(body.value(QStringLiteral("text")).toString(), QStringLiteral("hi <@u2> <3 <!here> <@u3>"));
    }

    void refusedEditKeepsTheText_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << true << "Edit not saved (edit_window_closed, http 409)";
        QTest::newRow("unreachable") << false << "Edit not saved";
    }
    void refusedEditKeepsTheText()
    {
        QFETCH(bool, answered);
        QFETCH(QString, error);
        const QByteArray edit = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/edit";
        ws->stub.on("POST", edit,
                    answered ? HttpStub::json(409, R"({"error":"edit_window_closed"})")
                             : StubResponse::drop());
        make(config({message(1, "u3"), message(2, "u1", "before")}));
        list->startEditing(tsOf(2));
        auto* field = byKey<QPlainTextEdit>(list, "edit-field");
        // With everything selected, the typed word replaces the old text instead of being added to
        // it.
        field->selectAll();
        QTest::keyClicks(field, "after");
        QTest::keyClick(field, Qt::Key_Return);
        auto* box = list->editBox();
        QTRY_COMPARE(box->error(), error);
        QCOMPARE(list->editingTs(), tsOf(2));
        QVERIFY(field->isVisible());
        QCOMPARE(field->toPlainText(), QStringLiteral("after"));
        // The line is drawn in alert red.
        const QImage line = byKey(box, keys::editError)->grab().toImage();
        // The letters are drawn with soft edges, so most pixels may be blends of red and
        // background. One pixel of the exact colour is enough, and both loops stop as soon as it
        // is found.
        bool red = false;
        for (int y = 0; y < line.height() && !red; ++y)
            for (int x = 0; x < line.width() && !red; ++x)
                red = QColor(line.pixel(x, y)) == QColor(kAlertRed);
        QVERIFY(red);
    }

    // The pane keeps a fresh list per conversation ("msglist-{id}"), and "No messages yet" for an
    // empty one.
    void paneKeepsAListPerConversation()
    {
        MessagePane pane(ws->state.get());
        pane.resize(600, 400);
        pane.show();
        QVERIFY(pane.list());
        QCOMPARE(pane.list()->identity(), QStringLiteral("msglist-C1"));
        QTRY_COMPARE(pane.list()->rowCount(), 1);
        // The pointer turns null when the old list is destroyed. The wait after select() allows
        // for the list being deleted later from the event loop instead of at once.
        QPointer<MessageList> first = pane.list();
        QVERIFY(finish(ws->state->select(QStringLiteral("C2"))));
        QTRY_VERIFY(!first);
        QCOMPARE(pane.list()->identity(), QStringLiteral("msglist-C2"));
        QTRY_VERIFY(byKey<QWidget>(&pane, "message-list-empty")->isVisible());
        QVERIFY(!pane.list()->isVisible());
    }

    // Opening a conversation in the pane lands on the newest message at the very end, and it stays
    // there when the composer under the list grows by a line and shrinks back.
    void paneOpensAtTheVeryEndAndStaysThere()
    {
        QJsonArray history;
        for (int i = 0; i < 40; ++i)
            history.append(
                QJsonObject{{"ts", tsOf(i)}, {"user", "u2"}, {"text", QStringLiteral("m%1").arg(i)}});
        // The answer is registered before C2 is selected, because selecting it is what loads its
        // history.
        ws->stub.on("GET", "/kavro/conversations/C2/history",
                    HttpStub::json(compact({{"messages", history}, {"has_more", false}})));
        MessagePane pane(ws->state.get());
        pane.resize(600, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(finish(ws->state->select(QStringLiteral("C2"))));
        QTRY_COMPARE(pane.list()->rowCount(), 40);
        MessageList* l = pane.list();
        QTRY_VERIFY(l->isVisible() && l->verticalScrollBar()->maximum() > 0);
        QApplication::processEvents();
        QCOMPARE(l->verticalScrollBar()->value(), l->verticalScrollBar()->maximum());
        QCOMPARE(l->elementRect(keys::messageRow(tsOf(39))).bottom() + 1,
                 l->viewport()->height() - metrics::timeline::listInset);
        QVERIFY(!l->pill()->isVisible());

        // Reads the list's height anew on each call, so the same check works for the taller and
        // the shorter list. It wants the exact end, not the 40 pixel margin that isAtBottom()
        // allows.
        const auto atEnd = [l] {
            return l->verticalScrollBar()->value() == l->verticalScrollBar()->maximum() &&
                   l->elementRect(keys::messageRow(tsOf(39))).bottom() + 1 ==
                       l->viewport()->height() - metrics::timeline::listInset;
        };
        const int height = l->height();
        QWidget* field = pane.composer()->field();
        field->setFocus();
        QTest::keyClicks(field, "one");
        // The line break makes the composer taller and so takes height from the list. The four
        // Backspaces further down remove the three letters of "two" and then the break, which must
        // give the list its former height back.
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, "two");
        QTRY_VERIFY(l->height() < height);
        QVERIFY(atEnd());
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTRY_COMPARE(l->height(), height);
        QVERIFY(atEnd());
    }

    // A #channel in a block message of the open conversation opens that conversation: the list
    // that was clicked stays alive until its mouse handler has returned, then goes.
    void channelClickInAPaneRetiresTheListAfterTheEvent()
    {
        const QByteArray block = R"({"messages":[{"ts":"100.000009","user":"u2","text":"see",
            "blocks":[{"type":"rich_text","elements":[{"type":"rich_text_section","elements":[
            {"type":"text","text":"see "},{"type":"channel","channel_id":"C2"}]}]}]}],"has_more":false})";
        ws->stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(block));
        QVERIFY(finish(ws->state->select(QStringLiteral("C1"))));
        auto pane = std::make_unique<MessagePane>(ws->state.get());
        pane->resize(600, 400);
        pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
        QTRY_COMPARE(pane->list()->rowCount(), 1);
        const QString key = QStringLiteral("msg-100.000009/bk-richtext-0/channel-0");
        QTRY_VERIFY(!pane->list()->elementRect(key).isEmpty());
        QPointer<MessageList> clicked = pane->list();
        clickElement(clicked.data(), key);
        // The click is delivered synchronously, so this line runs right after the handler has
        // returned. The handler belongs to the clicked list: if selecting C2 destroyed the list at
        // once, the rest of the handler would run on a deleted object.
        QVERIFY2(clicked, "the list was destroyed inside its own mouse handler");
        // The old list is hidden at once and destroyed later, when the event loop runs, so for a
        // moment both lists exist but one is on screen.
        QVERIFY(!clicked->isVisible());
        QTRY_VERIFY(!clicked);
        QCOMPARE(ws->state->selectedId(), std::optional<QString>(QStringLiteral("C2")));
        QVERIFY(pane->list());
        QCOMPARE(pane->list()->identity(), QStringLiteral("msglist-C2"));
        // The lookup by key must give the new list, so nothing under the pane still answers to
        // that key in place of it.
        QCOMPARE(findByKey<MessageList>(pane.get(), keys::messageList), pane->list());
    }

    // A member's photo arriving repaints the row's avatar and the thread summary's, with no other
    // change to the list; a round photo keeps the rounded square of the initials tile.
    void avatarPhotoArrivalRepaintsTheRows()
    {
        // A red disc on transparent corners, as the server's photos are.
        const auto roundPhoto = [](int px) {
            QImage image(px, px, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::red);
            p.drawEllipse(QRectF(0, 0, px, px));
            p.end();
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        // Both sizes are answered with the same disc, and the test later waits for two photoReady
        // signals. The user u9 is in no other test here, so the shared AvatarPhotos cannot already
        // have this photo from one of them.
        for (const int px : {48, 72})
            ws->stub.on("GET", "/kavro/users/u9/photo/" + QByteArray::number(px),
                        HttpStub::raw(200, roundPhoto(px), "image/png"));
        newCurrentApi(ws->stub.baseUrl())->setToken(QStringLiteral("t0k"));
        // The spy is set up before the list exists, so no signal can be missed, however early the
        // row asks for its photos.
        QSignalSpy ready(&AvatarPhotos::instance(), &AvatarPhotos::photoReady);
        make(config(
            {message(1, "u9", "with replies", {{"reply_count", 1}, {"reply_users", QJsonArray{"u9"}}})}));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect avatar = list->elementRect(keys::messageRow(tsOf(1)) + QStringLiteral("/author-avatar"));
        QVERIFY(!avatar.isEmpty());

        // Paints of the viewport from the moment both photos have arrived.
        int paints = 0;
        // Paints before the second photo are ignored, since showing the window causes some anyway.
        // A paint counted here can thus be one that the arrival brought about, which is what the
        // test is after.
        PaintCounter counter([&] {
            if (ready.size() == 2)
                ++paints;
        });
        list->viewport()->installEventFilter(&counter);
        QTRY_COMPARE(ready.size(), 2);
        QTRY_VERIFY2(paints > 0, "no repaint after the photos arrived");

        const QImage shown = list->viewport()->grab().toImage();
        QCOMPARE(shown.pixelColor(avatar.center()), QColor(Qt::red));
        // Inside the rounded square, outside the disc: the tile's colour, not the surface.
        QCOMPARE(shown.pixelColor(avatar.topLeft() + QPoint(3, 3)), QColor::fromRgba(avatarColor(u"u9")));
    }

    // Page Up and Page Down typed in the composer scroll the list above it by a page; the text and
    // its cursor stay as they were.
    void pageKeysFromTheComposer()
    {
        // A workspace of its own, because the history of C1 has to be registered before start(),
        // and init() has already started the shared one. It is declared before the pane, so the
        // pane is destroyed first.
        StubWorkspace w;
        QJsonArray history;
        for (int i = 60; i > 0; --i)
            history.append(
                QJsonObject{{"ts", tsOf(i)}, {"user", "u2"}, {"text", QStringLiteral("line %1").arg(i)}});
        w.stub.on("GET", "/kavro/conversations/C1/history",
                  HttpStub::json(compact({{"messages", history}, {"has_more", false}})));
        QVERIFY(w.start());
        MessagePane pane(w.state.get());
        pane.resize(600, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTRY_COMPARE(pane.list()->rowCount(), 60);
        QScrollBar* bar = pane.list()->verticalScrollBar();
        // More than two pages of scrolling are needed, or the second Page Up would stop at 0 and
        // the exact sums below would not hold.
        QTRY_VERIFY(bar->maximum() > 2 * bar->pageStep());
        QTRY_COMPARE(bar->value(), bar->maximum());
        ComposerField* field = pane.composer()->field();
        QTest::keyClicks(field, "ab");
        // Position 0 is a place the cursor would not be in after typing "ab", so the last check
        // shows that the page keys left it alone.
        field->moveCursor(QTextCursor::Start);

        QTest::keyClick(field, Qt::Key_PageUp);
        QCOMPARE(bar->value(), bar->maximum() - bar->pageStep());
        QTest::keyClick(field, Qt::Key_PageUp);
        QCOMPARE(bar->value(), bar->maximum() - 2 * bar->pageStep());
        QTest::keyClick(field, Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->maximum() - bar->pageStep());
        QCOMPARE(field->toPlainText(), QString("ab"));
        QCOMPARE(field->textCursor().position(), 0);
    }

    // Press on one row, drag to another: the text between, copied as plain text.
    void selectionAcrossRowsCopiesPlainText()
    {
        make(config({message(1, "u2", "first <b>one</b>"), message(2, "u3", "*second*"),
                     message(3, "u2", "third"), message(4, "u3", "fourth")}));
        // From above the first row's text to below the third's: the three rows whole.
        const QPoint from = list->elementRect(keys::messageRow(tsOf(1))).topLeft() + QPoint(1, 1);
        // Subtracting (-1, 1) moves the point one pixel right and one up from the row's lower left
        // corner, so it is still inside row 3 and row 4 stays out of the selection.
        const QPoint to = list->elementRect(keys::messageRow(tsOf(3))).bottomLeft() - QPoint(-1, 1);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        // Built by hand so that it carries the left button among the held buttons, which is what
        // makes the move a drag and not a hover.
        QMouseEvent move(QEvent::MouseMove, to, list->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
        // The copy is the text as shown: the stars that made "second" bold are gone, while the
        // tags in the first message are ordinary characters and stay. The rows are joined by one
        // line break.
        QCOMPARE(list->selectedText(), QStringLiteral("first <b>one</b>\nsecond\nthird"));
        // Emptied first, so that the text found afterwards can have come from nothing but Ctrl+C.
        QApplication::clipboard()->clear();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first <b>one</b>\nsecond\nthird"));
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(list->selectedText().endsWith(QStringLiteral("\nfourth")));
    }

    // A long message shows its first slice with "Show more" under it; each click adds one slice,
    // and the row grows with it.
    void showMoreGrowsTheRow()
    {
        QString text;
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        // trimmed() takes off the last line break, so the message has exactly 100 lines. The
        // viewport is 4000 pixels high to leave room for the row as it grows, with the button
        // still within reach of a click.
        make(config({message(1), message(2, "u3", text.trimmed())}), {600, 4000});
        const QString more = QStringLiteral("msg-%1/%2").arg(tsOf(2), keys::showMore);
        QTRY_VERIFY(!list->elementRect(more).isEmpty());
        const int first = list->elementRect(keys::messageRow(tsOf(2))).height();
        clickElement(list, more);
        // The slices are 40 lines: 40 at first, 80 after one click and all 100 after the second.
        // The button must still be there after the first click and be gone after the second.
        QTRY_VERIFY(list->elementRect(keys::messageRow(tsOf(2))).height() > first);
        QVERIFY(!list->elementRect(more).isEmpty()); // 80 of the 100 lines: one slice still to come
        const int second = list->elementRect(keys::messageRow(tsOf(2))).height();
        clickElement(list, more);
        QTRY_VERIFY(list->elementRect(keys::messageRow(tsOf(2))).height() > second);
        QVERIFY(list->elementRect(more).isEmpty());
    }
};

// The Q_OBJECT class is declared in this .cpp and not in a header, so the moc file has to be
// included here, after the class, for its slots to be known as tests.
OSTREL_GUI_TEST_MAIN(TstTimelineList)
#include "tst_timeline_list.moc"
