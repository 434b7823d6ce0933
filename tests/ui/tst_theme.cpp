// The palettes as views see them, and how a palette change reaches every view.

#include "app_controllers.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/theme_scope.h"
#include "theme_controller.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace ostrel;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(OstrelPalette)

namespace {

// Counts its paint events and remembers the brand colour it saw last.
class PaintProbe : public QWidget
{
public:
    int paints = 0;
    QColor seen;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        seen = OstrelTheme::of(this).brand;
    }
};

} // namespace

class TstTheme : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void textStylesAndShadows();
    void paletteChangeRepaintsEveryView();
    void motion();
    void fontsFallBackQuietly();
};

void TstTheme::tokens_data()
{
    QTest::addColumn<OstrelPalette>("palette");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QRgb>("brand");
    QTest::addColumn<QRgb>("sidebarHover");
    QTest::addColumn<QRgb>("sidebarText");
    QTest::addColumn<QRgb>("selection");
    QTest::addColumn<QRgb>("surface");
    QTest::addColumn<QRgb>("unreadDivider");
    QTest::newRow("dark") << OstrelPalette::dark << "dark" << true << QRgb(0xFF4A154B) << QRgb(0x14F8F8F8)
                          << QRgb(0xFFB9BABD) << QRgb(0xFF1264A3) << QRgb(0xFF1A1D21) << QRgb(0xFFDE678A);
    QTest::newRow("aubergineLight") << OstrelPalette::aubergineLight << "aubergineLight" << false
                                    << QRgb(0xFF611F69) << QRgb(0x0F454447) << QRgb(0xB31D1C1D)
                                    << QRgb(0xFF1264A3) << QRgb(0xFFFFFFFF) << QRgb(0xFFE01E5A);
    QTest::newRow("aubergineDark") << OstrelPalette::aubergineDark << "aubergineDark" << false
                                   << QRgb(0xFF4A154B) << QRgb(0xFF350D36) << QRgb(0xFFBCABBC)
                                   << QRgb(0xFF1164A3) << QRgb(0xFFFFFFFF) << QRgb(0xFFE01E5A);
}

void TstTheme::tokens()
{
    QFETCH(OstrelPalette, palette);
    QFETCH(QString, name);
    QFETCH(bool, dark);
    QFETCH(QRgb, brand);
    QFETCH(QRgb, sidebarHover);
    QFETCH(QRgb, sidebarText);
    QFETCH(QRgb, selection);
    QFETCH(QRgb, surface);
    QFETCH(QRgb, unreadDivider);
    const OstrelTheme& t = OstrelTheme::forPalette(palette);
    QCOMPARE(t.name, name);
    QCOMPARE(t.isDark, dark);
    QCOMPARE(t.brand.rgba(), brand);
    QCOMPARE(t.sidebarHover.rgba(), sidebarHover);
    QCOMPARE(t.sidebarText.rgba(), sidebarText);
    QCOMPARE(t.selection.rgba(), selection);
    QCOMPARE(t.surface.rgba(), surface);
    QCOMPARE(t.unreadDivider.rgba(), unreadDivider);
    // The toolkit palette follows the theme.
    const QPalette p = toolkitPalette(t);
    QCOMPARE(p.color(QPalette::Window).rgba(), surface);
    QCOMPARE(p.color(QPalette::Text), t.text);
    QCOMPARE(p.color(QPalette::Highlight), t.brand);
}

void TstTheme::textStylesAndShadows()
{
    const OstrelTheme& light = OstrelTheme::forPalette(OstrelPalette::aubergineLight);
    const OstrelTheme& dark = OstrelTheme::forPalette(OstrelPalette::dark);
    QCOMPARE(light.messageBody.color, light.text);
    QCOMPARE(light.messageBody.lineHeight, 1.46);
    QCOMPARE(light.channelTitle.pixelSize, 18);
    QCOMPARE(light.channelTitle.weight, int(QFont::Black));
    QCOMPARE(dark.timestamp.color, dark.textMuted);
    QCOMPARE(dark.sidebarItemUnread.color, dark.sidebarTextUnread);
    QCOMPARE(dark.sidebarItemSelected.color, QColor(Qt::white));
    QCOMPARE(dark.sectionHeader.pixelSize, 13);
    QCOMPARE(dark.sectionHeader.weight, int(QFont::Bold));
    QCOMPARE(light.senderName.font().families().value(0), QString("Lato"));

    QCOMPARE(light.shadowResting.size(), 2);
    QCOMPARE(light.shadowResting[0].color.rgb(), QColor::fromRgba(0xFF1A0A1B).rgb());
    QVERIFY(qAbs(light.shadowResting[0].color.alphaF() - 0.09) < 0.01);
    QCOMPARE(light.shadowResting[0].offset, QPointF(0, 2));
    QCOMPARE(light.shadowResting[0].blur, 10.0);
    QCOMPARE(dark.shadowResting[1].color.rgb(), QColor(Qt::black).rgb());
    QVERIFY(qAbs(dark.shadowResting[1].color.alphaF() - 0.28) < 0.01);
    QCOMPARE(dark.shadowPopover[0].offset, QPointF(0, 10));
    QCOMPARE(dark.shadowPopover[0].blur, 24.0);
    QVERIFY(qAbs(dark.shadowPopover[0].color.alphaF() - 0.56) < 0.01);
    QVERIFY(qAbs(light.shadowPopover[1].color.alphaF() - 0.1) < 0.01);
}

void TstTheme::paletteChangeRepaintsEveryView()
{
    ThemeController& modes = appTheme();
    modes.setMode(OstrelMode::aubergineDark);
    ThemeScope& scope = ThemeScope::instance();
    scope.apply();
    QCOMPARE(scope.theme().name, QString("aubergineDark"));

    QWidget window;
    window.resize(300, 200);
    auto* a = new PaintProbe;
    auto* b = new PaintProbe;
    a->setParent(&window);
    b->setParent(&window);
    a->setGeometry(0, 0, 100, 100);
    b->setGeometry(150, 0, 100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(a->paints > 0 && b->paints > 0);
    const int aBefore = a->paints;
    const int bBefore = b->paints;

    QSignalSpy changed(&scope, &ThemeScope::changed);
    modes.setMode(OstrelMode::dark);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             OstrelTheme::forPalette(OstrelPalette::dark).surface);
    QTRY_VERIFY(a->paints > aBefore && b->paints > bBefore);
    QCOMPARE(a->seen, OstrelTheme::forPalette(OstrelPalette::dark).brand);

    // The same palette again (a mode whose palette does not change) is no change.
    modes.setMode(OstrelMode::aubergineLight);
    modes.setMode(OstrelMode::aubergineDark);
    QCOMPARE(changed.size(), 2);
}

void TstTheme::motion()
{
    qunsetenv("OSTREL_REDUCE_MOTION");
    QCOMPARE(ostrelMotion(), 140ms);
    qputenv("OSTREL_REDUCE_MOTION", "1");
    QCOMPARE(ostrelMotion(), 0ms);
    qputenv("OSTREL_REDUCE_MOTION", "0");
    QCOMPARE(ostrelMotion(), 140ms);
    qunsetenv("OSTREL_REDUCE_MOTION");
}

void TstTheme::fontsFallBackQuietly()
{
    QFont f = textFont(15);
    QCOMPARE(f.families(), (QStringList{"Lato", "Noto Color Emoji"}));
    QCOMPARE(iconFont(20).family(), QString("Material Icons"));
}

QTEST_MAIN(TstTheme)
#include "tst_theme.moc"
