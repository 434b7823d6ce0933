// The channel members dialog: the members in the order received with "(you)" for the signed-in
// member and "unknown" for an unknown one, "No members yet.", and the two failure texts.

#include "common/element_keys.h"
#include "common/elided_label.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "timeline/channel_members_dialog.h"

#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

// Checks the dialog that showChannelMembers builds from a members answer, end to end over HTTP.
// Each test makes its own StubWorkspace, adds its routes on top of the defaults, runs the start-up
// load, then drives the dialog's task with run() and reads the widgets by their keys. No state
// passes between tests, so they can run alone or in any order. The routes a test replaces must be
// in place before start() when the start-up load reads them.
class TstChannelMembers : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("answer"); // "" drops the connection
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines"); // member lines' texts, or the one body text
        // The names come from the default users: u2 is "ann", u1 is the store's own identity and
        // so gets "(you)", and zz is in no user list.
        QTest::newRow("members") << QByteArray(R"({"members":[{"user":"u2"},{"user":"u1"},{"user":"zz"}]})")
                                 << 200 << "C1"
                                 << "Members of #general" << QStringList{"ann", "me (you)", "unknown"};
        // D1 has no name in the default conversations, so the title has no "of #..." part.
        QTest::newRow("direct") << QByteArray(R"({"members":[{"user":"u2"}]})") << 200 << "D1"
                                << "Members" << QStringList{"ann"};
        QTest::newRow("empty") << QByteArray(R"({"members":[]})") << 200 << "C1"
                               << "Members of #general" << QStringList{"No members yet."};
        QTest::newRow("refused") << QByteArray(R"({"error":"not_in_channel"})") << 403 << "C1"
                                 << "Members of #general"
                                 << QStringList{"Could not load members (not_in_channel, http 403)."};
        // The status is never read here: an empty answer selects the dropped connection.
        QTest::newRow("unreachable") << QByteArray() << 0 << "C1"
                                     << "Members of #general"
                                     << QStringList{"Could not load members: server unreachable."};
    }
    void outcomes()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, conversation);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        StubWorkspace ws;
        const QByteArray path = "/kavro/conversations/" + conversation.toUtf8() + "/members";
        // The "empty" row still takes the JSON branch, because its body is a non-empty object
        // holding an empty list.
        ws.stub.on("GET", path, answer.isEmpty() ? StubResponse::drop() : HttpStub::json(status, answer));
        QVERIFY(ws.start());
        std::optional<Conversation> conv;
        for (const Conversation& c : ws.state->conversations()) {
            if (c.id() == conversation)
                conv = c;
        }
        // Ends the row here if the store lacks the conversation, before *conv is read.
        QVERIFY(conv);
        QWidget host;
        host.show();
        // The failure rows need a dialog too: an error thrown out of the task would be rethrown by
        // run() and never reach the text checks.
        QDialog* dialog = run(showChannelMembers(&host, ws.state.get(), *conv));
        QVERIFY(dialog);
        QCOMPARE(byKey<QLabel>(dialog, "channel-members-title")->text(), title);
        // Error, empty text and member lines go into one list, so a dialog showing two of them at
        // once fails the comparison.
        QStringList shown;
        if (auto* error = findByKey<QLabel>(dialog, "channel-members-error"))
            shown.append(error->text());
        if (auto* empty = findByKey<QLabel>(dialog, "channel-members-empty"))
            shown.append(empty->text());
        // Collects in this fixed order, whatever the layout, and skips ids without a line: the
        // "direct" row gives just "ann". Position on screen therefore needs its own check below.
        for (const QString& id : QStringList{"u2", "u1", "zz"}) {
            if (auto* line = findByKey<QWidget>(dialog, keys::channelMember(id)))
                shown.append(line->findChildren<QLabel*>().value(0)->text());
        }
        if (conversation == QLatin1String("C1") && shown.size() == 3) {
            // In the order received.
            const QList<QWidget*> order{byKey<QWidget>(dialog, keys::channelMember("u2")),
                                        byKey<QWidget>(dialog, keys::channelMember("u1"))};
            QVERIFY(order.at(0)->y() < order.at(1)->y());
        }
        QCOMPARE(shown, lines);
        dialog->close();
    }

    // A name too long for the dialog is cut in its line; the list never scrolls sideways. The title
    // carries the person icon.
    void longNamesAreCut()
    {
        StubWorkspace ws;
        const QString longName =
            QStringLiteral("Maximilian Alexander Bartholomew-Featherstonehaugh the Third");
        // Must come before start(), which loads the users; u4 is not among the default ones.
        ws.stub.on("GET", "/kavro/users",
                   HttpStub::json(compact(
                       {{"users", QJsonArray{QJsonObject{{"id", "u1"}, {"display_name", "me"}},
                                             QJsonObject{{"id", "u4"}, {"display_name", longName}}}}})));
        ws.stub.on("GET", "/kavro/conversations/C1/members",
                   HttpStub::json(R"({"members":[{"user":"u4"}]})"));
        QVERIFY(ws.start());
        QWidget host;
        host.show();
        // Only C1's members are routed, so this relies on C1 leading the store's list; it is first
        // in the default answer and has the newest latest_ts.
        QDialog* dialog = run(showChannelMembers(&host, ws.state.get(), ws.state->conversations().first()));
        QVERIFY(dialog);
        // In a window not yet shown, isVisible() is false for every child, so the scroll bar check
        // would pass without proving anything.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (const QScrollArea* scroll : dialog->findChildren<QScrollArea*>())
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        auto* name = byKey<QWidget>(dialog, keys::channelMember("u4"))->findChild<ElidedLabel*>();
        QVERIFY(name);
        // The label keeps the whole name as its text; only the drawing is cut, which isElided()
        // reports.
        QCOMPARE(name->text(), longName);
        QVERIFY(name->isElided());
        auto* icon = findByKey<QLabel>(dialog, "channel-members-icon");
        QVERIFY(icon && !icon->pixmap().isNull());
        dialog->close();
    }

    // The view went away while the members loaded: no dialog.
    void noDialogWhenTheViewIsGone()
    {
        StubWorkspace ws;
        ws.stub.on("GET", "/kavro/conversations/C1/members", HttpStub::json(R"({"members":[]})"));
        QVERIFY(ws.start());
        auto host = std::make_unique<QWidget>();
        host->show();
        // A QCoro task starts running when called, so the host is still alive for the first part,
        // up to the first wait.
        auto task = showChannelMembers(host.get(), ws.state.get(), ws.state->conversations().first());
        // No event loop has run since the call, so the answer cannot have been handled before the
        // host goes.
        host.reset();
        QCOMPARE(run(std::move(task)), static_cast<QDialog*>(nullptr));
    }
};

// Widgets need a QApplication, hence the GUI variant of the macro.
OSTREL_GUI_TEST_MAIN(TstChannelMembers)
#include "tst_channel_members.moc"
