#pragma once
// The keyboard shortcut table: one list feeds both the workspace screen's key bindings and the
// shortcuts help dialog, so the dialog always shows what the keys do.
//
// "Primary" shortcuts answer to Control and to Command alike, on every platform. Command is the
// macOS key; elsewhere the Super/Meta key stands in for it.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qnamespace.h>

namespace ostrel {

// Also the order of the help dialog's sections.
enum class ShortcutCategory { navigation, unreads, threads, general, formatting };

enum class ShortcutAction {
    quickSwitch,
    threads,
    activity,
    nextChannel,
    prevChannel,
    nextUnread,
    prevUnread,
    search,
    markRead,
    markAllRead,
    openThreadFromList,
    focusThreadComposer,
    showShortcuts,
    preferences,
    bold,
    italic,
    strikethrough,
    code,
    codeBlock,
    blockquote,
    link,
    bulletedList,
    numberedList,
    switchToTab,
    nextRegion,
    prevRegion,
    toggleSecondaryView,
    quit,
};

// "Navigation", "Unreads", "Threads", "General", "Formatting" (the dialog upper-cases them).
[[nodiscard]] QString shortcutCategoryTitle(ShortcutCategory category);
// The action's name as written in keys, e.g. "quickSwitch" in "shortcut-row-quickSwitch".
[[nodiscard]] QString shortcutActionName(ShortcutAction action);

// One key press as the member makes it: a logical key and the physical modifier keys held.
struct KeyChord
{
    Qt::Key key = Qt::Key_unknown;
    bool control = false;
    bool command = false;
    bool shift = false;
    bool alt = false; // Option on macOS

    // The chord of a key event. Qt names the macOS Command key Control (and Control Meta) unless
    // the application asks it not to; this undoes that, so `control` is always the Control key.
    // Keypad and group-switch flags are not held keys and are ignored.
    [[nodiscard]] static KeyChord fromEvent(int key, Qt::KeyboardModifiers modifiers);

    // The same press with a shifted US-layout digit symbol turned back into its digit ("*" with
    // Shift is 8 with Shift); any other press as it is.
    [[nodiscard]] KeyChord unshifted() const;

    [[nodiscard]] QString toString() const;
    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

[[nodiscard]] size_t qHash(const KeyChord& chord, size_t seed = 0) noexcept;

// Whose names the key caps use: macOS calls the modifiers Cmd and Option, Linux and Windows call
// them Ctrl and Alt (the bindings themselves accept Control everywhere).
enum class KeyNames { macOS, pc };

// The names of the platform the program was built for.
[[nodiscard]] KeyNames hostKeyNames();

// One row of the table.
struct OstrelShortcut
{
    ShortcutAction action = ShortcutAction::quickSwitch;
    ShortcutCategory category = ShortcutCategory::navigation;
    QString description;
    Qt::Key key = Qt::Key_unknown;
    QString keyLabel;
    bool primary = false; // Control or Command
    bool shift = false;
    bool alt = false;
    // The one entry for Control+1 to Control+9: its caps read "Ctrl" and "1-9".
    bool isNavTab = false;

    // The key combinations that trigger it, each with exactly these modifiers held: Control+key and
    // Command+key for a primary shortcut, else one; Control+1 to Control+9 for the tab entry.
    [[nodiscard]] QList<KeyChord> activators() const;
    // The caps in macOS names: "Cmd", "Option", "Shift" as set, then the key's label.
    [[nodiscard]] QStringList keyCaps() const;
    // The caps in the given platform's names: "Ctrl" and "Alt" instead of "Cmd" and "Option" on
    // Linux and Windows.
    [[nodiscard]] QStringList keyCaps(KeyNames names) const;
    // True when the key event is one of the activators (a shifted digit symbol counts as its digit).
    [[nodiscard]] bool matches(int key, Qt::KeyboardModifiers modifiers) const;
};

// The 27 entries, in table order.
[[nodiscard]] const QList<OstrelShortcut>& shortcutTable();
[[nodiscard]] const OstrelShortcut& shortcutFor(ShortcutAction action);
// The entries of one category, in table order.
[[nodiscard]] QList<OstrelShortcut> shortcutsIn(ShortcutCategory category);

// The workspace screen's key map: chord to callback.
class ShortcutBindings
{
public:
    void bind(const KeyChord& chord, std::function<void()> callback);
    // Runs the callback bound to the key event; false (and nothing runs) when none is.
    bool dispatch(int key, Qt::KeyboardModifiers modifiers) const;
    [[nodiscard]] bool contains(const KeyChord& chord) const;
    [[nodiscard]] QList<KeyChord> chords() const { return m_bindings.keys(); }
    [[nodiscard]] qsizetype size() const { return m_bindings.size(); }

private:
    QHash<KeyChord, std::function<void()>> m_bindings;
};

// Every activator of each table entry that has a callback maps to it (entries without one add
// nothing); then Control+1 to Control+9 map to switchToTab(1) to switchToTab(9).
[[nodiscard]] ShortcutBindings
buildShortcutBindings(const QHash<ShortcutAction, std::function<void()>>& callbacks,
                      const std::function<void(int)>& switchToTab);

} // namespace ostrel
