// What a screen reader finds in the painted lists (the sidebar, a message list, a navigation row
// list, the switcher's results): roles, spoken names, states, the rows in view as children, keyed
// elements with a press action; and names for icon-only buttons.

#include "accessibility/accessibility.h"
#include "common/element_keys.h"
#include "common/plain_text.h"
#include "common/row_list_view.h"
#include "message_clock.h"
#include "navigation/find_row_list.h"
#include "navigation/quick_switcher.h"
#include "sidebar/sidebar_list.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "timeline/message_list.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QJsonArray>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Asks Qt for the accessible interface of each painted list and compares it with the list's own
// geometry and the state behind it. childNamed takes the first child whose spoken name starts with
// a prefix, or null; press triggers its action, and the test then checks the list or the
// application state for the effect. tsOf and message build a history whose keys and times follow
// from the row index. installAccessibility has to run before an interface is queried, which holds
// because Qt Test calls initTestCase first. The tests share nothing: each builds its own widgets
// and, where needed, its own StubWorkspace.
QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& prefix)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* c = parent->child(i);
        // A null child is skipped rather than ending the search, so a gap at one index does not
        // hide the rows after it.
        if (c && c->text(QAccessible::Name).startsWith(prefix))
            return c;
    }
    return nullptr;
}

// The checks return from this helper alone. When one fails, the test is marked failed but the
// caller carries on after the call.
void press(QAccessibleInterface* item)
{
    QVERIFY(item);
    QVERIFY(item->actionInterface());
    // The whole list is compared, so an item that offers a second action beside the press fails
    // here too.
    QCOMPARE(item->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Rows lie ten minutes apart and the index is repeated after the dot, padded to six digits:
// tsOf(1) is "1700000600.000001" and tsOf(39) is "1700023400.000039".
QString tsOf(int i)
{
    return QStringLiteral("%1.%2").arg(1700000000 + i * 600).arg(i, 6, 10, QLatin1Char('0'));
}

// Fields in extra replace the defaults of the same name, because QJsonObject::insert overwrites. A
// "text" in extra therefore takes the place of "message 39", while the timestamp stays tied to the
// index.
Message message(int i, const QJsonObject& extra = {})
{
    QJsonObject o{
        {"ts", tsOf(i)}, {"channel", "C1"}, {"user", "u2"}, {"text", QStringLiteral("message %1").arg(i)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return Message::fromJson(o);
}

// Rows whose rectangle meets the viewport, found through the list's own geometry.
int sidebarLinesInView(const SidebarList& list)
{
    int n = 0;
    // The first element's rectangle stands for the whole line, so every line must have at least
    // one element. A line cut by the viewport's edge still intersects it and is counted.
    for (qsizetype i = 0; i < list.lines().size(); ++i)
        n += list.lineElements(i).first().rect.intersects(list.viewport()->rect());
    return n;
}

} // namespace

// The private slots are the tests. Qt Test runs a slot that has a matching _data slot once per
// table row, and the columns are fetched by name and type.
class TstAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installAccessibility(); }

    // The names are complete spoken texts in a fixed order: conversation name, kind, unread, then
    // muted or starred. The table holds both sides of the count's cap, "99+ unread" for C1 and the
    // plain "99 unread" for D1.
    void sidebarRows_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("description");
        QTest::newRow("selected, counted") << "C1"
                                           << "general, channel, 99+ unread" << true << "unread";
        QTest::newRow("private, unread") << "C2"
                                         << "secret, private channel, unread" << false << "unread";
        QTest::newRow("muted: not unread") << "C3"
                                           << "quiet, channel, muted" << false << "";
        QTest::newRow("starred dm") << "D1"
                                    << "ann, direct message, 99 unread, starred" << false << "unread";
    }
    void sidebarRows()
    {
        QFETCH(QString, id);
        StubWorkspace ws;
        QVERIFY(ws.start());
        SidebarList list(ws.state.get());
        // The height has to exceed that of all lines together, or the child count below would fall
        // short of lines().size().
        list.resize(260, 900);
        list.show();

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Conversations"));
        // Everything fits: one child per line, titles included.
        QCOMPARE(iface->childCount(), list.lines().size());

        const QString name = fetch<QString>("name");
        // The search accepts a longer name that merely begins with the expected one; the exact
        // comparison after it rules that out.
        QAccessibleInterface* row = childNamed(iface, name);
        QVERIFY2(row, qPrintable(name));
        QCOMPARE(row->text(QAccessible::Name), name);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(bool(row->state().selected), fetch<bool>("selected"));
        QCOMPARE(row->text(QAccessible::Description), fetch<QString>("description"));
        QCOMPARE(row->parent(), iface);
        // A round trip from index to child and back must end at the same index, so child and
        // indexOfChild number the rows alike.
        QCOMPARE(iface->indexOfChild(row), iface->indexOfChild(iface->child(iface->indexOfChild(row))));
        // Accessible rectangles are in screen coordinates, hence the viewport is mapped to global
        // before the two are compared.
        QVERIFY(
            row->rect().intersects(QRect(list.viewport()->mapToGlobal(QPoint()), list.viewport()->size())));

        // Pressing the conversation that is already selected would change nothing to observe, so
        // that row skips the step. For the others the same interface must report the new
        // selection, which means its state is read live.
        if (id != ws.state->selectedId()) {
            press(row);
            QTRY_COMPARE(ws.state->selectedId(), std::optional<QString>(id));
            QVERIFY(row->state().selected);
        }
    }

    void sidebarTitlesScrollingAndFocus()
    {
        StubWorkspace ws;
        QVERIFY(ws.start());
        SidebarList list(ws.state.get());
        // Low enough that part of the list is cut off. The check on the line count below proves
        // this before the scrolling steps rely on it.
        list.resize(260, 120);
        list.show();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);

        // Only the lines in view are children.
        QVERIFY(sidebarLinesInView(list) < list.lines().size());
        QCOMPARE(iface->childCount(), sidebarLinesInView(list));
        // Kept as a string, because after scrolling child(0) stands for a different line.
        const QString firstBefore = iface->child(0)->text(QAccessible::Name);
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCOMPARE(iface->childCount(), sidebarLinesInView(list));
        QVERIFY(iface->child(0)->text(QAccessible::Name) != firstBefore);
        // Back to the top, since a title scrolled out of view would not be among the children to
        // search.
        list.verticalScrollBar()->setValue(0);

        // A section title holds its "+" button; the title's press folds the section.
        QAccessibleInterface* channels = childNamed(iface, "Channels, section");
        QVERIFY(channels);
        QVERIFY(channels->state().expanded);
        // The button belongs to the title and not to the list, which is checked from both sides:
        // as the title's single child and through its parent.
        QCOMPARE(channels->childCount(), 1);
        QAccessibleInterface* add = channels->child(0);
        QCOMPARE(add->role(), QAccessible::Button);
        QCOMPARE(add->text(QAccessible::Name), QStringLiteral("Add channels"));
        QCOMPARE(add->parent(), channels);
        press(channels);
        QTRY_VERIFY(list.isSectionCollapsed("channels"));
        // The interface fetched before the fold is asked again, so it has to stay usable while the
        // section changes.
        QVERIFY(channels->state().collapsed);

        // The keyboard's focused line is the focused child.
        list.activateWindow();
        // A widget gets keyboard focus only in an active window, so the key press has to wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        QVERIFY(!list.focusedKey().isEmpty());
        int focused = 0;
        for (int i = 0; i < iface->childCount(); ++i)
            focused += iface->child(i)->state().focused ? 1 : 0;
        // Counting the focused children catches two focused lines as well as none.
        QCOMPARE(focused, 1);
    }

    // The workspace is declared before the window, so the list, a child of the window, is
    // destroyed while the state it points to still exists.
    void messageRows()
    {
        StubWorkspace ws;
        QVERIFY(ws.start());
        QWidget window;
        window.resize(600, 400);
        auto* list = new MessageList(ws.state.get(), "C1", "msglist-C1", &window);
        list->setGeometry(0, 0, 600, 400);
        QList<Message> messages;
        for (int i = 0; i < 40; ++i)
            messages.append(message(i));
        // One message carries everything that adds to a spoken name: markup, a broadcast mention,
        // an escaped ampersand, an edit, two kinds of reaction (2 + 1 = 3) and three replies.
        messages[39] = message(39, {{"text", "*ship* it <!here> &amp; go"},
                                    {"edited_at", "1700030000.000000"},
                                    {"reactions", QJsonArray{QJsonObject{{"name", "tada"}, {"count", 2}},
                                                             QJsonObject{{"name", "eyes"}, {"count", 1}}}},
                                    {"reply_count", 3}});
        MessageList::Config c;
        c.messages = messages;
        list->setConfig(c);
        window.show();
        // Until the list has scrolled to its end, the last child in view is not message 39.
        QTRY_VERIFY(list->isAtBottom());

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Messages"));
        int inView = 0;
        for (int i = 0; i < 40; ++i)
            inView += list->elementRect(keys::messageRow(tsOf(i))).intersects(list->viewport()->rect());
        // Both bounds matter: with no row or all 40 rows in view, the comparison of counts would
        // say nothing about clipping.
        QVERIFY(inView > 0 && inView < 40);
        QCOMPARE(iface->childCount(), inView);

        QAccessibleInterface* last = iface->child(iface->childCount() - 1);
        QCOMPARE(last->role(), QAccessible::ListItem);
        const QString time = formatMessageTime(messages[39].time(), false);
        QCOMPARE(last->text(QAccessible::Name),
                 "ann, " + time + ", ship it @here & go, edited, 3 reactions, 3 replies");
        // section drops author and time and leaves the text. The view ends at message 39, so with
        // 6 rows in view the first one is message 34.
        QCOMPARE(iface->child(0)->text(QAccessible::Name).section(", ", 2),
                 QStringLiteral("message %1").arg(40 - inView));

        // The keyed elements: the author, both reaction chips and the thread summary, each pressable.
        QVERIFY(childNamed(last, ":tada: reaction, 2"));
        QVERIFY(childNamed(last, ":eyes: reaction, 1"));
        QAccessibleInterface* thread = childNamed(last, "3 replies");
        QVERIFY(thread);
        QCOMPARE(thread->role(), QAccessible::Button);
        press(thread);
        QTRY_COMPARE(ws.state->threadTs(), std::optional<QString>(tsOf(39)));

        // A message that goes away leaves an invalid interface, not a stale one.
        messages.removeLast();
        c.messages = messages;
        list->setConfig(c);
        // The pointer is held across the change on purpose: it must still answer calls after its
        // row is gone, with an empty name.
        QTRY_VERIFY(!last->isValid());
        QCOMPARE(last->text(QAccessible::Name), QString());
    }

    // The list has no messages and is not shown, so its name cannot depend on rows. What sets it
    // apart from the list named "Messages" is the "threadlist-" key.
    void threadRepliesAreNamedAsSuch()
    {
        StubWorkspace ws;
        QVERIFY(ws.start());
        MessageList list(ws.state.get(), "C1", "threadlist-" + tsOf(1));
        QCOMPARE(QAccessible::queryAccessibleInterface(&list)->text(QAccessible::Name),
                 QStringLiteral("Thread replies"));
    }

    void rowListRows()
    {
        RowListView list;
        list.resize(300, 300);
        QList<qsizetype> activated;
        RowListView::Delegate d;
        d.height = [](qsizetype, int) { return 30; };
        d.paint = [](QPainter&, qsizetype, const QRect&, bool) {};
        // Row 2 gets a second key, "row-focused", and is the row expected to report the focused
        // state below.
        d.keys = [](qsizetype i) {
            QStringList k{QStringLiteral("row-%1").arg(i)};
            if (i == 2)
                k.append(QStringLiteral("row-focused"));
            return k;
        };
        d.activate = [&](qsizetype i) { activated.append(i); };
        d.accessibleName = [](qsizetype i) { return QStringLiteral("Row number %1").arg(i); };
        list.setRows(100, d);
        list.show();

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
        QCOMPARE(iface->role(), QAccessible::List);
        // 300 pixels hold ten rows of 30, so 10 of the 100 rows are children.
        QCOMPARE(iface->childCount(), 10);
        QCOMPARE(iface->child(3)->text(QAccessible::Name), QStringLiteral("Row number 3"));
        QVERIFY(iface->child(2)->state().focused);
        QVERIFY(!iface->child(3)->state().focused);
        press(iface->child(4));
        // The activation is compared without waiting, so the press has to call the delegate before
        // it returns.
        QCOMPARE(activated, QList<qsizetype>{4});
    }

    // The switcher's painted results: one item per entry in view, named as shown, the highlighted
    // one focused; the names follow the query.
    void switcherRows()
    {
        StubWorkspace ws;
        QVERIFY(ws.start());
        QWidget host;
        host.resize(1000, 700);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QuickSwitcher* s = showQuickSwitcher(&host, ws.state.get());
        QVERIFY(s && QTest::qWaitForWindowExposed(s));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(s->list());
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->childCount(), int(s->entries().size()));
        QCOMPARE(iface->child(0)->role(), QAccessible::ListItem);
        QVERIFY(iface->child(0)->text(QAccessible::Name).startsWith(QStringLiteral("#general")));
        QVERIFY(childNamed(iface, QStringLiteral("ann")));

        QTest::keyClicks(s->field(), "an");
        // The interface fetched before typing is used again, so its children must follow the
        // filtered entries. "an" occurs in "ann" but not in "general", which is why one stays and
        // the other goes.
        QCOMPARE(iface->childCount(), int(s->entries().size()));
        QVERIFY(childNamed(iface, QStringLiteral("ann")));
        QVERIFY(!childNamed(iface, QStringLiteral("#general")));
        const int highlighted = s->list()->highlighted();
        // highlighted is an index into the entries and is used as a child index, so it must not be
        // negative.
        QVERIFY(highlighted >= 0);
        QVERIFY(iface->child(highlighted)->state().focused);
    }

    void iconButtonsAreNamedByTheirToolTip()
    {
        QToolButton icon;
        setPlainToolTip(&icon, "Add <channels>");
        // The name is the text as given, with its angle brackets intact, whatever form the tooltip
        // itself takes.
        QCOMPARE(icon.accessibleName(), QStringLiteral("Add <channels>"));
        icon.setToolTip("Hide");
        // A name taken from a tooltip is not final: a later tooltip replaces it.
        QCOMPARE(icon.accessibleName(), QStringLiteral("Hide"));

        QToolButton glyph;
        // U+E145 lies in Unicode's private use area, so the button has text but no words a screen
        // reader could speak.
        glyph.setText(QString(QChar(0xE145)));
        glyph.setToolTip("New message");
        QCOMPARE(glyph.accessibleName(), QStringLiteral("New message"));

        // Words on the button, or a name the code chose, stay.
        QToolButton worded;
        worded.setText("Send");
        worded.setToolTip("Send the message");
        // An empty accessible name lets Qt fall back on the button's own text, "Send".
        QCOMPARE(worded.accessibleName(), QString());
        QToolButton named;
        named.setAccessibleName("Close");
        named.setToolTip("Close the panel");
        QCOMPARE(named.accessibleName(), QStringLiteral("Close"));
    }
};

OSTREL_GUI_TEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
