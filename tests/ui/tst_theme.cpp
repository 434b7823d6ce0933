// The palettes as views see them, and how a palette change reaches every view.

#include "app_controllers.h"
#include "common/element_keys.h"
#include "support/by_key.h"
#include "support/test_main.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"
#include "theme_controller.h"
#include "timeline/message_pane.h"
#include "timeline/typing_line.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>

using namespace ostrel;
using namespace std::chrono_literals;

// The two data tables below carry the palette through addColumn and QFETCH, which find a column's
// type by its meta type. The declaration has to stand outside every namespace.
Q_DECLARE_METATYPE(OstrelPalette)

namespace {

// Counts its paint events and remembers the brand colour it saw last.
class PaintProbe : public QWidget
{
public:
    // Only grows. Tests compare it with an earlier reading and not with a fixed number, because a
    // platform may paint a fresh window more than once.
    int paints = 0;
    // Invalid until the first paint event.
    QColor seen;

protected:
    // Looks the theme up while painting and draws nothing, so the stored colour belongs to the
    // palette in force at the last paint and not to the one at construction.
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        seen = OstrelTheme::of(this).brand;
    }
};

// Every colour token of a palette.
const QList<QColor OstrelTheme::*> kTokens{
    &OstrelTheme::brand,
    &OstrelTheme::sidebarBackground,
    &OstrelTheme::sidebarHover,
    &OstrelTheme::selection,
    &OstrelTheme::sidebarText,
    &OstrelTheme::sidebarTextUnread,
    &OstrelTheme::sidebarSectionHeader,
    &OstrelTheme::sidebarDivider,
    &OstrelTheme::accent,
    &OstrelTheme::presenceAway,
    &OstrelTheme::surface,
    &OstrelTheme::dialogSurface,
    &OstrelTheme::composerSurface,
    &OstrelTheme::popoverSurface,
    &OstrelTheme::mutedSurface,
    &OstrelTheme::text,
    &OstrelTheme::textMuted,
    &OstrelTheme::border,
    &OstrelTheme::borderSubtle,
    &OstrelTheme::hover,
    &OstrelTheme::inputBorder,
    &OstrelTheme::unreadDivider,
};

// everyTokenSetAndApart walks this list, so a palette that is not in it is not checked there.
const QList<OstrelPalette> kPalettes{OstrelPalette::dark, OstrelPalette::aubergineLight,
                                     OstrelPalette::aubergineDark};

// WCAG relative luminance and contrast ratio of two opaque colours.
double luminance(const QColor& c)
{
    // Undoes the sRGB transfer curve for one channel in 0..1: nearly black values lie on a
    // straight line, the rest on a power curve. A full channel gives (1.055 / 1.055)^2.4 = 1.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black gives 0. Alpha is not read, which is why
    // the colours passed in must be opaque.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter, since the lighter colour always goes on top. The
// result runs from 1 for equal luminance to 21 for white on black: (1 + 0.05) / (0 + 0.05).
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// QTest runs tokens and readableText once for each row of their _data slot and the other tests
// once. The tests share the application-wide theme controller, so one that depends on a mode sets
// it first.
class TstTheme : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void textStylesAndShadows();
    void everyTokenSetAndApart();
    void readableText_data();
    void readableText();
    void namedTextStyles();
    void paletteChangeRepaintsEveryView();
    void emptyStateAndTypingLineFollowTheMode();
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
    // Colours are written as 0xAARRGGBB. The hover colour here has alpha 0x14, 20 of 255 or about
    // 8 %, so it is a thin veil over the sidebar and not a solid fill.
    QTest::newRow("dark") << OstrelPalette::dark << "dark" << true << QRgb(0xFF4A154B) << QRgb(0x14F8F8F8)
                          << QRgb(0xFFB9BABD) << QRgb(0xFF1264A3) << QRgb(0xFF1A1D21) << QRgb(0xFFDE678A);
    QTest::newRow("aubergineLight") << OstrelPalette::aubergineLight << "aubergineLight" << false
                                    << QRgb(0xFF611F69) << QRgb(0x0F454447) << QRgb(0xB31D1C1D)
                                    << QRgb(0xFF1264A3) << QRgb(0xFFFFFFFF) << QRgb(0xFFE01E5A);
    // The flag is false in spite of the name: it describes the message surface, which is white in
    // this palette.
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
    // rgba() includes alpha, so a token with the right hue and the wrong opacity fails here too.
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
    // The highlight comes from brand and not from the selection token. The two differ in each row
    // of the table, so mixing them up would be noticed.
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

    // QCOMPARE leaves the test when it fails, so the indexing of this list below stays in range.
    QCOMPARE(light.shadowResting.size(), 2);
    // rgb() drops the alpha, so the hue is compared exactly here and the opacity on its own in the
    // next check.
    QCOMPARE(light.shadowResting[0].color.rgb(), QColor::fromRgba(0xFF1A0A1B).rgb());
    // The tolerance absorbs the rounding of a stored alpha: 0.09 of 255 is 22.95, and a byte of 23
    // reads back as about 0.0902.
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

void TstTheme::everyTokenSetAndApart()
{
    for (OstrelPalette palette : kPalettes) {
        const OstrelTheme& t = OstrelTheme::forPalette(palette);
        QVERIFY(!t.name.isEmpty());
        // The walk goes through pointers to members. A colour that was never assigned is an
        // invalid QColor, and the message gives the palette and the position in kTokens to look
        // up.
        for (qsizetype i = 0; i < kTokens.size(); ++i)
            QVERIFY2((t.*kTokens[i]).isValid(),
                     qPrintable(QStringLiteral("%1: token %2").arg(t.name).arg(i)));
        // Pairs a member must be able to tell apart.
        QVERIFY(t.text != t.textMuted);
        // These comparisons take the raw tokens, alpha included, and not the colour that results
        // on screen once a translucent token lies over its background.
        QVERIFY(t.hover != t.surface);
        QVERIFY(t.border != t.surface);
        QVERIFY(t.selection != t.sidebarBackground);
        QVERIFY(t.sidebarHover != t.sidebarBackground);
        QVERIFY(t.sidebarText != t.sidebarTextUnread);
        QVERIFY(t.unreadDivider != t.surface);
        // Ties the flag to the surface itself. White has luminance 1 and counts as light, while
        // the dark palette's 0xFF1A1D21 has about 0.012.
        QCOMPARE(t.isDark, luminance(t.surface) < 0.5);
    }
    // The palettes differ from one another.
    QVERIFY(OstrelTheme::forPalette(OstrelPalette::aubergineLight).sidebarBackground !=
            OstrelTheme::forPalette(OstrelPalette::aubergineDark).sidebarBackground);
    // The two aubergine palettes have the same white surface, so they are told apart by their
    // sidebars above, and only the dark palette is compared by surface.
    QVERIFY(OstrelTheme::forPalette(OstrelPalette::dark).surface !=
            OstrelTheme::forPalette(OstrelPalette::aubergineDark).surface);
}

void TstTheme::readableText_data()
{
    QTest::addColumn<OstrelPalette>("palette");
    // One row for each palette, so that a failure is reported under the palette's name and the
    // other palettes still run.
    QTest::newRow("dark") << OstrelPalette::dark;
    QTest::newRow("aubergineLight") << OstrelPalette::aubergineLight;
    QTest::newRow("aubergineDark") << OstrelPalette::aubergineDark;
}

// Text keeps at least the 4.5:1 contrast of readable body text on every surface it is drawn on.
void TstTheme::readableText()
{
    QFETCH(OstrelPalette, palette);
    const OstrelTheme& t = OstrelTheme::forPalette(palette);
    for (const QColor& background : {t.surface, t.dialogSurface, t.composerSurface, t.popoverSurface}) {
        QVERIFY2(contrast(t.text, background) >= 4.5, qPrintable(background.name()));
        QVERIFY2(contrast(t.textMuted, background) >= 4.5, qPrintable(background.name()));
    }
    // Only the unread colour is measured on the sidebar. contrast() ignores alpha, so it gives no
    // meaningful ratio for a translucent token such as sidebarText in aubergineLight, whose alpha
    // is 0xB3.
    QVERIFY(contrast(t.sidebarTextUnread, t.sidebarBackground) >= 4.5);
    QVERIFY(contrast(QColor::fromRgba(kInkOnFill), t.selection) >= 4.5);
}

void TstTheme::namedTextStyles()
{
    // The list is kept by hand: a new text style is checked only once it is added here. Icon
    // styles have a list of their own below because their family differs.
    const QList<const TextStyle*> words{
        &TextStyle::display,     &TextStyle::titleLarge, &TextStyle::title,         &TextStyle::titleSmall,
        &TextStyle::heading,     &TextStyle::emojiLarge, &TextStyle::emoji,         &TextStyle::fieldStrong,
        &TextStyle::bodyLarge,   &TextStyle::body,       &TextStyle::bodyStrong,    &TextStyle::label,
        &TextStyle::labelStrong, &TextStyle::caption,    &TextStyle::captionStrong, &TextStyle::small,
        &TextStyle::smallStrong, &TextStyle::overline,   &TextStyle::badge,         &TextStyle::tiny,
        &TextStyle::tinyStrong,  &TextStyle::micro,      &TextStyle::initials};
    for (const TextStyle* style : words) {
        const QFont f = style->font();
        // The whole list is compared because its order matters: Lato is tried first, and the emoji
        // font fills in the glyphs that Lato lacks.
        QCOMPARE(f.families(), (QStringList{"Lato", "Noto Color Emoji"}));
        QCOMPARE(f.pixelSize(), style->pixelSize);
        QCOMPARE(int(f.weight()), style->weight);
    }
    for (const TextStyle* style : {&TextStyle::iconSmall, &TextStyle::icon, &TextStyle::iconMedium,
                                   &TextStyle::iconLarge, &TextStyle::iconHuge}) {
        const QFont f = style->font();
        QCOMPARE(f.family(), QString("Material Icons"));
        QCOMPARE(f.pixelSize(), style->pixelSize);
    }
    // A scaled style keeps its family and weight.
    const QFont scaled = TextStyle::initials.at(11).font();
    // at() replaces the pixel size alone, so the weight of initials has to come through unchanged.
    QCOMPARE(scaled.pixelSize(), 11);
    QCOMPARE(int(scaled.weight()), int(QFont::Black));
    QCOMPARE(TextStyle::iconSmall.at(30).font().family(), QString("Material Icons"));
}

void TstTheme::paletteChangeRepaintsEveryView()
{
    ThemeController& modes = appTheme();
    modes.setMode(OstrelMode::aubergineDark);
    ThemeScope& scope = ThemeScope::instance();
    // Puts the starting mode into effect whatever an earlier test left behind. From here on the
    // test only calls setMode and expects the scope to follow by itself.
    scope.apply();
    QCOMPARE(scope.theme().name, QString("aubergineDark"));

    QWidget window;
    window.resize(300, 200);
    auto* a = new PaintProbe;
    auto* b = new PaintProbe;
    // The window owns both probes from here and deletes them when it leaves the stack.
    a->setParent(&window);
    b->setParent(&window);
    a->setGeometry(0, 0, 100, 100);
    b->setGeometry(150, 0, 100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Exposure does not mean that both children have painted, so the baseline counts are taken
    // only after each has done so once.
    QTRY_VERIFY(a->paints > 0 && b->paints > 0);
    const int aBefore = a->paints;
    const int bBefore = b->paints;

    // Created after apply(), so the change to the starting mode is not counted.
    QSignalSpy changed(&scope, &ThemeScope::changed);
    modes.setMode(OstrelMode::dark);
    // No event loop runs between setMode and this line, so the signal has to be emitted inside the
    // call. The repaints are only queued by then and are waited for below.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             OstrelTheme::forPalette(OstrelPalette::dark).surface);
    QTRY_VERIFY(a->paints > aBefore && b->paints > bBefore);
    QCOMPARE(a->seen, OstrelTheme::forPalette(OstrelPalette::dark).brand);

    // The same palette again (a mode whose palette does not change) is no change.
    modes.setMode(OstrelMode::aubergineLight);
    modes.setMode(OstrelMode::aubergineDark);
    // One signal more for two calls: leaving dark is a change, and the step from one aubergine
    // mode to the other is not.
    QCOMPARE(changed.size(), 2);
}

void TstTheme::emptyStateAndTypingLineFollowTheMode()
{
    ThemeController& modes = appTheme();
    modes.setMode(OstrelMode::aubergineLight);
    ThemeScope::instance().apply();
    MessagePane pane(nullptr);
    pane.resize(600, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // The name is set by hand, which gives the typing line text without any conversation or typing
    // event.
    pane.findChild<TypingLine*>()->setNames({QStringLiteral("ann")});
    // The widgets found here are looked at again after the switch, so the test expects them to be
    // recoloured in place and not replaced.
    QWidget* empty = test::byKey(pane, keys::messageListEmpty);
    QLabel* title = nullptr;
    for (QLabel* label : empty->findChildren<QLabel*>())
        if (label->text() == u"No messages yet")
            title = label;
    QVERIFY(title);
    auto* typing = test::byKey<QLabel>(pane, keys::typingLine);
    // The disc: its surface just inside its left edge, and its resting shadow just below it.
    QWidget* disc = nullptr;
    for (QWidget* w : empty->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel*>(w))
            disc = w;
    QVERIFY(disc);
    // Takes a fresh picture on each call, so the same lambda serves before and after the switch.
    // Pixel and widget coordinates agree only at a device pixel ratio of 1.
    const auto discSurface = [disc] {
        const QImage image = disc->grab().toImage();
        return QColor(image.pixel(disc->width() / 2 - 24, disc->height() / 2));
    };

    const OstrelTheme& light = OstrelTheme::forPalette(OstrelPalette::aubergineLight);
    QCOMPARE(typing->palette().color(QPalette::WindowText), light.textMuted);
    QCOMPARE(title->palette().color(QPalette::WindowText), light.text);
    QCOMPARE(discSurface(), light.dialogSurface);
    {
        // Grabs the surrounding widget and not the disc, because the shadow falls outside the
        // disc's own rectangle.
        const QImage shot = empty->grab().toImage();
        const QPoint below = disc->geometry().center() + QPoint(0, 33);
        QVERIFY(QColor(shot.pixel(below)) != QColor(light.surface));
    }

    modes.setMode(OstrelMode::dark);
    const OstrelTheme& dark = OstrelTheme::forPalette(OstrelPalette::dark);
    // Without this the comparisons below could pass although nothing had changed.
    QVERIFY(dark.textMuted != light.textMuted && dark.text != light.text);
    // Only the first comparison waits. Once the typing line has its new colour, the title and the
    // disc must have theirs as well.
    QTRY_COMPARE(typing->palette().color(QPalette::WindowText), dark.textMuted);
    QCOMPARE(title->palette().color(QPalette::WindowText), dark.text);
    QCOMPARE(discSurface(), dark.dialogSurface);
    // The controller outlives this test, so the mode does not stay dark for whatever runs next.
    modes.setMode(OstrelMode::aubergineLight);
}

void TstTheme::motion()
{
    // Clears a value inherited from the environment, which would otherwise decide the first check.
    // Each later check expects the new value at once, so the duration must not be cached.
    qunsetenv("OSTREL_REDUCE_MOTION");
    QCOMPARE(ostrelMotion(), 140ms);
    qputenv("OSTREL_REDUCE_MOTION", "1");
    QCOMPARE(ostrelMotion(), 0ms);
    // The value counts and not the mere presence of the variable: "0" keeps the full duration.
    qputenv("OSTREL_REDUCE_MOTION", "0");
    QCOMPARE(ostrelMotion(), 140ms);
    qunsetenv("OSTREL_REDUCE_MOTION");
}

void TstTheme::fontsFallBackQuietly()
{
    QFont f = textFont(15);
    // QFont reports the families that were asked for and not the font the system matched, so this
    // also holds on a machine where they are not installed.
    QCOMPARE(f.families(), (QStringList{"Lato", "Noto Color Emoji"}));
    QCOMPARE(iconFont(20).family(), QString("Material Icons"));
}

// The include after this line brings in the meta-object code, which a Q_OBJECT class defined in a
// .cpp file needs.
OSTREL_GUI_TEST_MAIN(TstTheme)
#include "tst_theme.moc"
