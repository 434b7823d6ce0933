// The status dialog's outcomes and the announcement banner.

#include "dialogs/status_dialog.h"
#include "shell/announcement_banner.h"
#include "support/test_support.h"
#include "tst_workspace_fixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ostrel;
using namespace wsfixture;

class TstSidebarViewStatus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::disableProxy(); }
    void saveOutcomes_data();
    void saveOutcomes();
    void clearAndFailure();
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

    QTest::newRow("empty text still sets") << 0 << ""
                                           << "" << QByteArray("speech_balloon") << "" << 0;
    QTest::newRow("trimmed, one hour") << 1 << "  lunch  "
                                       << "coffee" << QByteArray("coffee") << "lunch" << 60;
    QTest::newRow("today is 1440 minutes") << 3 << "off"
                                           << "palm_tree" << QByteArray("palm_tree") << "off" << 1440;
}

void TstSidebarViewStatus::saveOutcomes()
{
    QFETCH(QString, tile);
    QFETCH(int, minutes);
    HttpStub stub;
    QVERIFY(stub.listen());
    serve(stub);
    stub.on("GET", "/kavro/status", HttpStub::json(R"({"status":null})"));
    stub.on("PUT", "/kavro/status", [](const ostrel::test::StubRequest& r) {
        return HttpStub::json(compact({{"status", QJsonDocument::fromJson(r.body).object()}}));
    });
    auto state = makeStore(stub);
    QVERIFY(bootstrap(*state));

    StatusDialog dialog(state.get());
    dialog.show();
    QCOMPARE(dialog.chosenEmoji(), QString("speech_balloon"));
    QVERIFY(!dialog.findChild<QPushButton*>("status-clear"));
    auto* field = dialog.findChild<QLineEdit*>("status-text-field");
    QCOMPARE(field->text(), QString());
    QCOMPARE(field->maxLength(), 100);
    if (!tile.isEmpty())
        QTest::mouseClick(dialog.findChild<QPushButton*>("status-emoji-" + tile), Qt::LeftButton);
    QTest::keyClicks(field, fetch<QString>("typed"));
    dialog.findChild<QComboBox*>()->setCurrentIndex(fetch<int>("expiryIndex"));

    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QTest::mouseClick(dialog.findChild<QPushButton*>("status-save"), Qt::LeftButton);
    QTRY_VERIFY(!dialog.isVisible());
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    QCOMPARE(countRequests(stub, "PUT", "/kavro/status"), 1);
    const QJsonObject sent = QJsonDocument::fromJson(stub.lastRequest().body).object();
    QCOMPARE(sent.value("emoji").toString().toUtf8(), fetch<QByteArray>("emoji"));
    QCOMPARE(sent.value("text").toString(), fetch<QString>("text"));
    QCOMPARE(sent.contains("expires_at"), minutes > 0);
    if (minutes > 0) {
        const QDateTime expires = QDateTime::fromString(sent.value("expires_at").toString(), Qt::ISODate);
        QCOMPARE(expires.timeSpec(), Qt::UTC);
        QVERIFY(expires >= before.addSecs(minutes * 60) && expires <= after.addSecs(minutes * 60));
    }
    QCOMPARE(state->myStatus().emoji().toUtf8(), fetch<QByteArray>("emoji"));
}

void TstSidebarViewStatus::clearAndFailure()
{
    HttpStub stub;
    QVERIFY(stub.listen());
    serve(stub); // status: tea, "brb"
    stub.on("PUT", "/kavro/status", HttpStub::json(500, R"({"error":"boom"})"));
    stub.on("DELETE", "/kavro/status", HttpStub::json(R"({})"));
    auto state = makeStore(stub);
    QVERIFY(bootstrap(*state));
    QTRY_COMPARE(state->myStatus().text(), QString("brb"));

    StatusDialog dialog(state.get());
    dialog.show();
    QCOMPARE(dialog.chosenEmoji(), QString("tea"));
    auto* field = dialog.findChild<QLineEdit*>("status-text-field");
    QCOMPARE(field->text(), QString("brb"));
    // A refused save keeps the dialog and what was typed.
    field->setText("gone");
    QVERIFY(finish(dialog.save()));
    QCOMPARE(countRequests(stub, "PUT", "/kavro/status"), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(field->text(), QString("gone"));

    QTest::mouseClick(dialog.findChild<QPushButton*>("status-clear"), Qt::LeftButton);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(countRequests(stub, "DELETE", "/kavro/status"), 1);
    QVERIFY(!state->myStatus().isSet());
}

void TstSidebarViewStatus::banner_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("warning");
    QTest::newRow("warning is amber") << "warning" << true;
    QTest::newRow("info is blue") << "info" << false;
    QTest::newRow("unknown is blue") << "urgent" << false;
}

void TstSidebarViewStatus::banner()
{
    QFETCH(QString, level);
    HttpStub stub;
    QVERIFY(stub.listen());
    serve(stub);
    stub.on("GET", "/kavro/announcement",
            HttpStub::json(compact(
                {{"announcement", QJsonObject{{"id", "a1"}, {"text", "<b>hi</b>"}, {"level", level}}}})));
    stub.on("POST", "/kavro/announcement/dismiss", HttpStub::json(R"({})"));
    auto state = makeStore(stub);
    QVERIFY(bootstrap(*state));
    QTRY_VERIFY(state->announcement().has_value());

    AnnouncementBanner banner(state.get());
    QCOMPARE(banner.isWarning(), fetch<bool>("warning"));
    QCOMPARE(banner.background(), banner.isWarning() ? QColor(0xFFF2C744) : QColor(0xFF1264A3));
    auto* text = banner.findChild<QLabel*>("announcement-text");
    QCOMPARE(text->text(), QString("<b>hi</b>"));
    QCOMPARE(text->textFormat(), Qt::PlainText);

    QTest::mouseClick(banner.findChild<QWidget*>("announcement-dismiss"), Qt::LeftButton);
    QVERIFY(!state->announcement().has_value()); // gone at once
    QTRY_COMPARE(countRequests(stub, "POST", "/kavro/announcement/dismiss"), 1);
}

QTEST_MAIN(TstSidebarViewStatus)
#include "tst_sidebar_view_status.moc"
