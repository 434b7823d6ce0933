/*
 * One table of shortcuts, built on first use, feeds the per-category lists, the key caps shown and
 * the chords bound to callbacks. A key press becomes a KeyChord with the platform's modifier swap
 * undone, then is looked up as pressed and, failing that, with a shifted symbol turned back into
 * its digit. buildShortcutBindings joins the table to the callbacks; dispatch then works from
 * those bindings alone.
 */
#include "shortcut_table.h"

#include <QCoreApplication>
#include <QHashFunctions>

namespace ostrel {
namespace {

// Here primary stands for "Control or Command"; activators() expands it into the two chords.
// isNavTab is left at its default.
OstrelShortcut entry(ShortcutAction action, ShortcutCategory category, const char* description, Qt::Key key,
                     const char* keyLabel, bool primary, bool shift = false, bool alt = false)
{
    OstrelShortcut s;
    s.action = action;
    s.category = category;
    s.description = QString::fromUtf8(description);
    s.key = key;
    s.keyLabel = QString::fromUtf8(keyLabel);
    s.primary = primary;
    s.shift = shift;
    s.alt = alt;
    return s;
}

QList<OstrelShortcut> buildTable()
{
    using A = ShortcutAction;
    using C = ShortcutCategory;
    constexpr bool primary = true;
    constexpr bool plain = false;
    constexpr bool shift = true;
    constexpr bool alt = true;

    // This one row stands for nine chords. activators() and keyCaps() test isNavTab before they
    // read key or primary, so Key_1 and plain have no effect there.
    OstrelShortcut navTab = entry(A::switchToTab, C::navigation, "Switch to a specific tab in the nav bar",
                                  Qt::Key_1, "1-9", plain);
    navTab.isNavTab = true;

    // Row order is what shortcutsIn() returns. Chords have to stay distinct across rows, because
    // the bindings are looked up by chord alone. Rows with Shift and a digit name the digit, not
    // the symbol it types.
    return {
        entry(A::quickSwitch, C::navigation, "Open the quick switcher", Qt::Key_K, "K", primary),
        entry(A::threads, C::navigation, "Go to Threads", Qt::Key_T, "T", primary, shift),
        entry(A::prevChannel, C::navigation, "Previous item in the sidebar", Qt::Key_Up, "Up", plain, false,
              alt),
        entry(A::nextChannel, C::navigation, "Next item in the sidebar", Qt::Key_Down, "Down", plain, false,
              alt),
        entry(A::activity, C::unreads, "Open all unreads / Activity", Qt::Key_A, "A", primary, shift),
        entry(A::prevUnread, C::unreads, "Previous unread channel", Qt::Key_Up, "Up", plain, shift, alt),
        entry(A::nextUnread, C::unreads, "Next unread channel", Qt::Key_Down, "Down", plain, shift, alt),
        entry(A::markRead, C::unreads, "Mark current channel as read", Qt::Key_Escape, "Esc", plain),
        entry(A::markAllRead, C::unreads, "Mark everything as read", Qt::Key_Escape, "Esc", plain, shift),
        entry(A::openThreadFromList, C::threads, "Open the focused thread (or press T)", Qt::Key_Right,
              "Right", plain),
        entry(A::focusThreadComposer, C::threads, "Jump to the thread reply box", Qt::Key_End, "End", plain),
        entry(A::search, C::general, "Search the workspace", Qt::Key_F, "F", primary),
        entry(A::showShortcuts, C::general, "Show keyboard shortcuts", Qt::Key_Slash, "/", primary),
        entry(A::preferences, C::general, "Open preferences", Qt::Key_Comma, ",", primary),
        entry(A::quit, C::general, "Quit OSTREL", Qt::Key_Q, "Q", primary),
        navTab,
        entry(A::bold, C::formatting, "Bold", Qt::Key_B, "B", primary),
        entry(A::italic, C::formatting, "Italic", Qt::Key_I, "I", primary),
        entry(A::strikethrough, C::formatting, "Strikethrough", Qt::Key_X, "X", primary, shift),
        entry(A::code, C::formatting, "Code", Qt::Key_C, "C", primary, shift),
        entry(A::codeBlock, C::formatting, "Code block", Qt::Key_C, "C", primary, shift, alt),
        entry(A::blockquote, C::formatting, "Blockquote", Qt::Key_9, "9", primary, shift),
        entry(A::link, C::formatting, "Hyperlink", Qt::Key_U, "U", primary, shift),
        entry(A::bulletedList, C::formatting, "Bulleted list", Qt::Key_8, "8", primary, shift),
        entry(A::numberedList, C::formatting, "Numbered list", Qt::Key_7, "7", primary, shift),
        entry(A::nextRegion, C::navigation, "Move focus to the next region of the shell", Qt::Key_F6, "F6",
              plain),
        entry(A::prevRegion, C::navigation, "Move focus to the previous region of the shell", Qt::Key_F6,
              "F6", plain, shift),
        entry(A::toggleSecondaryView, C::navigation, "Hide or show the right pane (thread / profile)",
              Qt::Key_Period, ".", primary),
    };
}

// The digit a US layout types with Shift for each shifted symbol.
std::optional<Qt::Key> usDigitUnder(Qt::Key symbol)
{
    switch (symbol) {
    case Qt::Key_Exclam:
        return Qt::Key_1;
    case Qt::Key_At:
        return Qt::Key_2;
    case Qt::Key_NumberSign:
        return Qt::Key_3;
    case Qt::Key_Dollar:
        return Qt::Key_4;
    case Qt::Key_Percent:
        return Qt::Key_5;
    case Qt::Key_AsciiCircum:
        return Qt::Key_6;
    case Qt::Key_Ampersand:
        return Qt::Key_7;
    case Qt::Key_Asterisk:
        return Qt::Key_8;
    case Qt::Key_ParenLeft:
        return Qt::Key_9;
    case Qt::Key_ParenRight:
        return Qt::Key_0;
    default:
        return std::nullopt;
    }
}

// Qt reports the macOS Command key as Control (and Control as Meta) unless told not to swap them.
bool qtSwapsControlAndCommand()
{
#ifdef Q_OS_MACOS
    return !QCoreApplication::testAttribute(Qt::AA_MacDontSwapCtrlAndMeta);
#else
    return false;
#endif
}

} // namespace

QString shortcutCategoryTitle(ShortcutCategory category)
{
    // There is no default label, so a compiler that checks enum switches can point out a new
    // category; until it has a case it would get the last title.
    switch (category) {
    case ShortcutCategory::navigation:
        return QStringLiteral("Navigation");
    case ShortcutCategory::unreads:
        return QStringLiteral("Unreads");
    case ShortcutCategory::threads:
        return QStringLiteral("Threads");
    case ShortcutCategory::general:
        return QStringLiteral("General");
    case ShortcutCategory::formatting:
        break;
    }
    return QStringLiteral("Formatting");
}

QString shortcutActionName(ShortcutAction action)
{
    // Indexed by the enumerator's value, so the names must stand in the order of ShortcutAction.
    static const char* const names[] = {
        "quickSwitch",
        "threads",
        "activity",
        "nextChannel",
        "prevChannel",
        "nextUnread",
        "prevUnread",
        "search",
        "markRead",
        "markAllRead",
        "openThreadFromList",
        "focusThreadComposer",
        "showShortcuts",
        "preferences",
        "bold",
        "italic",
        "strikethrough",
        "code",
        "codeBlock",
        "blockquote",
        "link",
        "bulletedList",
        "numberedList",
        "switchToTab",
        "nextRegion",
        "prevRegion",
        "toggleSecondaryView",
        "quit",
    };
    // Checks the number of names only, and relies on quit being the last enumerator; two swapped
    // names would still compile.
    static_assert(std::size(names) == static_cast<size_t>(ShortcutAction::quit) + 1);
    return QString::fromLatin1(names[static_cast<int>(action)]);
}

KeyChord KeyChord::fromEvent(int key, Qt::KeyboardModifiers modifiers)
{
    KeyChord chord;
    chord.key = static_cast<Qt::Key>(key);
    const bool ctrlFlag = modifiers.testFlag(Qt::ControlModifier);
    const bool metaFlag = modifiers.testFlag(Qt::MetaModifier);
    const bool swapped = qtSwapsControlAndCommand();
    // With the swap on, Command+K arrives carrying ControlModifier, so ctrlFlag sets command and
    // metaFlag sets control. Past this point control and command mean the physical keys. Modifiers
    // other than these four, such as the keypad flag, are dropped, so keypad digits give the same
    // chord.
    chord.control = swapped ? metaFlag : ctrlFlag;
    chord.command = swapped ? ctrlFlag : metaFlag;
    chord.shift = modifiers.testFlag(Qt::ShiftModifier);
    chord.alt = modifiers.testFlag(Qt::AltModifier);
    return chord;
}

// Only the key changes and shift stays set: Control+Shift+ParenLeft becomes Control+Shift+9, the
// chord of the blockquote row. Without Shift, or for a symbol not in usDigitUnder, the chord comes
// back as it was.
KeyChord KeyChord::unshifted() const
{
    if (!shift)
        return *this;
    KeyChord out = *this;
    if (const auto digit = usDigitUnder(key))
        out.key = *digit;
    return out;
}

// Modifiers come in a fixed order and the key as its hexadecimal code: Control+Shift+C gives
// "Control+Shift+0x43".
QString KeyChord::toString() const
{
    QStringList parts;
    if (control)
        parts << QStringLiteral("Control");
    if (command)
        parts << QStringLiteral("Command");
    if (alt)
        parts << QStringLiteral("Alt");
    if (shift)
        parts << QStringLiteral("Shift");
    parts << QStringLiteral("0x%1").arg(static_cast<int>(key), 0, 16);
    return parts.join(u'+');
}

size_t qHash(const KeyChord& chord, size_t seed) noexcept
{
    // Each modifier has its own bit, so Control+Shift+C (1 + 4 = 5) and Control+Shift+Alt+C (13)
    // feed different values into the hash.
    const int flags =
        (chord.control ? 1 : 0) | (chord.command ? 2 : 0) | (chord.shift ? 4 : 0) | (chord.alt ? 8 : 0);
    return qHashMulti(seed, static_cast<int>(chord.key), flags);
}

QList<KeyChord> OstrelShortcut::activators() const
{
    if (isNavTab) {
        QList<KeyChord> out;
        // Qt numbers Key_1 to Key_9 consecutively, which lets the loop count through them. The
        // chords use Control on every platform, without a Command twin.
        for (int digit = Qt::Key_1; digit <= Qt::Key_9; ++digit)
            out.append(KeyChord{static_cast<Qt::Key>(digit), true, false, false, false});
        return out;
    }
    if (!primary)
        return {KeyChord{key, false, false, shift, alt}};
    // Both chords are given on every platform, so Control+K and Command+K each open the quick
    // switcher; holding both at once matches neither.
    return {KeyChord{key, true, false, shift, alt}, KeyChord{key, false, true, shift, alt}};
}

KeyNames hostKeyNames()
{
#ifdef Q_OS_MACOS
    return KeyNames::macOS;
#else
    return KeyNames::pc;
#endif
}

// Gives the macOS names on any host; pass hostKeyNames() to get the local ones.
QStringList OstrelShortcut::keyCaps() const
{
    return keyCaps(KeyNames::macOS);
}

QStringList OstrelShortcut::keyCaps(KeyNames names) const
{
    // Tab switching is bound to Control even on a Mac, so its cap stays "Ctrl" whatever names are
    // asked for.
    if (isNavTab)
        return {QStringLiteral("Ctrl"), keyLabel};
    const bool mac = names == KeyNames::macOS;
    QStringList caps;
    // The caps follow the order primary, alt, shift, key: the code block row reads Cmd, Option,
    // Shift, C with macOS names and Ctrl, Alt, Shift, C with the others.
    if (primary)
        caps << (mac ? QStringLiteral("Cmd") : QStringLiteral("Ctrl"));
    if (alt)
        caps << (mac ? QStringLiteral("Option") : QStringLiteral("Alt"));
    if (shift)
        caps << QStringLiteral("Shift");
    caps << keyLabel;
    return caps;
}

bool OstrelShortcut::matches(int key, Qt::KeyboardModifiers modifiers) const
{
    const KeyChord pressed = KeyChord::fromEvent(key, modifiers);
    const QList<KeyChord> chords = activators();
    // Modifiers must agree exactly; one extra held key is enough to fail.
    return chords.contains(pressed) || chords.contains(pressed.unshifted());
}

const QList<OstrelShortcut>& shortcutTable()
{
    // Initialised once, even with several threads calling, and not changed afterwards, so
    // references into it, such as those from shortcutFor(), stay valid until the program exits.
    static const QList<OstrelShortcut> table = buildTable();
    return table;
}

const OstrelShortcut& shortcutFor(ShortcutAction action)
{
    for (const OstrelShortcut& s : shortcutTable())
        if (s.action == action)
            return s;
    // Reaching this is undefined behaviour, so a new ShortcutAction needs its row in buildTable()
    // before anyone asks for it.
    Q_UNREACHABLE(); // every action has exactly one entry
}

QList<OstrelShortcut> shortcutsIn(ShortcutCategory category)
{
    QList<OstrelShortcut> out;
    for (const OstrelShortcut& s : shortcutTable())
        if (s.category == category)
            out.append(s);
    return out;
}

void ShortcutBindings::bind(const KeyChord& chord, std::function<void()> callback)
{
    m_bindings.insert(chord, std::move(callback));
}

bool ShortcutBindings::dispatch(int key, Qt::KeyboardModifiers modifiers) const
{
    const KeyChord pressed = KeyChord::fromEvent(key, modifiers);
    auto it = m_bindings.constFind(pressed);
    // The chord as pressed wins; the digit form is tried only when nothing is bound to the symbol
    // itself.
    if (it == m_bindings.cend())
        it = m_bindings.constFind(pressed.unshifted());
    // bind() accepts an empty function, and calling one would throw, so it counts as unbound.
    // False tells the caller that nothing ran.
    if (it == m_bindings.cend() || !*it)
        return false;
    (*it)();
    return true;
}

// Looks for this exact chord, without the digit fallback of dispatch(), and also finds one bound
// to an empty function.
bool ShortcutBindings::contains(const KeyChord& chord) const
{
    return m_bindings.contains(chord);
}

ShortcutBindings buildShortcutBindings(const QHash<ShortcutAction, std::function<void()>>& callbacks,
                                       const std::function<void(int)>& switchToTab)
{
    ShortcutBindings bindings;
    for (const OstrelShortcut& s : shortcutTable()) {
        if (s.isNavTab)
            continue; // bound below, with the tab number
        // value() gives an empty function for an action missing from the map, so such a shortcut
        // stays unbound and its keys are reported as not handled.
        const auto callback = callbacks.value(s.action);
        if (!callback)
            continue;
        for (const KeyChord& chord : s.activators())
            bindings.bind(chord, callback);
    }
    if (switchToTab) {
        // These must remain the chords that activators() lists for the tab row. Tab numbers start
        // at 1: n = 3 binds Control+3 and calls switchToTab(3). The lambda copies switchToTab
        // because the bindings outlive this call's reference.
        for (int n = 1; n <= 9; ++n)
            bindings.bind(KeyChord{static_cast<Qt::Key>(Qt::Key_0 + n), true, false, false, false},
                          [switchToTab, n] { switchToTab(n); });
    }
    return bindings;
}

} // namespace ostrel
