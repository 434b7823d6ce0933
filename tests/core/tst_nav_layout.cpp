// Which navigation items the rail shows and which go to More, the primary view's size class, and
// how the columns share a narrow window.

#include "nav_layout.h"
#include "shell_size.h"
#include "support/test_main.h"

#include <QTest>

using namespace ostrel;

// Pins the pixel arithmetic of the shell at its edges. computeNavLayout takes the hidden ids and
// the room for the bar and gives each item a slot, either on the bar or in More with a cause;
// describe() flattens the slots to one line so that a row can state the whole result.
// primaryViewWidth and primaryViewSizeIn turn window widths into a size class, and fitPanes
// decides when the sidebar and the secondary pane stop sharing the width. The rows come in pairs
// one pixel apart wherever a limit matters.
class TstNavLayout : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void derivedLists();
    void labelsAndCauses();
    void primarySize_data();
    void primarySize();
    void panesFit_data();
    void panesFit();
};

namespace {

// The slots in item order, each "id" on the bar or "id:cause" in More.
QString describe(const NavLayout& layout)
{
    QStringList parts;
    for (const NavSlot& s : layout.navSlots)
        parts << (s.moreCause ? s.id + u':' + navMoreCauseName(*s.moreCause) : s.id);
    return parts.join(u' ');
}

} // namespace

void TstNavLayout::layout_data()
{
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<double>("available");
    QTest::addColumn<QString>("expected");

    // The last three items have their place in More fixed, so each expected text ends with them;
    // they sit last in item order and take no room on the bar.
    const QString permanentTail = QStringLiteral("canvases:permanent files:permanent automations:permanent");
    QTest::newRow("tall strip") << QStringList{} << 2000.0 << "home threads activity " + permanentTail;
    // The limit is inclusive: three bar items of 72 and another 48 make 264, and an exact fit
    // counts as fitting.
    QTest::newRow("exactly 3x72+48") << QStringList{} << 264.0 << "home threads activity " + permanentTail;
    // Two items need 2 x 72 + 48 = 192, so at both 263 and 192 it is activity, the last candidate,
    // that moves to More.
    QTest::newRow("one px short") << QStringList{} << 263.0
                                  << "home threads activity:overflow " + permanentTail;
    QTest::newRow("room for two") << QStringList{} << 192.0
                                  << "home threads activity:overflow " + permanentTail;
    // One item needs 120, yet home stays on the bar at 119 and even at 0: it is exempt from the
    // fit.
    QTest::newRow("below 72+48 keeps home")
        << QStringList{} << 119.0 << "home threads:overflow activity:overflow " + permanentTail;
    QTest::newRow("zero height keeps home")
        << QStringList{} << 0.0 << "home threads:overflow activity:overflow " + permanentTail;
    // Hidden items are taken out before the fit is counted, so 192 now holds home and activity,
    // where the row for two above pushed activity out.
    QTest::newRow("hidden threads frees its place")
        << QStringList{"threads"} << 192.0 << "home threads:hidden activity " + permanentTail;
    QTest::newRow("home cannot be hidden")
        << QStringList{"home", "activity"} << 2000.0 << "home threads activity:hidden " + permanentTail;
    QTest::newRow("hiding an always-in-More item changes nothing")
        << QStringList{"files"} << 2000.0 << "home threads activity " + permanentTail;
    QTest::newRow("unknown ids are ignored")
        << QStringList{"nope"} << 264.0 << "home threads activity " + permanentTail;
}

void TstNavLayout::layout()
{
    QFETCH(QStringList, hidden);
    QFETCH(double, available);
    QFETCH(QString, expected);
    // QSet drops the order of the hidden ids, so the order of the slots has to come from the item
    // order.
    const NavLayout layout = computeNavLayout(QSet<QString>(hidden.cbegin(), hidden.cend()), available);
    QCOMPARE(describe(layout), expected);
}

void TstNavLayout::derivedLists()
{
    const NavLayout layout = computeNavLayout({QStringLiteral("threads")}, 2000);
    // All six items get a slot: home and activity on the bar, threads and the three permanent ones
    // in More.
    QCOMPARE(layout.navSlots.size(), 6);
    const QList<NavSlot> bar = layout.onBar();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar[1], (NavSlot{QStringLiteral("activity"), std::nullopt}));
    const QList<NavSlot> more = layout.inMore();
    QCOMPARE(more.size(), 4);
    QCOMPARE(more.first().toString(), QStringLiteral("NavSlot(threads, hidden)"));
    QCOMPARE(bar.first().toString(), QStringLiteral("NavSlot(home, onBar)"));
    QVERIFY(layout.hasMore());
    // Equality covers the cause, not just the id.
    QVERIFY(!(more[0] == NavSlot{QStringLiteral("threads"), NavMoreCause::overflow}));
}

void TstNavLayout::labelsAndCauses()
{
    QCOMPARE(navItemIds(), (QStringList{"home", "threads", "activity", "canvases", "files", "automations"}));
    QStringList labels;
    for (const QString& id : navItemIds())
        labels << navLabel(id);
    QCOMPARE(labels, (QStringList{"Home", "Threads", "Activity", "Canvases", "Files", "Tools"}));
    // An id that is not an item gets home's label rather than an empty text.
    QCOMPARE(navLabel(QStringLiteral("whatever")), QStringLiteral("Home"));
    QCOMPARE(navMoreCauseText(NavMoreCause::overflow), QStringLiteral("Doesn't fit"));
    QCOMPARE(navMoreCauseText(NavMoreCause::hidden), QStringLiteral("Hidden from bar"));
    QCOMPARE(navMoreCauseText(NavMoreCause::permanent), QStringLiteral("Always in More"));
}

// The expected width is the total less the sidebar, less 400 when the secondary pane is open, less
// a further 68, and not below 0: 1400 - 269 - 68 = 1063, and 663 with a thread. The size class
// then has inclusive lower bounds at 1024, 768 and 480.
void TstNavLayout::primarySize_data()
{
    QTest::addColumn<bool>("secondaryOpen");
    QTest::addColumn<double>("sidebarWidth");
    QTest::addColumn<double>("totalWidth");
    QTest::addColumn<double>("width");
    QTest::addColumn<PrimaryViewSize>("expected");

    // The sidebar width as the screen passes it: the sidebar plus its 9 px handle in home, else 0.
    QTest::newRow("1400 home, 260 sidebar") << false << 269.0 << 1400.0 << 1063.0 << PrimaryViewSize::large;
    QTest::newRow("1400 home, thread open") << true << 269.0 << 1400.0 << 663.0 << PrimaryViewSize::small;
    QTest::newRow("exactly 1024") << false << 0.0 << 1092.0 << 1024.0 << PrimaryViewSize::large;
    QTest::newRow("1023") << false << 0.0 << 1091.0 << 1023.0 << PrimaryViewSize::medium;
    QTest::newRow("exactly 768") << false << 0.0 << 836.0 << 768.0 << PrimaryViewSize::medium;
    QTest::newRow("767") << false << 0.0 << 835.0 << 767.0 << PrimaryViewSize::small;
    QTest::newRow("exactly 480") << false << 0.0 << 548.0 << 480.0 << PrimaryViewSize::small;
    // Half a pixel short of 480 is already xs, so the width must not be rounded before the class
    // is chosen.
    QTest::newRow("479.5") << false << 0.0 << 547.5 << 479.5 << PrimaryViewSize::xs;
    QTest::newRow("900 home, 260 sidebar") << false << 269.0 << 900.0 << 563.0 << PrimaryViewSize::small;
    // 500 - 269 - 68 - 400 is -237, which is reported as 0.
    QTest::newRow("narrower than its parts floors at 0")
        << true << 269.0 << 500.0 << 0.0 << PrimaryViewSize::xs;
}

void TstNavLayout::primarySize()
{
    QFETCH(bool, secondaryOpen);
    QFETCH(double, sidebarWidth);
    QFETCH(double, totalWidth);
    QFETCH(double, width);
    QFETCH(PrimaryViewSize, expected);
    QCOMPARE(primaryViewWidth(secondaryOpen, sidebarWidth, totalWidth), width);
    QCOMPARE(primaryViewSizeIn(secondaryOpen, sidebarWidth, totalWidth), expected);
}

// The conversation keeps 420 px: the thread or profile lies over it when splitting would take it
// below that, and the sidebar becomes a drawer when even the sidebar beside it does not leave 420.
void TstNavLayout::panesFit_data()
{
    QTest::addColumn<bool>("home");
    QTest::addColumn<bool>("secondaryOpen");
    QTest::addColumn<double>("totalWidth");
    QTest::addColumn<bool>("drawer");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<double>("primary");
    QTest::addColumn<double>("secondary");

    QTest::newRow("1400") << true << false << 1400.0 << false << false << 1063.0 << 0.0;
    QTest::newRow("1400, thread") << true << true << 1400.0 << false << false << 663.0 << 400.0;
    QTest::newRow("1157, thread: 420 left, split")
        << true << true << 1157.0 << false << false << 420.0 << 400.0;
    // 1156 - 269 - 68 - 400 leaves 419. Once the pane lies over the conversation its 400 no longer
    // counts, so the primary width goes back up to 819.
    QTest::newRow("1156, thread: 419 left, over")
        << true << true << 1156.0 << false << true << 819.0 << 400.0;
    QTest::newRow("1000") << true << false << 1000.0 << false << false << 663.0 << 0.0;
    QTest::newRow("1000, thread") << true << true << 1000.0 << false << true << 663.0 << 400.0;
    QTest::newRow("900, thread") << true << true << 900.0 << false << true << 563.0 << 400.0;
    QTest::newRow("757: sidebar beside leaves 420")
        << true << false << 757.0 << false << false << 420.0 << 0.0;
    // 756 - 269 - 68 leaves 419, one short, and in a drawer the sidebar takes no width: 756 - 68 =
    // 688.
    QTest::newRow("756: sidebar in a drawer") << true << false << 756.0 << true << false << 688.0 << 0.0;
    QTest::newRow("720") << true << false << 720.0 << true << false << 652.0 << 0.0;
    QTest::newRow("720, thread") << true << true << 720.0 << true << true << 652.0 << 400.0;
    QTest::newRow("600") << true << false << 600.0 << true << false << 532.0 << 0.0;
    QTest::newRow("600, thread") << true << true << 600.0 << true << true << 532.0 << 400.0;
    // The pane's 400 is cut to the primary width, 400 - 68 = 332.
    QTest::newRow("400: the pane no wider than the window")
        << true << true << 400.0 << true << true << 332.0 << 332.0;
    // Outside home there is no sidebar to put away, so drawer stays false at a width where home
    // would need one.
    QTest::newRow("600, threads view: no sidebar")
        << false << false << 600.0 << false << false << 532.0 << 0.0;
}

void TstNavLayout::panesFit()
{
    QFETCH(bool, home);
    QFETCH(bool, secondaryOpen);
    QFETCH(double, totalWidth);
    QFETCH(bool, drawer);
    QFETCH(bool, overlay);
    QFETCH(double, primary);
    QFETCH(double, secondary);
    // The rows count on this sum being 269. It is passed outside home too, where fitPanes has to
    // leave it out.
    const PaneFit fit = fitPanes(home, secondaryOpen, 260.0 + kSidebarResizeHandleWidth, totalWidth);
    QCOMPARE(fit.sidebarInDrawer, drawer);
    QCOMPARE(fit.secondaryOverlays, overlay);
    QCOMPARE(fit.primaryWidth, primary);
    QCOMPARE(fit.secondaryWidth, secondary);
}

OSTREL_TEST_MAIN(TstNavLayout)
#include "tst_nav_layout.moc"
