// The shortcut table, the key bindings built from it (Control and Command alike, exact modifiers,
// shifted digits on a US layout) and the F6 rotation between focus regions.

#include "nav_layout.h"
#include "shell_region.h"
#include "shortcut_table.h"
#include "support/test_main.h"

#include <QTest>

using namespace ostrel;

namespace {

// How Qt reports the physical Control and Command keys on this platform.
#ifdef Q_OS_MACOS
constexpr Qt::KeyboardModifier kControl = Qt::MetaModifier;
// Qt swaps the two keys on macOS by default: the physical Control key arrives as MetaModifier and
// Command as ControlModifier. Tests therefore go through kControl and kCommand; a bare
// Qt::ControlModifier in a row would mean Command on a Mac and Control elsewhere.
constexpr Qt::KeyboardModifier kCommand = Qt::ControlModifier;
#else
constexpr Qt::KeyboardModifier kControl = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kCommand = Qt::MetaModifier;
#endif

using R = ShellRegion;

// The modifiers Qt reports for a chord held on this platform.
Qt::KeyboardModifiers modifiersOf(const KeyChord& chord)
{
    // Starts with no flags set, and setFlag with false leaves a flag clear, so a chord without
    // modifiers gives an empty set. A chord with control and shift gives kControl | ShiftModifier
    // and nothing else, which matters because matching is exact.
    Qt::KeyboardModifiers m;
    m.setFlag(kControl, chord.control);
    m.setFlag(kCommand, chord.command);
    m.setFlag(Qt::ShiftModifier, chord.shift);
    m.setFlag(Qt::AltModifier, chord.alt);
    return m;
}

// Every action the workspace screen binds.
const ShortcutAction kScreenActions[] = {
    ShortcutAction::quickSwitch, ShortcutAction::threads,       ShortcutAction::activity,
    ShortcutAction::nextChannel, ShortcutAction::prevChannel,   ShortcutAction::nextUnread,
    ShortcutAction::prevUnread,  ShortcutAction::search,        ShortcutAction::markRead,
    ShortcutAction::markAllRead, ShortcutAction::showShortcuts, ShortcutAction::preferences,
    ShortcutAction::nextRegion,  ShortcutAction::prevRegion,    ShortcutAction::toggleSecondaryView,
    ShortcutAction::quit};

} // namespace

// Qt Test runs the private slots in the order they are declared, on one object, and calls a slot
// once for each row of the slot with the same name and the suffix _data. Tests that dispatch keys
// build their bindings with screenBindings() and read the outcome from m_fired.
class TstShortcuts : public QObject
{
    Q_OBJECT
private slots:
    void table();
    void everyBoundChordReachesItsAction();
    void platformKeyNames_data();
    void platformKeyNames();
    void bindings_data();
    void bindings();
    void switchToTabFollowsHiddenItems();
    void formattingEntriesMatchShiftedDigits_data();
    void formattingEntriesMatchShiftedDigits();
    void rotation_data();
    void rotation();
    void rotationEdges();

private:
    // The screen's bindings, each recording its action's name (or "tab n") when it runs.
    ShortcutBindings screenBindings();

    // What the callbacks have recorded since the last clear. The object lives across tests and
    // rows, so a test must clear this before each dispatch or it would also see the previous
    // chord's entry.
    QStringList m_fired;
};

// Walks the table once to check each entry by itself and against those before it, then checks the
// same entries again as the help dialog groups them, and last pins down the activators of two
// entries.
void TstShortcuts::table()
{
    // Every entry has a description and caps of its own, and no two entries share an action, a
    // description or a key chord (a shared chord would make one of them unreachable).
    const QList<OstrelShortcut>& table = shortcutTable();
    // The section lists below add up to the same number: 8 navigation, 5 unreads, 2 threads, 4
    // general and 9 formatting make 28. A new entry needs this count and one of those lists
    // changed together.
    QCOMPARE(table.size(), 28);
    QSet<ShortcutAction> actions;
    QSet<QString> descriptions;
    // Maps each chord seen so far to the action that has it, so that a clash can be reported with
    // both names.
    QHash<KeyChord, QString> owners;
    for (const OstrelShortcut& s : table) {
        const QString name = shortcutActionName(s.action);
        QVERIFY2(!s.description.trimmed().isEmpty(), qPrintable(name));
        // The last cap is the key itself, as K in "Ctrl K", so an empty one would show modifiers
        // with no key after them.
        QVERIFY2(!s.keyCaps().isEmpty() && !s.keyCaps().constLast().isEmpty(), qPrintable(name));
        // The contains checks must come before the inserts below, otherwise each entry would clash
        // with itself.
        QVERIFY2(!actions.contains(s.action), qPrintable(name));
        QVERIFY2(!descriptions.contains(s.description), qPrintable(s.description));
        actions.insert(s.action);
        descriptions.insert(s.description);
        // Looking the entry up by its action must lead back to the same entry. Comparing
        // descriptions is enough for that, since this loop also proves them unique.
        QCOMPARE(shortcutFor(s.action).description, s.description);
        const QList<KeyChord> activators = s.activators();
        QVERIFY2(!activators.isEmpty(), qPrintable(name));
        for (const KeyChord& chord : activators) {
            // The chord is recorded inside this loop, so an entry that lists the same chord twice
            // fails here too, not just two entries sharing one.
            QVERIFY2(!owners.contains(chord),
                     qPrintable(chord.toString() + " is both " + owners.value(chord) + " and " + name));
            owners.insert(chord, name);
            // A round trip: the chord is turned into the modifiers Qt would report and must then
            // be recognised by the entry it came from.
            QVERIFY2(s.matches(chord.key, modifiersOf(chord)), qPrintable(name + ' ' + chord.toString()));
        }
    }

    // The help dialog's sections, by action name: together they list every entry once.
    const QList<QPair<ShortcutCategory, QString>> sections{
        {ShortcutCategory::navigation,
         "quickSwitch threads prevChannel nextChannel switchToTab nextRegion prevRegion toggleSecondaryView"},
        {ShortcutCategory::unreads, "activity prevUnread nextUnread markRead markAllRead"},
        {ShortcutCategory::threads, "openThreadFromList focusThreadComposer"},
        {ShortcutCategory::general, "search showShortcuts preferences quit"},
        {ShortcutCategory::formatting,
         "bold italic strikethrough code codeBlock blockquote link bulletedList numberedList"},
    };
    // Counts entries over the sections. Each section is compared with its exact names, so an entry
    // whose category is missing from the list above shows up as a total below the table's size.
    qsizetype listed = 0;
    for (const auto& [category, names] : sections) {
        QStringList got;
        for (const OstrelShortcut& s : shortcutsIn(category)) {
            QCOMPARE(s.category, category);
            got << shortcutActionName(s.action);
        }
        // Comparing the joined text checks the order within the section as well as its members.
        QCOMPARE(got.join(u' '), names);
        listed += got.size();
    }
    QCOMPARE(listed, table.size());
    QCOMPARE(shortcutCategoryTitle(ShortcutCategory::unreads), QStringLiteral("Unreads"));

    // A primary entry has one activator for Control and one for Command; the tab entry only Control.
    QCOMPARE(
        shortcutFor(ShortcutAction::quickSwitch).activators(),
        (QList<KeyChord>{{Qt::Key_K, true, false, false, false}, {Qt::Key_K, false, true, false, false}}));
    // One chord for each digit from 1 to 9. Command is ruled out in every one of them, unlike the
    // primary entry above.
    const QList<KeyChord> tabs = shortcutFor(ShortcutAction::switchToTab).activators();
    QCOMPARE(tabs.size(), 9);
    QVERIFY(
        std::all_of(tabs.cbegin(), tabs.cend(), [](const KeyChord& c) { return c.control && !c.command; }));
}

void TstShortcuts::everyBoundChordReachesItsAction()
{
    // Each activator of every entry the screen binds runs that entry's action, and only it.
    const ShortcutBindings bindings = screenBindings();
    for (const ShortcutAction action : kScreenActions) {
        for (const KeyChord& chord : shortcutFor(action).activators()) {
            m_fired.clear();
            // Dispatching must report that something ran, and the next check tells what it was.
            QVERIFY2(bindings.dispatch(chord.key, modifiersOf(chord)), qPrintable(chord.toString()));
            // The whole list is compared, so a callback that runs twice, or a second action
            // running as well, fails too.
            QCOMPARE(m_fired, QStringList{shortcutActionName(action)});
        }
    }
    // Tab switching is not in kScreenActions, because its callback takes a number;
    // screenBindings() passes it separately, so it gets its own loop.
    for (const KeyChord& chord : shortcutFor(ShortcutAction::switchToTab).activators()) {
        m_fired.clear();
        QVERIFY(bindings.dispatch(chord.key, modifiersOf(chord)));
        // The digit key codes are consecutive in Qt, so the difference is the digit: Key_3 - Key_0
        // is 3, and the callback must have recorded "tab 3".
        QCOMPARE(m_fired, QStringList{QStringLiteral("tab %1").arg(chord.key - Qt::Key_0)});
    }
}

void TstShortcuts::platformKeyNames_data()
{
    // The key names are a column rather than taken from the running platform, so the macOS rows
    // are checked on Linux and Windows as well, and the other way round.
    QTest::addColumn<KeyNames>("names");
    QTest::addColumn<ShortcutAction>("action");
    QTest::addColumn<QString>("caps");

    // Linux and Windows have no Command or Option key: their own names are Ctrl and Alt.
    QTest::newRow("pc, primary") << KeyNames::pc << ShortcutAction::quickSwitch << "Ctrl K";
    QTest::newRow("pc, primary and shift") << KeyNames::pc << ShortcutAction::threads << "Ctrl Shift T";
    QTest::newRow("pc, alt") << KeyNames::pc << ShortcutAction::prevChannel << "Alt Up";
    QTest::newRow("pc, alt and shift") << KeyNames::pc << ShortcutAction::nextUnread << "Alt Shift Down";
    // Fixes the order of the caps: the primary modifier, then Alt, then Shift, then the key. The
    // macOS row for the same action expects the same order under its own names.
    QTest::newRow("pc, every modifier") << KeyNames::pc << ShortcutAction::codeBlock << "Ctrl Alt Shift C";
    QTest::newRow("pc, no modifier") << KeyNames::pc << ShortcutAction::markRead << "Esc";
    // The nine chords of this entry are shown as one range cap, not as nine separate keys.
    QTest::newRow("pc, tab entry") << KeyNames::pc << ShortcutAction::switchToTab << "Ctrl 1-9";
    QTest::newRow("mac, primary") << KeyNames::macOS << ShortcutAction::quickSwitch << "Cmd K";
    QTest::newRow("mac, alt and shift")
        << KeyNames::macOS << ShortcutAction::nextUnread << "Option Shift Down";
    QTest::newRow("mac, every modifier")
        << KeyNames::macOS << ShortcutAction::codeBlock << "Cmd Option Shift C";
    // The entry answers to Control alone, so its cap must not turn into Cmd as the primary
    // entries' caps do on macOS.
    QTest::newRow("mac, tab entry keeps Ctrl")
        << KeyNames::macOS << ShortcutAction::switchToTab << "Ctrl 1-9";
}

void TstShortcuts::platformKeyNames()
{
    QFETCH(KeyNames, names);
    QFETCH(ShortcutAction, action);
    QFETCH(QString, caps);
    // Joined with spaces so that a row can state its caps as one readable text: the caps Ctrl,
    // Shift and T become "Ctrl Shift T".
    QCOMPARE(shortcutFor(action).keyCaps(names).join(u' '), caps);
}

void TstShortcuts::bindings_data()
{
    // A plain int, as the rows cast each Qt::Key to it. Qt Test requires a value's type to be
    // exactly its column's type, so an uncast enumerator would not be accepted.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("fired"); // empty: nothing runs

    const Qt::KeyboardModifiers none;
    // A single modifier has the enumerator type and must be wrapped to fit the flags column. The
    // rows that join two with | already have the flags type.
    QTest::newRow("Control+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(kControl) << "quickSwitch";
    QTest::newRow("Command+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(kCommand) << "quickSwitch";
    // Either key alone runs the action, but both together make a chord that is not in the table.
    // The next row shows the same for an extra Alt.
    QTest::newRow("Control+Command+K") << int(Qt::Key_K) << (kControl | kCommand) << "";
    QTest::newRow("Control+Alt+K") << int(Qt::Key_K) << (kControl | Qt::AltModifier) << "";
    QTest::newRow("K alone") << int(Qt::Key_K) << none << "";
    QTest::newRow("Command+Shift+T") << int(Qt::Key_T) << (kCommand | Qt::ShiftModifier) << "threads";
    QTest::newRow("Control+Shift+A") << int(Qt::Key_A) << (kControl | Qt::ShiftModifier) << "activity";
    QTest::newRow("Control+A without Shift") << int(Qt::Key_A) << Qt::KeyboardModifiers(kControl) << "";
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::AltModifier) << "prevChannel";
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier) << "nextChannel";
    QTest::newRow("Alt+Shift+Up") << int(Qt::Key_Up) << (Qt::AltModifier | Qt::ShiftModifier) << "prevUnread";
    QTest::newRow("Alt+Shift+Down") << int(Qt::Key_Down) << (Qt::AltModifier | Qt::ShiftModifier)
                                    << "nextUnread";
    QTest::newRow("Up alone") << int(Qt::Key_Up) << none << "";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "markRead";
    QTest::newRow("Shift+Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << "markAllRead";
    // Escape is bound with no modifier and with Shift. Adding Control must not fall back to the
    // plain Escape binding.
    QTest::newRow("Control+Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(kControl) << "";
    QTest::newRow("Control+F") << int(Qt::Key_F) << Qt::KeyboardModifiers(kControl) << "search";
    QTest::newRow("Command+/") << int(Qt::Key_Slash) << Qt::KeyboardModifiers(kCommand) << "showShortcuts";
    QTest::newRow("Control+,") << int(Qt::Key_Comma) << Qt::KeyboardModifiers(kControl) << "preferences";
    QTest::newRow("Control+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(kControl) << "quit";
    QTest::newRow("Command+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(kCommand) << "quit";
    QTest::newRow("F6") << int(Qt::Key_F6) << none << "nextRegion";
    QTest::newRow("Shift+F6") << int(Qt::Key_F6) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "prevRegion";
    QTest::newRow("Control+.") << int(Qt::Key_Period) << Qt::KeyboardModifiers(kControl)
                               << "toggleSecondaryView";
    QTest::newRow("Command+.") << int(Qt::Key_Period) << Qt::KeyboardModifiers(kCommand)
                               << "toggleSecondaryView";
    // The thread and formatting entries are the composer's and the threads view's to handle.
    QTest::newRow("Right") << int(Qt::Key_Right) << none << "";
    QTest::newRow("End") << int(Qt::Key_End) << none << "";
    QTest::newRow("Control+B") << int(Qt::Key_B) << Qt::KeyboardModifiers(kControl) << "";
    // This chord belongs to the bulleted list entry, which matches it when asked directly, but the
    // screen does not bind that entry, so nothing runs here.
    QTest::newRow("Control+Shift+8 (as *)") << int(Qt::Key_Asterisk) << (kControl | Qt::ShiftModifier) << "";
    // Tab switching: Control only.
    QTest::newRow("Control+1") << int(Qt::Key_1) << Qt::KeyboardModifiers(kControl) << "tab 1";
    QTest::newRow("Control+9") << int(Qt::Key_9) << Qt::KeyboardModifiers(kControl) << "tab 9";
    // Qt adds KeypadModifier for keys on the number pad. It is not part of a chord, so it has to
    // be ignored although the other modifiers are compared exactly.
    QTest::newRow("Control+1 on the keypad") << int(Qt::Key_1) << (kControl | Qt::KeypadModifier) << "tab 1";
    QTest::newRow("Command+1") << int(Qt::Key_1) << Qt::KeyboardModifiers(kCommand) << "";
    // The tabs start at 1, so the digit 0 has no binding.
    QTest::newRow("Control+0") << int(Qt::Key_0) << Qt::KeyboardModifiers(kControl) << "";
    // On a US layout Shift+1 arrives as the exclamation mark. Even when that is read as the digit
    // 1, Shift is held, and the tab chords have no Shift.
    QTest::newRow("Control+Shift+1 (as !)") << int(Qt::Key_Exclam) << (kControl | Qt::ShiftModifier) << "";
}

void TstShortcuts::bindings()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, fired);

    const ShortcutBindings bindings = screenBindings();
    m_fired.clear();
    // The return value must say whether a binding ran, so it is true exactly for the rows that
    // name an action.
    QCOMPARE(bindings.dispatch(key, modifiers), !fired.isEmpty());
    // An empty column must become an empty list. QStringList{fired} would instead be a list
    // holding one empty string and would never equal an untouched m_fired.
    QCOMPARE(m_fired, fired.isEmpty() ? QStringList{} : QStringList{fired});
}

// The callbacks capture this and append to m_fired, so the returned bindings must not outlive the
// test object.
ShortcutBindings TstShortcuts::screenBindings()
{
    QHash<ShortcutAction, std::function<void()>> callbacks;
    // The action is captured by value: the loop variable is gone by the time a chord is
    // dispatched, and a reference to it would dangle.
    for (const ShortcutAction a : kScreenActions)
        callbacks.insert(a, [this, a] { m_fired << shortcutActionName(a); });
    return buildShortcutBindings(callbacks, [this](int n) { m_fired << QStringLiteral("tab %1").arg(n); });
}

// Tab numbers count the visible navigation items, not fixed places, so hiding one moves the later
// ones up.
void TstShortcuts::switchToTabFollowsHiddenItems()
{
    const QSet<QString> none;
    const QSet<QString> threadsHidden{QStringLiteral("threads")};
    QCOMPARE(navTabItem(none, 1), std::optional<QString>(QStringLiteral("home")));
    QCOMPARE(navTabItem(none, 2), std::optional<QString>(QStringLiteral("threads")));
    QCOMPARE(navTabItem(none, 3), std::optional<QString>(QStringLiteral("activity")));
    // With threads hidden the visible items are home and activity, so 2 now gives activity and 3
    // has nothing left to give.
    QCOMPARE(navTabItem(threadsHidden, 2), std::optional<QString>(QStringLiteral("activity")));
    QCOMPARE(navTabItem(threadsHidden, 3), std::nullopt);
    // Home cannot be hidden: naming it in the hidden set leaves it as the first tab.
    QCOMPARE(navTabItem({QStringLiteral("home")}, 1), std::optional<QString>(QStringLiteral("home")));
    // There are three items, but the shortcut offers digits up to 9. The spare digits must give no
    // item rather than the last one.
    for (int n = 4; n <= 9; ++n)
        QCOMPARE(navTabItem(none, n), std::nullopt);
}

void TstShortcuts::formattingEntriesMatchShiftedDigits_data()
{
    QTest::addColumn<ShortcutAction>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("matches");

    // A US layout turns Shift+8 into an asterisk before Qt reports the key, so the entry has to
    // accept the asterisk as its digit 8.
    QTest::newRow("Control+Shift+8 as *")
        << ShortcutAction::bulletedList << int(Qt::Key_Asterisk) << (kControl | Qt::ShiftModifier) << true;
    // The digit itself, reported together with Shift, has to match as well as the shifted
    // character.
    QTest::newRow("Command+Shift+8 as 8")
        << ShortcutAction::bulletedList << int(Qt::Key_8) << (kCommand | Qt::ShiftModifier) << true;
    QTest::newRow("Control+Shift+7 as &")
        << ShortcutAction::numberedList << int(Qt::Key_Ampersand) << (kControl | Qt::ShiftModifier) << true;
    QTest::newRow("Control+Shift+9 as (")
        << ShortcutAction::blockquote << int(Qt::Key_ParenLeft) << (kControl | Qt::ShiftModifier) << true;
    // The character alone is not enough: Shift must still be held, so an asterisk typed with
    // Control only is no bulleted list chord.
    QTest::newRow("* without Shift") << ShortcutAction::bulletedList << int(Qt::Key_Asterisk)
                                     << Qt::KeyboardModifiers(kControl) << false;
    QTest::newRow("Control+8 without Shift")
        << ShortcutAction::bulletedList << int(Qt::Key_8) << Qt::KeyboardModifiers(kControl) << false;
    // Each shifted character stands for one digit. The asterisk is 8, so it must not satisfy the
    // numbered list entry, which is on 7.
    QTest::newRow("Shift+* is not 7")
        << ShortcutAction::numberedList << int(Qt::Key_Asterisk) << (kControl | Qt::ShiftModifier) << false;
    QTest::newRow("Control+Alt+Shift+C") << ShortcutAction::codeBlock << int(Qt::Key_C)
                                         << (kControl | Qt::AltModifier | Qt::ShiftModifier) << true;
    QTest::newRow("code block chord is not code")
        << ShortcutAction::code << int(Qt::Key_C) << (kControl | Qt::AltModifier | Qt::ShiftModifier)
        << false;
}

void TstShortcuts::formattingEntriesMatchShiftedDigits()
{
    QFETCH(ShortcutAction, action);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, matches);
    // Asks the entry directly instead of dispatching, because the screen's bindings leave the
    // formatting entries out.
    QCOMPARE(shortcutFor(action).matches(key, modifiers), matches);
}

// Together the rows walk the order forwards: historyAndSearchToolbar, tablist, workspacesTablist,
// navigationArea, primaryView, secondaryView, then the start again. The sidebar flag decides on
// navigationArea and the secondary flag on secondaryView.
void TstShortcuts::rotation_data()
{
    QTest::addColumn<bool>("sidebar");
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<int>("current"); // -1: focus outside every region
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("expected");

    QTest::newRow("threads view: top bar to strip")
        << false << false << int(R::historyAndSearchToolbar) << false << int(R::tablist);
    QTest::newRow("threads view: strip to workspace tile")
        << false << false << int(R::tablist) << false << int(R::workspacesTablist);
    QTest::newRow("threads view: tile skips the absent sidebar")
        << false << false << int(R::workspacesTablist) << false << int(R::primaryView);
    QTest::newRow("threads view: wraps to the top bar")
        << false << false << int(R::primaryView) << false << int(R::historyAndSearchToolbar);
    QTest::newRow("home: tile to sidebar")
        << true << false << int(R::workspacesTablist) << false << int(R::navigationArea);
    QTest::newRow("nowhere, forwards") << true << false << -1 << false << int(R::historyAndSearchToolbar);
    QTest::newRow("nowhere, backwards") << true << false << -1 << true << int(R::primaryView);
    // With no current region, going backwards starts from the last one present. An open thread
    // makes that secondaryView instead of primaryView.
    QTest::newRow("nowhere, backwards, thread open") << true << true << -1 << true << int(R::secondaryView);
    QTest::newRow("thread open: primary to secondary")
        << true << true << int(R::primaryView) << false << int(R::secondaryView);
    QTest::newRow("thread hidden: primary wraps")
        << true << false << int(R::primaryView) << false << int(R::historyAndSearchToolbar);
    QTest::newRow("backwards from the top bar wraps")
        << true << false << int(R::historyAndSearchToolbar) << true << int(R::primaryView);
    // The focus was in a thread that has since closed. Going back from its place in the order and
    // starting from the end both lead to primaryView.
    QTest::newRow("current region no longer present")
        << true << false << int(R::secondaryView) << true << int(R::primaryView);
}

void TstShortcuts::rotation()
{
    QFETCH(bool, sidebar);
    QFETCH(bool, secondary);
    QFETCH(int, current);
    QFETCH(bool, backwards);
    QFETCH(int, expected);

    const QSet<ShellRegion> present = presentShellRegions(sidebar, secondary);
    // The control strip is a ShellRegion too, but it must stay out of the rotation whatever the
    // two flags are.
    QVERIFY(!present.contains(R::controlStrip));
    // Turns the -1 of the rows back into an empty optional, the form in which rotateRegion takes a
    // focus that is in no region.
    const auto from =
        current < 0 ? std::nullopt : std::optional<ShellRegion>(static_cast<ShellRegion>(current));
    QCOMPARE(rotateRegion(backwards, from, present),
             std::optional<ShellRegion>(static_cast<ShellRegion>(expected)));
}

void TstShortcuts::rotationEdges()
{
    // With nothing present there is nowhere to go, so the result is empty even when a current
    // region is given.
    QCOMPARE(rotateRegion(false, R::primaryView, {}), std::nullopt);
    QCOMPARE(rotateRegion(true, std::nullopt, {}), std::nullopt);
    // One region keeps the focus, both ways.
    QCOMPARE(rotateRegion(false, R::primaryView, {R::primaryView}),
             std::optional<ShellRegion>(R::primaryView));
    QCOMPARE(rotateRegion(true, R::primaryView, {R::primaryView}),
             std::optional<ShellRegion>(R::primaryView));
    // A QSet has no order of its own, so the regions come back in rotation order whatever order
    // they are written in here.
    QCOMPARE(orderedRegions({R::secondaryView, R::historyAndSearchToolbar, R::navigationArea}),
             (QList<ShellRegion>{R::historyAndSearchToolbar, R::navigationArea, R::secondaryView}));
}

// The moc output is included after this line because a class with Q_OBJECT is defined in this
// source file rather than in a header.
OSTREL_TEST_MAIN(TstShortcuts)
#include "tst_shortcuts.moc"
