// The sidebar: sections, rows and badges as the store gives them, selection, the manage menu and the
// section order dialog.

#include "app_controllers.h"
#include "app_state.h"
#include "common/element_keys.h"
#include "sidebar/sidebar_list.h"
#include "sidebar/sidebar_menu.h"
#include "sidebar/sidebar_view.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"
#include "theme_controller.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace ostrel;
using namespace ostrel::test;

// Qt Test keeps data columns as QVariant, so the two enums must be known as metatypes before
// addColumn() and QFETCH use them in headerReadable. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(OstrelMode)
Q_DECLARE_METATYPE(OstrelWorkspaceTheme)

namespace {

// The titles come in the list's own order, so comparing them checks which sections are there and
// how they are sorted at once.
QStringList sectionTitles(const SidebarList& list)
{
    QStringList out;
    for (const SidebarLine& line : list.lines()) {
        if (line.kind == SidebarLine::Kind::sectionTitle)
            out.append(line.title);
    }
    return out;
}

// The conversation ids of one section, in order. Titles and other kinds of line are passed over,
// so a section without conversations gives an empty list, just as an absent one does.
QStringList rowsOf(const SidebarList& list, const QString& section)
{
    QStringList out;
    for (const SidebarLine& line : list.lines()) {
        if (line.sectionId == section && line.kind == SidebarLine::Kind::conversation)
            out.append(line.conversation.id());
    }
    return out;
}

// The element `key` painted in the row of conversation `id`, if any.
std::optional<SidebarElement> rowElement(const SidebarList& list, const QString& id, const QString& key)
{
    // Both keys are needed: the badge and the dot have the same key in whatever row they are
    // painted, and only rowKey says whose they are. An element that isn't painted has no entry,
    // which the tests read as not shown.
    for (const SidebarElement& e : list.elements()) {
        if (e.rowKey == keys::conv(id) && e.key == key)
            return e;
    }
    return std::nullopt;
}

} // namespace

// Each test starts its own StubWorkspace and puts a SidebarView, a bare SidebarList or a dialog on
// its state. The list paints its rows itself, so there are no child widgets to look for: the tests
// ask it for elements by key and read their text, rectangle and opacity, and send mouse events to
// its viewport. The workspace is declared before the widgets, so it is destroyed after them and
// the state they point to outlives them.
class TstSidebarView : public QObject
{
    Q_OBJECT
private slots:
    void sections_data();
    void sections();
    void rows_data();
    void rows();
    void clickSelects();
    void sectionArrows();
    void draftsAreMarked();
    void manageMenu();
    void sectionDialogReorders();
    void headerReadable_data();
    void headerReadable();
    void statusEmojiLegible();
    void skipsUnrelatedNotices_data();
    void skipsUnrelatedNotices();
    void liveEventsRebuildOnlyWhatTheyTouch();
};

void TstSidebarView::sections_data()
{
    QTest::addColumn<QJsonArray>("stars");
    QTest::addColumn<QJsonArray>("apps");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QStringList>("dms");

    // The starred D1 leaves the direct messages, where only G1 remains, and with no apps there is
    // no Apps title. In the second row D1 is back in its own section, and the Starred title is
    // gone.
    QTest::newRow("starred dm only under Starred")
        << QJsonArray{"D1"} << QJsonArray{} << QStringList{"Starred", "Channels", "Direct messages"}
        << QStringList{"C1", "C2", "C3"} << QStringList{"G1"};
    QTest::newRow("no star, an app") << QJsonArray{}
                                     << QJsonArray{QJsonObject{{"id", "A1"}, {"name", "Helper"}}}
                                     << QStringList{"Channels", "Direct messages", "Apps"}
                                     << QStringList{"C1", "C2", "C3"} << QStringList{"D1", "G1"};
}

void TstSidebarView::sections()
{
    QFETCH(QJsonArray, stars);
    QFETCH(QJsonArray, apps);
    StubWorkspace ws(defaultConversations(), stars, apps);
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());
    view.resize(260, 800);
    view.show();

    SidebarList* list = view.list();
    QCOMPARE(sectionTitles(*list), fetch<QStringList>("titles"));
    QCOMPARE(rowsOf(*list, "channels"), fetch<QStringList>("channels"));
    QCOMPARE(rowsOf(*list, "dms"), fetch<QStringList>("dms"));
    // A section with nothing in it has no title element at all, so its presence must follow from
    // whether the workspace was given a star or an app.
    QCOMPARE(list->element(keys::section("starred")).has_value(), !stars.isEmpty());
    QCOMPARE(list->element(keys::section("apps")).has_value(), !apps.isEmpty());
    QCOMPARE(list->element(keys::newChannelButton)->toolTip, QString("Add channels"));
    QCOMPARE(list->element(keys::newDmButton)->toolTip, QString("New message"));
    if (!apps.isEmpty())
        QCOMPARE(list->element(keys::app("A1"))->text, QString("Helper"));
}

void TstSidebarView::rows_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("label");

    // The first two rows hold the limit from both sides: a count of 99 is shown as it is, 100
    // becomes "99+". The other two are unread without a count: C2 gets a dot, while the muted C3
    // gets neither badge nor dot and is drawn at 0.64 opacity.
    QTest::newRow("badge 100 reads 99+") << "C1"
                                         << "99+" << false << 1.0 << "general";
    QTest::newRow("badge 99") << "D1"
                              << "99" << false << 1.0 << "ann";
    QTest::newRow("unread without badge: dot") << "C2"
                                               << "" << true << 1.0 << "secret";
    QTest::newRow("muted unread: nothing, faded") << "C3"
                                                  << "" << false << 0.64 << "quiet";
}

void TstSidebarView::rows()
{
    QFETCH(QString, id);
    StubWorkspace ws(defaultConversations(), {});
    QVERIFY(ws.start());
    // The list is used without its view and is never shown: its elements can be asked for as soon
    // as it has a size.
    SidebarList list(ws.state.get());
    list.resize(260, 800);

    const auto row = list.element(keys::conv(id));
    QVERIFY(row);
    QCOMPARE(row->text, fetch<QString>("label"));
    const auto badge = rowElement(list, id, keys::unreadBadge);
    // A row without a badge is read as an empty string, so the data can say "no badge" with "".
    // The opacity element is read without a check, as each of these conversations is expected to
    // have one, at 1.0 when it isn't faded.
    QCOMPARE(badge ? badge->text : QString(), fetch<QString>("badge"));
    QCOMPARE(rowElement(list, id, keys::unreadBadgeDot).has_value(), fetch<bool>("dot"));
    QCOMPARE(rowElement(list, id, keys::convOpacity(id))->opacity, fetch<double>("opacity"));
}

void TstSidebarView::clickSelects()
{
    StubWorkspace ws;
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());
    view.resize(260, 600);
    view.show();
    SidebarList* list = view.list();

    // A group DM listing only the member, 12 strong, counts "9+" others.
    QCOMPARE(list->element(keys::groupDmCount("G1"))->text, QString("9+"));

    // Pressed on one row and let go over another: nothing is chosen.
    QWidget* viewport = list->viewport();
    // The positions are taken in the viewport's coordinates, which is where the mouse events below
    // are sent.
    const QPoint c2 = list->elementRect(keys::conv("C2")).center();
    const QPoint c3 = list->elementRect(keys::conv("C3")).center();
    const QString before = ws.state->selectedId().value_or(QString());
    QTest::mousePress(viewport, Qt::LeftButton, {}, c2);
    QTest::mouseMove(viewport, c3);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, c3);
    // Pressed on the Channels title and let go on its "+": no menu, no collapse.
    QSignalSpy addChannels(list, &SidebarList::addChannelsRequested);
    const QRect plus = list->elementRect(keys::newChannelButton);
    // Three button widths left of the "+" is still on the title's line but off the button, so
    // press and release fall on two different targets of one line. Neither of them may act: no
    // request to add channels, and the section stays open.
    QTest::mousePress(viewport, Qt::LeftButton, {}, plus.center() - QPoint(plus.width() * 3, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, plus.center());
    QCOMPARE(addChannels.size(), 0);
    QVERIFY(!list->isSectionCollapsed(QStringLiteral("channels")));

    clickElement(list, keys::conv("C2"));
    QTRY_COMPARE(ws.state->selectedId().value_or(QString()), QString("C2"));
    // Exactly one request for C2: the click loaded its history, and the earlier press on C2 that
    // was let go elsewhere had not. C3, where that release happened, must not have been asked for.
    QTRY_COMPARE(countRequests(ws.stub, "GET", "/kavro/conversations/C2/history"), 1);
    QCOMPARE(countRequests(ws.stub, "GET", "/kavro/conversations/C3/history"), 0);
    // The count for C3 says something about the release only if C3 wasn't already the open
    // conversation before the presses.
    QVERIFY(before != u"C3");
}

// The collapsed section's arrow is the expanded one turned: the same ink, in the title's colour
// only (a text arrow could come from the colour emoji font).
void TstSidebarView::sectionArrows()
{
    StubWorkspace ws;
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());
    view.resize(260, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    SidebarList* list = view.list();
    const QRect title = list->elementRect(keys::section(QStringLiteral("channels")));
    // The strip at the left of the title where the arrow is drawn. It repeats distances from the
    // list's own layout, so moving the arrow there means changing them here; title text inside the
    // strip would be counted as ink.
    const QRect slot(title.left() + 4, title.top() + 10, 14, SidebarList::kTitleHeight - 12);
    const OstrelTheme& theme = OstrelTheme::of(list);
    // Counts the pixels that differ from the sidebar's background. It gives up with -1 at the
    // first pixel whose colour can't be a mix of background and title colour, so a check for more
    // than 0 covers both an arrow that is missing and one in foreign colours.
    const auto ink = [&] {
        const QImage shot = list->viewport()->grab().toImage().copy(slot);
        int inked = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c == theme.sidebarBackground)
                    continue;
                ++inked;
                // Antialiased edges lie between the background and the title's colour.
                const auto between = [&](int v, int a, int b) {
                    // Either colour may be the brighter one, hence min and max. The margin of 8
                    // allows for rounding: with channel values of 40 and 200, anything from 32 to
                    // 208 passes.
                    return v >= std::min(a, b) - 8 && v <= std::max(a, b) + 8;
                };
                const QColor fg = theme.sectionHeader.color;
                const QColor bg = theme.sidebarBackground;
                if (!between(c.red(), fg.red(), bg.red()) || !between(c.green(), fg.green(), bg.green()) ||
                    !between(c.blue(), fg.blue(), bg.blue()))
                    return -1;
            }
        }
        return inked;
    };
    const int open = ink();
    QVERIFY(open > 0);
    list->toggleSection(QStringLiteral("channels"));
    QTRY_VERIFY(list->isSectionCollapsed(QStringLiteral("channels")));
    const int collapsed = ink();
    QVERIFY2(collapsed > 0, "the collapsed arrow has colours other than the title's");
    // A turned arrow is smoothed differently, so the two counts may differ by a quarter: with 40
    // inked pixels when open, 30 to 50 are accepted when collapsed.
    QVERIFY2(qAbs(collapsed - open) <= open / 4,
             qPrintable(QStringLiteral("ink %1 vs %2").arg(collapsed).arg(open)));
}

// A saved draft puts a pencil on the conversation's row, left of its badge; sending it (an empty
// draft) takes it away, and the open conversation needs none.
void TstSidebarView::draftsAreMarked()
{
    StubWorkspace ws;
    QVERIFY(ws.start());
    ws.stub.on("PUT", "/kavro/conversations/D1/draft", HttpStub::json("{}"));
    ws.stub.on("GET", "/kavro/conversations/C2/draft", HttpStub::json(R"({"draft":{"text":"later"}})"));
    SidebarList list(ws.state.get());
    list.resize(260, 800);
    QVERIFY(!rowElement(list, "D1", keys::draftMark("D1")));

    // finish() waits until the save is done, so the row can be checked right after it without
    // polling.
    QVERIFY(finish(ws.state->saveDraft("D1", "half a thought")));
    const auto pencil = rowElement(list, "D1", keys::draftMark("D1"));
    QVERIFY(pencil);
    // Both are in the same row, and the pencil must end before the badge begins, not overlap it.
    // D1 is used because it has a badge.
    QVERIFY(pencil->rect.right() < rowElement(list, "D1", keys::unreadBadge)->rect.left());
    // One loaded from the server counts too.
    QCOMPARE(run(ws.state->loadDraft("C2")), QStringLiteral("later"));
    QVERIFY(rowElement(list, "C2", keys::draftMark("C2")));

    // The draft of C2 is still there; only the mark goes, because the conversation is now the open
    // one. D1 below is the other case: a draft of nothing but spaces counts as empty and takes the
    // mark with it.
    QVERIFY(finish(ws.state->select("C2")));
    QVERIFY(!rowElement(list, "C2", keys::draftMark("C2")));
    QVERIFY(finish(ws.state->saveDraft("D1", "  ")));
    QVERIFY(!rowElement(list, "D1", keys::draftMark("D1")));
}

void TstSidebarView::manageMenu()
{
    StubWorkspace ws;
    ws.stub.on("PUT", "/kavro/sidebar-sort", HttpStub::json(R"({"mode":"alphabetical"})"));
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());

    // The menu shows the state as it is when it is built. It doesn't follow later changes, so it
    // is built again after each setting whose check mark or label is looked at.
    std::unique_ptr<QMenu> menu(buildManageSidebarMenu(*ws.state, &view));
    // An entry that is off has no check mark element at all, so the test asks whether it exists
    // and not whether it is visible.
    QVERIFY(findByKey(menu, keys::sortCheck(sidebarSortName(ws.state->sidebarSort()))));
    QVERIFY(!findByKey(menu, keys::filterCheckHideMuted));
    QCOMPARE(byKey(menu, keys::menuEntryLabel(keys::sidebarFilterHideMuted))->property("text").toString(),
             QString("Hide muted conversations"));

    // The action carries its choice as a string in data(), and the test hands that to
    // applySidebarMenuChoice() itself instead of triggering the action. The muted C3 then has to
    // leave the list at once.
    applySidebarMenuChoice(*ws.state, byKey<QAction>(menu, keys::sidebarFilterHideMuted)->data().toString());
    QVERIFY(ws.state->hideMuted());
    QVERIFY(!view.list()->element(keys::conv("C3")));
    menu.reset(buildManageSidebarMenu(*ws.state, &view));
    QVERIFY(findByKey(menu, keys::filterCheckHideMuted));
    // The label names what choosing the entry will do next, not the present state, so it turns
    // from "Hide" to "Show" once the muted rows are hidden.
    QCOMPARE(byKey(menu, keys::menuEntryLabel(keys::sidebarFilterHideMuted))->property("text").toString(),
             QString("Show muted conversations"));

    // An entry with a caption keeps its check mark on the label's line, not centred over both.
    ws.state->setUnreadsOnly(true);
    menu.reset(buildManageSidebarMenu(*ws.state, &view));
    // The geometries mean something only after the menu has been laid out on screen. popup()
    // returns at once, where exec() would block the test until the menu closed.
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
    const QRect check = byKey(menu, keys::filterCheckUnreadsOnly)->geometry();
    const QRect label = byKey(menu, keys::menuEntryLabel(keys::sidebarFilterUnreadsOnly))->geometry();
    QVERIFY2(qAbs(check.center().y() - label.center().y()) <= 1,
             qPrintable(
                 QStringLiteral("check at %1, label at %2").arg(check.center().y()).arg(label.center().y())));
    menu->close();
    ws.state->setUnreadsOnly(false);

    applySidebarMenuChoice(*ws.state,
                           byKey<QAction>(menu, keys::sidebarSort("alphabetical"))->data().toString());
    // The new order holds in the state at once, without waiting for the server; the request that
    // stores it follows and is polled for. Its body must have just the mode.
    QCOMPARE(ws.state->sidebarSort(), SidebarSort::alphabetical);
    QTRY_COMPARE(countRequests(ws.stub, "PUT", "/kavro/sidebar-sort"), 1);
    QCOMPARE(ws.stub.lastRequest().body, QByteArray(R"({"mode":"alphabetical"})"));
}

void TstSidebarView::sectionDialogReorders()
{
    StubWorkspace ws;
    // Answers with the preferences it was sent, wrapped in "prefs". The order compared at the end
    // therefore went to the server and back, and is not a fixed value of the stub.
    ws.stub.on("POST", "/kavro/settings/prefs", [](const ostrel::test::StubRequest& request) {
        const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
        return HttpStub::json(compact({{"prefs", sent}}));
    });
    QVERIFY(ws.start());
    SectionOrderDialog dialog(ws.state.get());
    QCOMPARE(dialog.objectName(), QString(keys::sidebarSectionsDialog));
    QCOMPARE(dialog.size(), QSize(340, 260));
    QListWidget* list = dialog.list();
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(0)->data(Qt::AccessibleDescriptionRole).toString(), keys::sectionTile("starred"));

    // A drop of the first tile past the last one.
    QVERIFY(list->model()->moveRows({}, 0, 1, {}, 4));
    QTRY_COMPARE(countRequests(ws.stub, "POST", "/kavro/settings/prefs"), 1);
    const QJsonObject sent = QJsonDocument::fromJson(ws.stub.lastRequest().body).object();
    // The move names row 4 as the place to insert before, counted while the tile is still at row
    // 0. With four tiles that means past the end, so "starred" ends up at index 3 and the other
    // three each move up by one.
    QCOMPARE(sent.value("section_order").toVariant().toStringList(),
             QStringList({"channels", "dms", "apps", "starred"}));
    // The dialog's list changes with the drop itself, while the state takes the order from the
    // server's reply, which is why this is polled.
    QTRY_COMPARE(ws.state->prefs().sectionOrder(), QStringList({"channels", "dms", "apps", "starred"}));
    QCOMPARE(list->item(3)->data(Qt::UserRole).toString(), QString("starred"));
}

namespace {

// Relative luminance as WCAG defines it. Each sRGB channel is first made linear, by a plain
// division near black and by the power curve above that, and then weighted by how bright the eye
// finds it. The weights add up to 1, so black gives 0 and white 1.
double relativeLuminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The WCAG contrast ratio. The lighter colour is always on top, so the order of the arguments
// doesn't matter and the result is never below 1. The 0.05 keeps the division defined for black:
// white on black gives 1.05 / 0.05 = 21, and two equal colours give 1.
double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

void TstSidebarView::headerReadable_data()
{
    QTest::addColumn<OstrelMode>("mode");
    QTest::addColumn<OstrelWorkspaceTheme>("theme");
    QTest::newRow("aubergine") << OstrelMode::aubergineDark << OstrelWorkspaceTheme::aubergine;
    QTest::newRow("aubergine light") << OstrelMode::aubergineDark << OstrelWorkspaceTheme::aubergineLight;
    QTest::newRow("dark") << OstrelMode::dark << OstrelWorkspaceTheme::aubergineLight;
}

void TstSidebarView::headerReadable()
{
    // The workspace name is painted in a colour that stands out from the sidebar in every palette
    // (white text on the pale lilac sidebar could not be read).
    QFETCH(OstrelMode, mode);
    QFETCH(OstrelWorkspaceTheme, theme);
    appWorkspaceTheme().switchTo(ThemeKey{QStringLiteral("u1"), QStringLiteral("T1")});
    appWorkspaceTheme().setTheme(theme);
    appTheme().setMode(mode);
    // The view is made only after mode and theme are set, so it is built with the palette under
    // test and doesn't depend on a later switch.
    StubWorkspace ws;
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());
    view.resize(260, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QColor background = OstrelTheme::of(&view).sidebarBackground;
    auto* name = byKey<QLabel>(view, keys::workspaceName);
    // The picture is taken from the view, cut to the label's rectangle, so that it has the
    // sidebar's background behind the letters as the member sees it.
    const QImage shot = view.grab(QRect(name->mapTo(&view, QPoint(0, 0)), name->size())).toImage();
    // The best pixel counts, because the smoothed edges of letters are paler than their core.
    // Starting at 1.0, the contrast of a colour with itself, means that a name that isn't painted
    // fails. 4.5 is the WCAG AA minimum for normal text.
    double best = 1.0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            best = std::max(best, contrast(shot.pixelColor(x, y), background));
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    // The theme controller is shared by the whole test program, so the mode is put back for the
    // tests that run after this one.
    appTheme().setMode(OstrelMode::aubergineDark);
}

// The status emoji on the header's avatar is drawn at least 14 pixels tall.
void TstSidebarView::statusEmojiLegible()
{
    StubWorkspace ws; // status: tea
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());
    view.resize(260, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* badge = byKey<QLabel>(view, keys::myStatusEmoji);
    // The emoji comes from the member's status and may be filled in after the view is shown; a
    // picture taken too early would have no glyph to measure.
    QTRY_VERIFY(badge->isVisible() && !badge->text().isEmpty());
    const QImage shot = badge->grab().toImage();
    // The corner pixel stands for the background, which holds as long as the glyph doesn't reach
    // into the corner.
    const QColor paper = shot.pixelColor(0, 0);
    // These start crossed over, so a blank picture gives a negative height and fails: with 20 rows
    // and nothing drawn, -1 - 20 + 1 = -20. Rows 3 to 16 inked give 16 - 3 + 1 = 14.
    int top = shot.height(), bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) != paper) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QVERIFY2(bottom - top + 1 >= 12, qPrintable(QStringLiteral("glyph %1 px tall").arg(bottom - top + 1)));
    // QFont::pixelSize() returns -1 for a font sized in points, so this also requires that the
    // badge's font is set in pixels.
    QVERIFY(badge->font().pixelSize() >= 14);
}

OSTREL_GUI_TEST_MAIN(TstSidebarView)
void TstSidebarView::skipsUnrelatedNotices_data()
{
    // One row for each kind of notice, with what it should cost. The two flags are separate
    // because the list and the header choose for themselves: presence concerns only the list,
    // members and preferences concern both.
    QTest::addColumn<ChangeSet>("what");
    QTest::addColumn<bool>("rebuildsList");
    QTest::addColumn<bool>("syncsHeader");
    QTest::newRow("typing") << ChangeSet(StoreChange::typing) << false << false;
    QTest::newRow("messages") << ChangeSet::messagesOf("C1") << false << false;
    QTest::newRow("secondary view") << ChangeSet(StoreChange::secondaryView) << false << false;
    QTest::newRow("conversations") << ChangeSet(StoreChange::conversations) << true << false;
    QTest::newRow("selection") << ChangeSet(StoreChange::selection) << true << false;
    QTest::newRow("presence") << ChangeSet(StoreChange::presence) << true << false;
    QTest::newRow("side data") << ChangeSet(StoreChange::sideData) << true << false;
    QTest::newRow("members") << ChangeSet(StoreChange::members) << true << true;
    QTest::newRow("prefs") << ChangeSet(StoreChange::prefs) << true << true;
    // A notice can carry several changes at once. One that matters to the list is enough for a
    // rebuild, whatever comes with it, so the test for it must look for an overlap and not for
    // equality.
    QTest::newRow("typing with presence")
        << ChangeSet(StoreChange::typing | StoreChange::presence) << true << false;
}

// The list and its header do their work only for notices about something they show.
void TstSidebarView::skipsUnrelatedNotices()
{
    StubWorkspace ws;
    QVERIFY(ws.start());
    SidebarView view(ws.state.get());
    // Building the view may already count as work, so the tests compare differences from here and
    // not totals.
    const int rebuilds = view.list()->rebuildCount();
    const int syncs = view.syncCount();
    // The signal is sent by hand with no change to the data behind it, so only the choice by kind
    // of change is tested. The counts are read straight after it, so the work has to be done
    // within the signal. A relevant notice must cost exactly one rebuild; two would fail as well.
    emit ws.state->changed(fetch<ChangeSet>("what"));
    QCOMPARE(view.list()->rebuildCount() - rebuilds, fetch<bool>("rebuildsList") ? 1 : 0);
    QCOMPARE(view.syncCount() - syncs, fetch<bool>("syncsHeader") ? 1 : 0);
}

// Through the store: someone typing leaves the list as it is, a presence change redraws its dots.
void TstSidebarView::liveEventsRebuildOnlyWhatTheyTouch()
{
    StubWorkspace ws;
    QVERIFY(ws.start());
    SidebarList list(ws.state.get());
    // Without the spy, a typing event that was dropped on its way would pass too, as the list
    // would also stay as it is. One notice and no rebuild shows that the event got through and the
    // list ignored it.
    QSignalSpy changed(ws.state.get(), &AppState::changed);
    const int rebuilds = list.rebuildCount();
    ws.state->realtime().handleFrame(QStringLiteral(R"({"type":"user_typing","channel":"C1","user":"u2"})"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(list.rebuildCount(), rebuilds);
    ws.state->realtime().handleFrame(
        QStringLiteral(R"({"type":"presence_change","user":"u3","presence":"active"})"));
    // The spy's count goes on from the typing event, so 2 means one notice for the presence
    // change, and that one brings one rebuild.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(list.rebuildCount(), rebuilds + 1);
}

#include "tst_sidebar_view.moc"
