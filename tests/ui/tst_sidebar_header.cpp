// The sidebar's workspace header as a member meets it: the name at narrow widths.

#include "sidebar/sidebar_view.h"
#include "support/test_support.h"
#include "tst_shown_text.h"
#include "tst_workspace_fixture.h"

#include <QTest>

using namespace ostrel;
using namespace wsfixture;

class TstSidebarHeader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::disableProxy(); }
    void workspaceNameElides_data();
    void workspaceNameElides();
};

void TstSidebarHeader::workspaceNameElides_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    QTest::newRow("narrowest sidebar") << 180 << true;
    QTest::newRow("default sidebar") << 260 << false;
}

void TstSidebarHeader::workspaceNameElides()
{
    QFETCH(int, width);
    QFETCH(bool, cut);
    HttpStub stub;
    QVERIFY(stub.listen());
    serve(stub);
    auto state = makeStore(stub);
    QVERIFY(bootstrap(*state));
    SidebarView view(state.get());
    view.resize(width, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    auto* name = view.findChild<QLabel*>("workspace-name");
    QCOMPARE(name->text(), QString("Vennick"));
    const QString shown = test::shownText(name);
    QVERIFY2(test::shownTextFits(name), qPrintable(shown));
    if (cut) {
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(QString("Vennick").startsWith(shown.chopped(1)));
    } else {
        QCOMPARE(shown, QString("Vennick"));
    }
}

QTEST_MAIN(TstSidebarHeader)
#include "tst_sidebar_header.moc"
