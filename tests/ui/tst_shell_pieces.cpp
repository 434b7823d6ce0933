// Pieces of the shell around the sidebar: a long announcement.

#include "shell/announcement_banner.h"
#include "support/test_support.h"
#include "tst_shown_text.h"
#include "tst_workspace_fixture.h"

#include <QLabel>
#include <QTest>

using namespace ostrel;
using namespace wsfixture;

class TstShellPieces : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::disableProxy(); }
    void longAnnouncementElides();
};

void TstShellPieces::longAnnouncementElides()
{
    const QString text = "Scheduled maintenance tonight from 22:00 to 23:30 UTC: messages sent "
                         "while it runs arrive once it is over, and huddles end early.";
    HttpStub stub;
    QVERIFY(stub.listen());
    serve(stub);
    stub.on("GET", "/kavro/announcement",
            HttpStub::json(compact({{"announcement", QJsonObject{{"id", "a1"}, {"text", text}}}})));
    auto state = makeStore(stub);
    QVERIFY(bootstrap(*state));
    QTRY_VERIFY(state->announcement().has_value());

    AnnouncementBanner banner(state.get());
    banner.resize(480, AnnouncementBanner::kHeight);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    auto* label = banner.findChild<QLabel*>("announcement-text");
    QCOMPARE(label->text(), text);
    const QString shown = test::shownText(label);
    QVERIFY2(test::shownTextFits(label), qPrintable(shown));
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY(text.startsWith(shown.chopped(1).trimmed()));
    // The dismiss button is still there, right of the text.
    QWidget* dismiss = banner.findChild<QWidget*>("announcement-dismiss");
    QVERIFY(dismiss->isVisible());
    QVERIFY(label->geometry().right() < dismiss->geometry().left());

    // Wide enough, the whole text shows without an ellipsis.
    banner.resize(1400, AnnouncementBanner::kHeight);
    QTRY_COMPARE(test::shownText(label), text);
}

QTEST_MAIN(TstShellPieces)
#include "tst_shell_pieces.moc"
