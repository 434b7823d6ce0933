// The sidebar's workspace header and rows as a member meets them: the name at narrow widths, the
// active-only switch's picture in each state, and direct messages with the built-in bot.

#include "common/dm_avatar.h"
#include "common/element_keys.h"
#include "common/kavro_avatar.h"
#include "common/presence_dot.h"
#include "sidebar/sidebar_list.h"
#include "sidebar/sidebar_rows.h"
#include "sidebar/sidebar_view.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "tst_shown_text.h"
#include "user.h"

#include <QPainter>
#include <QTest>
#include <QToolButton>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// The picture the switch draws, on a transparent square: its icon, or else its text glyph.
QImage glyphImage(const QToolButton* button)
{
    // The fixed format gives the pictures the same pixel layout, so they can be compared and their
    // alpha counted.
    if (!button->icon().isNull())
        return button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage image(button->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without this fill, leftovers would count as ink and
    // make two equal glyphs differ.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(button->font());
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, button->text());
    return image;
}

// Counts the pixels that are more than about half opaque, so faint smoothed edges don't add to the
// ink. Colour plays no part.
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
    void workspaceNameElides_data();
    void workspaceNameElides();
    void activeOnlyGlyphFollowsState();
    void botDirectMessage();
};

// The same name is tried at two widths, so the cut has to come from the lack of room and not from
// the name itself.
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
    StubWorkspace ws;
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());
    view.resize(width, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    auto* name = byKey<QLabel>(view, keys::workspaceName);
    QCOMPARE(name->text(), QString("Vennick"));
    const QString shown = test::shownText(name);
    QVERIFY2(test::shownTextFits(name), qPrintable(shown));
    if (cut) {
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // With the ellipsis taken off, what is left must be the start of the name: "Venn…" would
        // pass as "Venn".
        QVERIFY(QString("Vennick").startsWith(shown.chopped(1)));
    } else {
        QCOMPARE(shown, QString("Vennick"));
    }
}

void TstSidebarHeader::activeOnlyGlyphFollowsState()
{
    // On: a filled lightning on a highlighted background; off: only its outline.
    StubWorkspace ws;
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());
    view.resize(260, 400);
    view.show();
    auto* toggle = byKey<QToolButton>(view, keys::activeOnlyToggle);
    // The switch holds a child whose key names its state, so the state can be checked apart from
    // the picture.
    QVERIFY(findByKey(toggle, keys::activeOnlyOff));
    const QImage off = glyphImage(toggle);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(ws.state->activeOnly());
    QVERIFY(findByKey(toggle, keys::activeOnlyOn));
    const QImage on = glyphImage(toggle);
    QVERIFY2(on != off, "the switch draws the same picture on and off");
    // Filled must have over one and a half times the outline's ink: for an outline of 100 pixels,
    // 150 is too few and 151 is enough.
    QVERIFY2(inkedPixels(on) > inkedPixels(off) * 3 / 2,
             qPrintable(QString("filled %1, outline %2").arg(inkedPixels(on)).arg(inkedPixels(off))));
    // Without this, an empty off picture would pass the comparison above against any filled one.
    QVERIFY(inkedPixels(off) > 0);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!ws.state->activeOnly());
    // Switching back must restore the first picture exactly, with no trace of the highlighted
    // state.
    QCOMPARE(glyphImage(toggle), off);
}

void TstSidebarHeader::botDirectMessage()
{
    // The bot is never in the roster; its direct message still shows its initial and its name.
    StubWorkspace ws(QJsonArray{QJsonObject{{"id", "DB"},
                                            {"kind", "im"},
                                            {"member_ids", QJsonArray{"u1", User::botId()}},
                                            {"latest_ts", "100.000001"}}},
                     {});
    QVERIFY(ws.start());
    // The list is given a size but is not shown; its elements can be read all the same.
    SidebarList list(ws.state.get());
    list.resize(260, 400);

    QCOMPARE(list.element(keys::conv("DB"))->text, QString("OSTREL"));
    const Conversation dm = ws.state->conversations().first();
    // The conversation has two members, u1 and the bot, so seen from u1 the peer is the bot.
    QCOMPARE(dmPeer(dm, "u1"), User::botId());
    QCOMPARE(memberInitials(ws.state.get(), dmPeer(dm, "u1")), QString("O"));
    // An id that nobody has gives "?", which shows that the "O" above is the bot's own initial and
    // not the fallback.
    QCOMPARE(memberInitials(ws.state.get(), "nobody"), QString("?"));

    // The avatar gets only the state and the bot's id, so it has to find the initial without a
    // roster entry.
    DMAvatar avatar(ws.state.get(), User::botId());
    QCOMPARE(avatar.avatar()->initials(), QString("O"));
}

OSTREL_GUI_TEST_MAIN(TstSidebarHeader)
#include "tst_sidebar_header.moc"
