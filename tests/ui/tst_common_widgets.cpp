// Small shared views: the colour swatch and the channel glyph.

#include "avatar_palette.h"
#include "common/action_menu.h"
#include "common/channel_glyph.h"
#include "common/color_swatch.h"
#include "common/kavro_avatar.h"
#include "conversation.h"
#include "navigation/quick_switcher.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"

#include <QJsonObject>
#include <QMenu>
#include <QTest>

using namespace ostrel;

namespace {

// The colours a widget paints, as ARGB values, from its own picture.
QSet<QRgb> paintedColours(QWidget& widget)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.insert(image.pixel(x, y));
    return out;
}

} // namespace

class TstCommonWidgets : public QObject
{
    Q_OBJECT
private slots:
    void colorSwatch();
    void channelGlyph_data();
    void channelGlyph();
    void avatarRing_data();
    void avatarRing();
    void menusStayInTheWindow_data();
    void menusStayInTheWindow();
};

void TstCommonWidgets::colorSwatch()
{
    const QColor color(0xFFE01E5A);
    const QColor border = OstrelTheme::of(nullptr).border;
    ColorSwatch swatch(color);
    QCOMPARE(swatch.size(), QSize(12, 12));
    QCOMPARE(swatch.maximumSize(), QSize(12, 12));
    const QImage image = swatch.grab().toImage();
    QCOMPARE(image.size(), QSize(12, 12));
    // Framed in the border colour on every edge, filled with the colour inside.
    for (const QPoint& edge : {QPoint(0, 0), QPoint(11, 0), QPoint(0, 11), QPoint(11, 11), QPoint(6, 0),
                               QPoint(0, 6), QPoint(11, 6), QPoint(6, 11)})
        QCOMPARE(image.pixelColor(edge), border);
    for (const QPoint& inside : {QPoint(1, 1), QPoint(6, 6), QPoint(10, 10)})
        QCOMPARE(image.pixelColor(inside), color);

    swatch.setColor(Qt::blue);
    QCOMPARE(swatch.grab().toImage().pixelColor(6, 6), QColor(Qt::blue));
}

void TstCommonWidgets::channelGlyph_data()
{
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("public") << false << "#" << 18;
    QTest::newRow("private") << true << "🔒" << 13;
}

void TstCommonWidgets::channelGlyph()
{
    QFETCH(bool, isPrivate);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    const Conversation channel =
        Conversation::fromJson(QJsonObject{{"id", "C7"}, {"name", "ops"}, {"is_private", isPrivate}});

    QWidget row;
    std::unique_ptr<ChannelGlyph> plain(quickSwitcherGlyph(channel, false, &row));
    QCOMPARE(plain->objectName(), QString("qs-glyph-C7")); // the exact key text
    QCOMPARE(plain->text(), text);
    QCOMPARE(ChannelGlyph::glyphFont(isPrivate).pixelSize(), pixelSize);
    QCOMPARE(ChannelGlyph::glyphFont(isPrivate).weight(), QFont::Bold);
    // In the label colour: the theme's text on a plain row, white on the highlighted one.
    QCOMPARE(plain->color(), OstrelTheme::of(&row).text);
    std::unique_ptr<ChannelGlyph> highlighted(quickSwitcherGlyph(channel, true, &row));
    QCOMPARE(highlighted->color(), QColor(Qt::white));

    // The hash is drawn in the colour it is given.
    if (!isPrivate) {
        plain->resize(ChannelGlyph::kSlotWidth, ChannelGlyph::kSlotWidth);
        plain->setColor(QColor(0xFF2BAC76));
        QVERIFY(paintedColours(*plain).contains(QColor(0xFF2BAC76).rgba()));
    }
}

void TstCommonWidgets::avatarRing_data()
{
    QTest::addColumn<QRgb>("tile");
    QTest::addColumn<QRgb>("surround");
    QTest::addColumn<bool>("ring");
    QTest::newRow("aubergine tile on the aubergine sidebar") << QRgb(0xFF3F0E40) << QRgb(0xFF3F0E40) << true;
    QTest::newRow("aubergine tile on the dark sidebar") << QRgb(0xFF3F0E40) << QRgb(0xFF121417) << true;
    QTest::newRow("blue tile on the aubergine sidebar") << QRgb(0xFF1264A3) << QRgb(0xFF3F0E40) << false;
    QTest::newRow("aubergine tile on the light sidebar") << QRgb(0xFF3F0E40) << QRgb(0xFFF1E3F7) << false;
    QTest::newRow("no surround given") << QRgb(0xFF3F0E40) << QRgb(0) << false;
}

// A tile whose colour is the sidebar's own gets a 1-pixel ring of a contrasting colour at its edge.
void TstCommonWidgets::avatarRing()
{
    QFETCH(QRgb, tile);
    QFETCH(QRgb, surround);
    QFETCH(bool, ring);
    QString id;
    for (int i = 0; id.isEmpty() && i < 500; ++i) {
        if (avatarColor(QStringLiteral("u%1").arg(i)) == tile)
            id = QStringLiteral("u%1").arg(i);
    }
    QVERIFY(!id.isEmpty());
    KavroAvatar avatar(id, QStringLiteral("AB"), 26);
    if (qAlpha(surround))
        avatar.setSurround(QColor::fromRgba(surround));
    const QImage shot = avatar.grab().toImage();
    const QColor edge = shot.pixelColor(13, 0);
    const QColor fill = QColor::fromRgba(tile);
    const int apart =
        qAbs(edge.red() - fill.red()) + qAbs(edge.green() - fill.green()) + qAbs(edge.blue() - fill.blue());
    QVERIFY2(ring ? apart > 60 : apart <= 6,
             qPrintable(QStringLiteral("edge %1, tile %2").arg(edge.name(), fill.name())));
    // Inside the edge the tile is its own colour either way.
    QCOMPARE(shot.pixelColor(13, 4), fill);
}

void TstCommonWidgets::menusStayInTheWindow_data()
{
    QTest::addColumn<QPoint>("at");      // window coordinates asked for
    QTest::addColumn<QPoint>("topLeft"); // where the menu opens: -1 keeps the coordinate asked for
    QTest::newRow("room enough") << QPoint(40, 30) << QPoint(-1, -1);
    QTest::newRow("past the right edge") << QPoint(590, 30) << QPoint(600, -1);
    QTest::newRow("past the bottom") << QPoint(40, 390) << QPoint(-1, 400);
    QTest::newRow("past both") << QPoint(590, 390) << QPoint(600, 400);
}

// A menu opened near an edge is moved in just enough to end at the window's edge.
void TstCommonWidgets::menusStayInTheWindow()
{
    QFETCH(QPoint, at);
    QFETCH(QPoint, topLeft);
    QWidget window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenu menu(&window);
    for (const char* entry : {"Create a new channel", "Browse channels", "Mark all as read"})
        menu.addAction(QString::fromLatin1(entry));
    const QSize size = menu.sizeHint();
    popupInWindow(&menu, window.mapToGlobal(at), &window);
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QRect shown(window.mapFromGlobal(menu.geometry().topLeft()), menu.size());
    QCOMPARE(shown.size(), size);
    QCOMPARE(shown.left(), topLeft.x() < 0 ? at.x() : topLeft.x() - size.width());
    QCOMPARE(shown.top(), topLeft.y() < 0 ? at.y() : topLeft.y() - size.height());
    QVERIFY(window.rect().contains(shown));
}

OSTREL_GUI_TEST_MAIN(TstCommonWidgets)
#include "tst_common_widgets.moc"
