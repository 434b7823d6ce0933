// The sidebar's workspace header as a member meets it: the name at narrow widths and the
// active-only switch's picture in each state.

#include "sidebar/sidebar_view.h"
#include "support/test_support.h"
#include "tst_shown_text.h"
#include "tst_workspace_fixture.h"

#include <QPainter>
#include <QTest>
#include <QToolButton>

using namespace ostrel;
using namespace wsfixture;

namespace {

// The picture the switch draws, on a transparent square: its icon, or else its text glyph.
QImage glyphImage(const QToolButton* button)
{
    if (!button->icon().isNull())
        return button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(button->font());
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, button->text());
    return image;
}

int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

} // namespace

class TstSidebarHeader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::disableProxy(); }
    void workspaceNameElides_data();
    void workspaceNameElides();
    void activeOnlyGlyphFollowsState();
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

void TstSidebarHeader::activeOnlyGlyphFollowsState()
{
    // On: a filled lightning on a highlighted background; off: only its outline.
    HttpStub stub;
    QVERIFY(stub.listen());
    serve(stub);
    auto state = makeStore(stub);
    QVERIFY(bootstrap(*state));
    SidebarView view(state.get());
    view.resize(260, 400);
    view.show();
    auto* toggle = view.findChild<QToolButton*>("sidebar-active-only-toggle");
    QVERIFY(toggle->findChild<QWidget*>("active-only-off"));
    const QImage off = glyphImage(toggle);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(state->activeOnly());
    QVERIFY(toggle->findChild<QWidget*>("active-only-on"));
    const QImage on = glyphImage(toggle);
    QVERIFY2(on != off, "the switch draws the same picture on and off");
    QVERIFY2(inkedPixels(on) > inkedPixels(off) * 3 / 2,
             qPrintable(QString("filled %1, outline %2").arg(inkedPixels(on)).arg(inkedPixels(off))));
    QVERIFY(inkedPixels(off) > 0);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!state->activeOnly());
    QCOMPARE(glyphImage(toggle), off);
}

QTEST_MAIN(TstSidebarHeader)
#include "tst_sidebar_header.moc"
