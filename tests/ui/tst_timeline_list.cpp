// The message list: open position and divider, arrivals and the jump pill, keeping the row under the
// reader's eye, laying out only what is near the viewport, the hover bar and its menu calling the
// store, editing in place (keys and a refused edit), and copying a selection as plain text.

#include "common/element_keys.h"
#include "common/emoji_picker.h"
#include "common/notices.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "timeline/edit_box.h"
#include "timeline/hover_actions.h"
#include "timeline/jump_to_latest_pill.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Message i: one a minute, so every ts sorts as text in the order of i.
QString tsOf(int i)
{
    return QStringLiteral("%1.%2").arg(1700000000 + i * 600).arg(i, 6, 10, QLatin1Char('0'));
}

Message message(int i, const QString& user = QStringLiteral("u2"), const QString& text = {},
                const QJsonObject& extra = {})
{
    QJsonObject o{{"ts", tsOf(i)},
                  {"channel", "C1"},
                  {"user", user},
                  {"text", text.isEmpty() ? QStringLiteral("message number %1").arg(i) : text}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return Message::fromJson(o);
}

QList<Message> messages(int from, int to)
{
    QList<Message> out;
    for (int i = from; i < to; ++i)
        out.append(message(i));
    return out;
}

MessageList::Config config(QList<Message> list)
{
    MessageList::Config c;
    c.messages = std::move(list);
    return c;
}

// The row's top in the viewport.
int topOf(const MessageList& list, int i)
{
    return list.elementRect(keys::messageRow(tsOf(i))).top();
}

QStringList visibleKeys(const QWidget* bar, const QStringList& candidates)
{
    QStringList out;
    for (const QString& key : candidates) {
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
    std::unique_ptr<QWidget> window;
    MessageList* list = nullptr;

    MessageList& make(const MessageList::Config& c, QSize size = {600, 400})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        list = new MessageList(ws->state.get(), QStringLiteral("C1"), QStringLiteral("msglist-C1"),
                               window.get());
        list->setGeometry(QRect(QPoint(0, 0), size));
        list->setConfig(c);
        window->show();
        return *list;
    }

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
        ws = std::make_unique<StubWorkspace>();
        QVERIFY(ws->start());
    }
    void cleanup()
    {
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
        QTRY_COMPARE(l.appliedOpenTs(), std::optional<QString>(tsOf(40)));
        QCOMPARE(l.elementRect(keys::unreadDivider).top(), 0);
        QCOMPARE(topOf(l, 40), 0);
        QVERIFY(!l.isAtBottom());
        // openAtNewest wins over the anchor.
        c.openAtNewest = true;
        MessageList& n = make(c);
        QTRY_VERIFY(n.isAtBottom());
        QCOMPARE(n.verticalScrollBar()->value(), n.verticalScrollBar()->maximum());
        QVERIFY(n.verticalScrollBar()->maximum() > 0);
    }

    void arrivalsAtBottomAndScrolledAway()
    {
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
        QCOMPARE(l.verticalScrollBar()->value(), l.verticalScrollBar()->maximum());
        QVERIFY(l.elementRect(keys::messageRow(tsOf(60))).bottom() <= l.viewport()->height());
        QVERIFY(l.isAtBottom());

        // Scrolled away: three arrivals are counted on the pill, the view stays.
        l.verticalScrollBar()->setValue(0);
        QTRY_VERIFY(!l.isAtBottom());
        const QString top = l.topRowTs();
        list60 += {message(61), message(62), message(63)};
        l.setConfig(config(list60));
        QCOMPARE(l.newCount(), 3);
        QVERIFY(l.pill()->isVisible());
        QCOMPARE(l.pill()->text(), QStringLiteral("3 new messages"));
        QCOMPARE(l.topRowTs(), top);

        // A deletion resets the count but keeps the pill.
        list60.removeAt(10);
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
        l.verticalScrollBar()->setValue(l.verticalScrollBar()->value() - 25);
        const QString top = l.topRowTs();
        const int y = topOf(l, 200);
        QVERIFY(y > 0);

        l.setConfig(config(messages(0, 300)));
        QCOMPARE(l.rowCount(), 300);
        QCOMPARE(topOf(l, 200), y);
        QCOMPARE(l.topRowTs(), top);

        // A row above the viewport grows: what the reader sees does not move. The top row growing
        // keeps its own top where it was.
        QList<Message> grown = messages(0, 300);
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
        grow(199);
        l.setConfig(config(grown));
        QCOMPARE(l.elementRect(keys::messageRow(top)).top(), topRow);
        QVERIFY(topOf(l, 200) > y);
        const int y200 = topOf(l, 200);

        window->resize(900, 400);
        l.resize(900, 400);
        QCOMPARE(l.topRowTs(), top);
        QCOMPARE(l.elementRect(keys::messageRow(top)).top(), topRow);
        QVERIFY(topOf(l, 200) < y200); // the long text takes fewer lines at the new width
    }

    // Ten thousand messages: only the rows near the viewport are ever laid out.
    void laysOutOnlyNearTheViewport()
    {
        QList<Message> many;
        for (int i = 0; i < 10000; ++i)
            many.append(message(i, i % 3 ? QStringLiteral("u2") : QStringLiteral("u3")));
        MessageList& l = make(config(many));
        QTRY_VERIFY(l.isAtBottom());
        QVERIFY2(l.laidOutRows() < 80, qPrintable(QString::number(l.laidOutRows())));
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
        const QStringList all{"act-react", "act-thread", "act-edit", "act-delete", "act-more"};
        QTest::newRow("own message") << "u1" << false << false << all
                                     << QStringList{"more-forward", "more-pin", "more-save", "more-unread",
                                                    "more-copy"};
        QTest::newRow("another member's, edited")
            << "u2" << true << false << QStringList{"act-react", "act-thread", "act-more"}
            << QStringList{"more-forward", "more-pin",  "more-save",
                           "more-unread",  "more-copy", "more-edit-history"};
        QTest::newRow("in a thread") << "u1" << false << true
                                     << QStringList{"act-react", "act-edit", "act-delete", "act-more"}
                                     << QStringList{"more-forward", "more-pin", "more-save", "more-copy"};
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
        QTest::mouseClick(byKey<QToolButton>(list->hoverActions(), "act-more"), Qt::LeftButton);
        QMenu* m = list->hoverActions()->menu();
        QVERIFY(m);
        QStringList shown;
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
        const QByteArray base = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8();
        QTest::newRow("pin") << "more-pin" << base + "/pin" << 200 << "Pinned to channel";
        QTest::newRow("save") << "more-save" << base + "/save" << 200 << "Saved for later";
        QTest::newRow("pin refused") << "more-pin" << base + "/pin" << 403
                                     << "Couldn't do that (not_allowed, http 403)";
        QTest::newRow("save refused")
            << "more-save" << base + "/save" << 500 << "Couldn't do that (boom, http 500)";
        QTest::newRow("mark unread refused") << "more-unread" << QByteArray("/kavro/conversations/C1/unread")
                                             << 403 << "Couldn't do that (not_allowed, http 403)";
    }
    void menuActionsCallTheStore()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QString, notice);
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
        QTRY_COMPARE(Notices::shownIn(list), notice);
        QCOMPARE(countRequests(ws->stub, "POST", path), 1);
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
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("ostrel://archives/C1/p%1").arg(tsOf(2).remove(u'.')));

        const QByteArray reactions = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/reactions";
        ws->stub.on("POST", reactions, HttpStub::json("{}"));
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

    // Enter saves, Shift+Enter breaks the line, Escape cancels; line breaks survive an edit.
    void editBoxKeys()
    {
        const QByteArray edit = "/kavro/conversations/C1/messages/" + tsOf(2).toUtf8() + "/edit";
        QByteArray sent;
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
        QCOMPARE(countRequests(ws->stub, "POST", edit), 0);

        list->startEditing(tsOf(2));
        QCOMPARE(field->toPlainText(), QStringLiteral("line one\nline two"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, "three");
        QCOMPARE(field->toPlainText(), QStringLiteral("line one\nline two\nthree"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(list->editingTs().isEmpty());
        QCOMPARE(countRequests(ws->stub, "POST", edit), 1);
        QVERIFY2(sent.contains("line one\\nline two\\nthree"), sent.constData());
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
        field->selectAll();
        QTest::keyClicks(field, "after");
        QTest::keyClick(field, Qt::Key_Return);
        auto* box = list->editBox();
        QTRY_COMPARE(box->error(), error);
        QCOMPARE(list->editingTs(), tsOf(2));
        QVERIFY(field->isVisible());
        QCOMPARE(field->toPlainText(), QStringLiteral("after"));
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
        QPointer<MessageList> first = pane.list();
        QVERIFY(finish(ws->state->select(QStringLiteral("C2"))));
        QTRY_VERIFY(!first);
        QCOMPARE(pane.list()->identity(), QStringLiteral("msglist-C2"));
        QTRY_VERIFY(byKey<QWidget>(&pane, "message-list-empty")->isVisible());
        QVERIFY(!pane.list()->isVisible());
    }

    // Press on one row, drag to another: the text between, copied as plain text.
    void selectionAcrossRowsCopiesPlainText()
    {
        make(config({message(1, "u2", "first <b>one</b>"), message(2, "u3", "*second*"),
                     message(3, "u2", "third"), message(4, "u3", "fourth")}));
        // From above the first row's text to below the third's: the three rows whole.
        const QPoint from = list->elementRect(keys::messageRow(tsOf(1))).topLeft() + QPoint(1, 1);
        const QPoint to = list->elementRect(keys::messageRow(tsOf(3))).bottomLeft() - QPoint(-1, 1);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, list->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(list->selectedText(), QStringLiteral("first <b>one</b>\nsecond\nthird"));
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
        make(config({message(1), message(2, "u3", text.trimmed())}), {600, 4000});
        const QString more = QStringLiteral("msg-%1/%2").arg(tsOf(2), keys::showMore);
        QTRY_VERIFY(!list->elementRect(more).isEmpty());
        const int first = list->elementRect(keys::messageRow(tsOf(2))).height();
        clickElement(list, more);
        QTRY_VERIFY(list->elementRect(keys::messageRow(tsOf(2))).height() > first);
        QVERIFY(!list->elementRect(more).isEmpty()); // 80 of the 100 lines: one slice still to come
        const int second = list->elementRect(keys::messageRow(tsOf(2))).height();
        clickElement(list, more);
        QTRY_VERIFY(list->elementRect(keys::messageRow(tsOf(2))).height() > second);
        QVERIFY(list->elementRect(more).isEmpty());
    }
};

OSTREL_GUI_TEST_MAIN(TstTimelineList)
#include "tst_timeline_list.moc"
