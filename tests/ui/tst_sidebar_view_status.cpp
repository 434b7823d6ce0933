// The status dialog's outcomes and the announcement banner.

#include "common/busy_button.h"
#include "common/element_keys.h"
#include "dialogs/status_dialog.h"
#include "shell/announcement_banner.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/task_outcome.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

// Each test builds its own StubWorkspace, registers its HTTP answers before start(), then works a
// real dialog or banner with clicks and keys. The checks compare three things: what the widget
// shows, which requests the stub counted, and what the workspace state holds afterwards. The _data
// methods fill the table for the test of the same name, which runs once per row.
class TstSidebarViewStatus : public QObject
{
    Q_OBJECT
private slots:
    void saveOutcomes_data();
    void saveOutcomes();
    void clearAndFailure();
    void oneRequestAtATime_data();
    void oneRequestAtATime();
    void banner_data();
    void banner();
};

void TstSidebarViewStatus::saveOutcomes_data()
{
    QTest::addColumn<int>("expiryIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QByteArray>("emoji");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");

    // An empty tile means no emoji is clicked, so the preselected speech_balloon is what must go
    // out. Zero minutes stands for a request without expires_at.
    QTest::newRow("empty text still sets") << 0 << ""
                                           << "" << QByteArray("speech_balloon") << "" << 0;
    // "  lunch  " must reach the server as "lunch", and expiry index 1 must put expires_at 60
    // minutes ahead.
    QTest::newRow("trimmed, one hour") << 1 << "  lunch  "
                                       << "coffee" << QByteArray("coffee") << "lunch" << 60;
    // The expected expiry is a full 24 hours after the save, not the coming midnight.
    QTest::newRow("today is 1440 minutes") << 3 << "off"
                                           << "palm_tree" << QByteArray("palm_tree") << "off" << 1440;
}

void TstSidebarViewStatus::saveOutcomes()
{
    QFETCH(QString, tile);
    QFETCH(int, minutes);
    StubWorkspace ws;
    // A null status makes the dialog open in its unset form: default emoji, empty text, no Clear
    // button.
    ws.stub.on("GET", "/kavro/status", HttpStub::json(R"({"status":null})"));
    // The answer echoes the request body as the new status, so the state check at the end sees
    // whatever the dialog sent.
    ws.stub.on("PUT", "/kavro/status", [](const ostrel::test::StubRequest& r) {
        return HttpStub::json(compact({{"status", QJsonDocument::fromJson(r.body).object()}}));
    });
    QVERIFY(ws.start());

    StatusDialog dialog(ws.state.get());
    dialog.show();
    QCOMPARE(dialog.chosenEmoji(), QString("speech_balloon"));
    // findByKey, because null is the expected result here.
    QVERIFY(!findByKey<QPushButton>(dialog, keys::statusClear));
    auto* field = byKey<QLineEdit>(dialog, keys::statusTextField);
    QCOMPARE(field->text(), QString());
    QCOMPARE(field->maxLength(), 100);
    if (!tile.isEmpty())
        QTest::mouseClick(byKey<QPushButton>(dialog, keys::statusEmoji(tile)), Qt::LeftButton);
    QTest::keyClicks(field, fetch<QString>("typed"));
    dialog.findChild<QComboBox*>()->setCurrentIndex(fetch<int>("expiryIndex"));

    // The second of slack on both sides allows for a timestamp in whole seconds. A one-hour save
    // at 10:00:00.700 sent as 11:00:00 still lies after the lower bound of 10:59:59.700.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    if (tile.isEmpty()) {
        QTest::mouseClick(byKey<QPushButton>(dialog, keys::statusSave), Qt::LeftButton);
    } else {
        // Return with the chosen tile still focused saves.
        auto* chosen = byKey<QPushButton>(dialog, keys::statusEmoji(tile));
        // A focused auto-default QPushButton takes Return as a click on itself, which would pick
        // the tile again and leave the dialog open.
        chosen->setFocus();
        QTest::keyClick(chosen, Qt::Key_Return);
    }
    QTRY_VERIFY(!dialog.isVisible());
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    QCOMPARE(countRequests(ws.stub, "PUT", "/kavro/status"), 1);
    // Relies on the PUT being the last request the stub received; a further request after the save
    // would make the checks below read the wrong body.
    const QJsonObject sent = QJsonDocument::fromJson(ws.stub.lastRequest().body).object();
    QCOMPARE(sent.value("emoji").toString().toUtf8(), fetch<QByteArray>("emoji"));
    QCOMPARE(sent.value("text").toString(), fetch<QString>("text"));
    // Without an expiry the key must be absent altogether, not null or zero.
    QCOMPARE(sent.contains("expires_at"), minutes > 0);
    if (minutes > 0) {
        const QDateTime expires = QDateTime::fromString(sent.value("expires_at").toString(), Qt::ISODate);
        // An ISO string without a zone mark parses as local time, so this fails if the dialog
        // leaves the mark out.
        QCOMPARE(expires.timeSpec(), Qt::UTC);
        QVERIFY(expires >= before.addSecs(minutes * 60) && expires <= after.addSecs(minutes * 60));
    }
    QCOMPARE(ws.state->myStatus().emoji().toUtf8(), fetch<QByteArray>("emoji"));
}

void TstSidebarViewStatus::clearAndFailure()
{
    StubWorkspace ws; // status: tea, "brb"
    // PUT fails and DELETE succeeds, so one dialog can go through a refused save and then a clear.
    ws.stub.on("PUT", "/kavro/status", HttpStub::json(500, R"({"error":"boom"})"));
    ws.stub.on("DELETE", "/kavro/status", HttpStub::json(R"({})"));
    QVERIFY(ws.start());
    // The prefilled emoji and text are checked right after the dialog is built, so the status has
    // to be there first.
    QTRY_COMPARE(ws.state->myStatus().text(), QString("brb"));

    StatusDialog dialog(ws.state.get());
    dialog.show();
    QCOMPARE(dialog.chosenEmoji(), QString("tea"));
    auto* field = byKey<QLineEdit>(dialog, keys::statusTextField);
    QCOMPARE(field->text(), QString("brb"));
    // A refused save keeps the dialog and what was typed.
    field->setText("gone");
    // Calling save() directly gives the test a result to wait for, which a click would not. The
    // count below also shows that a refusal is not retried.
    QCOMPARE(outcome(dialog.save()), QStringLiteral("ApiError"));
    QCOMPARE(countRequests(ws.stub, "PUT", "/kavro/status"), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(field->text(), QString("gone"));

    QTest::mouseClick(byKey<QPushButton>(dialog, keys::statusClear), Qt::LeftButton);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(countRequests(ws.stub, "DELETE", "/kavro/status"), 1);
    // The DELETE's answer carries no status, yet the state must end up unset.
    QVERIFY(!ws.state->myStatus().isSet());
}

void TstSidebarViewStatus::oneRequestAtATime_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("refused");
    QTest::newRow("save") << QString(keys::statusSave) << false;
    QTest::newRow("clear") << QString(keys::statusClear) << false;
    QTest::newRow("save refused") << QString(keys::statusSave) << true;
}

// While Save or Clear waits for the server, its button spins and both ignore clicks: two clicks
// send one request. A refusal gives the buttons back.
void TstSidebarViewStatus::oneRequestAtATime()
{
    QFETCH(QString, button);
    QFETCH(bool, refused);
    // Both held answers share this gate, so neither PUT nor DELETE completes until open() is
    // called.
    auto gate = std::make_shared<StubGate>();
    StubWorkspace ws; // status: tea, "brb"
    const StubResponse answer = refused ? HttpStub::json(500, R"({"error":"boom"})")
                                        : HttpStub::json(R"({"status":{"emoji":"tea","text":"x"}})");
    ws.stub.on("PUT", "/kavro/status", StubResponse::heldBy(gate, answer));
    // Only the PUT follows `refused`; a refused row for Clear would need a different answer here.
    ws.stub.on("DELETE", "/kavro/status", StubResponse::heldBy(gate, HttpStub::json(R"({})")));
    QVERIFY(ws.start());
    // Clear exists only while a status is set, and the lookups below need both buttons.
    QTRY_VERIFY(ws.state->myStatus().isSet());
    StatusDialog dialog(ws.state.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pressed = byKey<QPushButton>(dialog, button);
    auto* other =
        byKey<QPushButton>(dialog, button == keys::statusSave ? keys::statusClear : keys::statusSave);
    // A button that is not a BusyButton counts as not busy.
    const auto busy = [](QPushButton* b) {
        const auto* spinning = qobject_cast<BusyButton*>(b);
        return spinning && spinning->isBusy();
    };
    const QByteArray method = button == keys::statusSave ? "PUT" : "DELETE";
    // Counts both methods, so a click that gets through on the other button shows up too.
    const auto sent = [&] {
        return countRequests(ws.stub, "PUT", "/kavro/status") +
               countRequests(ws.stub, "DELETE", "/kavro/status");
    };

    QTest::mouseClick(pressed, Qt::LeftButton);
    QTRY_COMPARE(countRequests(ws.stub, method, "/kavro/status"), 1);
    // Sampled while the request is surely held and before the extra clicks, then verified once the
    // count is known.
    const bool shownBusy = busy(pressed) && !pressed->isEnabled() && !busy(other) && !other->isEnabled();
    QTest::mouseClick(pressed, Qt::LeftButton);
    QTest::mouseClick(other, Qt::LeftButton);
    // Any second request would be on its way by the time the stub has answered a status read.
    QVERIFY(finish(ws.state->loadMyStatus()));
    QCOMPARE(sent(), 1);
    QVERIFY(shownBusy);
    gate->open();
    if (refused) {
        QTRY_VERIFY(!busy(pressed));
        QVERIFY(pressed->isEnabled() && other->isEnabled());
        QVERIFY(dialog.isVisible());
    } else {
        QTRY_VERIFY(!dialog.isVisible());
    }
    // Counted again after the answer, in case an ignored click was merely queued and went out once
    // the first request ended.
    QCOMPARE(sent(), 1);
}

void TstSidebarViewStatus::banner_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("warning");
    QTest::newRow("warning is amber") << "warning" << true;
    QTest::newRow("info is blue") << "info" << false;
    // A level the client does not know falls back to the info look instead of failing.
    QTest::newRow("unknown is blue") << "urgent" << false;
}

void TstSidebarViewStatus::banner()
{
    QFETCH(QString, level);
    StubWorkspace ws;
    ws.stub.on("GET", "/kavro/announcement",
               HttpStub::json(compact(
                   {{"announcement", QJsonObject{{"id", "a1"}, {"text", "<b>hi</b>"}, {"level", level}}}})));
    ws.stub.on("POST", "/kavro/announcement/dismiss", HttpStub::json(R"({})"));
    QVERIFY(ws.start());
    // The banner's colours and text are read as soon as it is built, so the announcement must have
    // arrived.
    QTRY_VERIFY(ws.state->announcement().has_value());

    AnnouncementBanner banner(ws.state.get());
    QCOMPARE(banner.isWarning(), fetch<bool>("warning"));
    QCOMPARE(banner.background(), banner.isWarning() ? QColor(0xFFF2C744) : QColor(0xFF1264A3));
    auto* text = byKey<QLabel>(banner, keys::announcementText);
    QCOMPARE(text->text(), QString("<b>hi</b>"));
    // With rich text the label would render the tags as bold; plain text shows the server's string
    // literally.
    QCOMPARE(text->textFormat(), Qt::PlainText);

    QTest::mouseClick(byKey(banner, keys::announcementDismiss), Qt::LeftButton);
    // No waiting here: the click itself must empty the state, before the server has answered the
    // POST.
    QVERIFY(!ws.state->announcement().has_value()); // gone at once
    QTRY_COMPARE(countRequests(ws.stub, "POST", "/kavro/announcement/dismiss"), 1);
}

OSTREL_GUI_TEST_MAIN(TstSidebarViewStatus)
#include "tst_sidebar_view_status.moc"
