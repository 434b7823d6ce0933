/*
 * Builds the preferences dialog and keeps its controls in step with three sources: the colour
 * mode, the workspace theme and the app state. Each control is filed under a key while the layout
 * is built; handlers are then connected by that key, and each writes its change to its source at
 * once, so "Done" merely closes the dialog. Changes come back through syncThemes() and
 * syncState(), which set the controls with their signals blocked so that a refresh is not taken
 * for a choice by the member. Colours are applied apart from this, in restyle().
 */
#include "dialogs/preferences_dialog.h"

#include "app_controllers.h"
#include "app_state.h"
#include "common/element_keys.h"
#include "common/material_icons.h"
#include "common/modal_barrier.h"
#include "common/toggle_switch.h"
#include "detached.h"
#include "nav_layout.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "theme/theme_scope.h"
#include "theme_controller.h"
#include "update/update_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// Sets a button without emitting its toggled signal. The block covers this one button: when a
// radio is checked, its group unchecks the former one, and that one still emits toggled(false).
// Radio handlers therefore have to ignore false.
void setChecked(QAbstractButton* button, bool checked)
{
    const QSignalBlocker block(button);
    button->setChecked(checked);
}

// An arrow key that an option inside the scroll area left unused (past the end of its group) would
// scroll the area and carry the focused option out of sight; it is dropped. With focus on the area
// itself the arrows scroll as usual.
class KeepFocusInView : public QObject
{
public:
    using QObject::QObject;

protected:
    // A key press the focused option ignores climbs through its parents to the scroll area, where
    // this filter sees it first; returning true ends it there. Arrows that an option did use never
    // get this far, and other keys, such as Page Down, still scroll.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool arrow =
            key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        const QWidget* focus = QApplication::focusWidget();
        return arrow && focus && focus != watched && static_cast<QWidget*>(watched)->isAncestorOf(focus);
    }
};

} // namespace

// The order matters: controls first, since the handlers look them up by key, then the handlers,
// then one call to each sync method to bring in the current values. A null state is accepted; the
// theme controls still work, while the others change nothing.
PreferencesDialog::PreferencesDialog(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(keys::preferencesDialog);
    setWindowTitle(QStringLiteral("Preferences"));
    resize(540, 720);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    auto* scroll = new QScrollArea(this);
    // The body takes the viewport's width, so long captions wrap instead of running past the edge,
    // which could not be reached with the horizontal scroll bar off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // An arrow past the end of an option group must not scroll the focused option out of sight.
    scroll->installEventFilter(new KeepFocusInView(scroll));
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(6);

    auto* titleRow = new QHBoxLayout;
    m_icon = new QLabel(icons::glyph(icons::tune), body);
    m_icon->setFont(TextStyle::iconMedium.font());
    titleRow->addWidget(m_icon);
    auto* title = new QLabel(QStringLiteral("Preferences"), body);
    title->setFont(TextStyle::titleLarge.font());
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto* themes = new QWidget(body);
    themes->setObjectName(keys::prefsThemes);
    auto* themeColumn = new QVBoxLayout(themes);
    themeColumn->setContentsMargins(0, 0, 0, 0);
    themeColumn->setSpacing(6);
    addSection(themeColumn, QStringLiteral("Color mode  (this device)"));
    // Radios with the same parent exclude one another unless they are in a group. Colour mode and
    // theme share the `themes` widget, so without a group for each, choosing "Dark" would clear
    // the chosen theme. The density and mark-as-read radios share `body` and need their own groups
    // for the same reason.
    auto* modes = new QButtonGroup(this);
    modes->addButton(addRadio(themeColumn, keys::prefsModeAubergineDark, QStringLiteral("Light"),
                              QStringLiteral("Light message pane")));
    modes->addButton(addRadio(themeColumn, keys::prefsModeDark, QStringLiteral("Dark"),
                              QStringLiteral("Dark surfaces throughout")));
    addSection(themeColumn, QStringLiteral("Theme  (this workspace)"));
    auto* looks = new QButtonGroup(this);
    looks->addButton(addRadio(themeColumn, keys::prefsThemeAubergine, QStringLiteral("Aubergine"),
                              QStringLiteral("Classic dark sidebar")));
    looks->addButton(addRadio(themeColumn, keys::prefsThemeAubergineLight, QStringLiteral("Aubergine light"),
                              QStringLiteral("Light lilac sidebar")));
    column->addWidget(themes);

    addSection(column, QStringLiteral("Navigation bar"));
    // prefsNav(item) has to give the same key as prefsNavThreads and prefsNavActivity, which the
    // handlers and syncState() use to find these boxes.
    for (const QString& item : {QStringLiteral("threads"), QStringLiteral("activity")})
        addSwitch(column, keys::prefsNav(item), QStringLiteral("Show %1").arg(navLabel(item)), {}, true);
    addSwitch(column, keys::prefsNavLabels, QStringLiteral("Show labels"),
              QStringLiteral("Show text under the nav bar icons instead of icons alone"));
    addSwitch(column, keys::prefsFullNames, QStringLiteral("Show full names"),
              QStringLiteral("Display members by their full name instead of display name"));

    addSection(column, QStringLiteral("Messages & media"));
    auto* densities = new QButtonGroup(this);
    densities->addButton(addRadio(column, keys::prefsDensityClean, QStringLiteral("Clean"),
                                  QStringLiteral("Show avatars, more spacing")));
    densities->addButton(addRadio(column, keys::prefsDensityCompact, QStringLiteral("Compact"),
                                  QStringLiteral("Hide avatars, tighter spacing")));
    addSwitch(column, keys::prefsShowTyping, QStringLiteral("Show typing indicators"),
              QStringLiteral("Show when other people are typing"));
    addSwitch(column, keys::prefsClock24h, QStringLiteral("Use a 24-hour clock"),
              QStringLiteral("Show timestamps like 14:05 instead of 2:05 PM"));
    addSwitch(column, keys::prefsColorSwatches, QStringLiteral("Show color swatches"),
              QStringLiteral("Preview a hex color next to it in a message"));
    addSwitch(
        column, keys::prefsFormattingToolbar, QStringLiteral("Show the formatting toolbar"),
        QStringLiteral("Show bold, italic, strikethrough and code buttons in the message box. The keyboard "
                       "shortcuts keep working either way"));

    addSection(column, QStringLiteral("Mark as read"));
    auto* when = new QLabel(QStringLiteral("When I view a conversation:"), body);
    when->setFont(TextStyle::label.font());
    column->addWidget(when);
    auto* reads = new QButtonGroup(this);
    reads->addButton(addRadio(column, keys::prefsMarkAsReadLeftOffAndRead,
                              QStringLiteral("Start where you left off and mark the conversation as read"),
                              {}));
    reads->addButton(addRadio(column, keys::prefsMarkAsReadNewestAndRead,
                              QStringLiteral("Start at the newest message and mark the conversation as read"),
                              {}));
    reads->addButton(
        addRadio(column, keys::prefsMarkAsReadNewestKeepUnread,
                 QStringLiteral("Start at the newest message but leave the unseen messages unread"), {}));
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(24, 0, 24, 0);
    auto* check = new QPushButton(QStringLiteral("Check for updates"), this);
    check->setObjectName(keys::prefsCheckUpdates);
    check->setFlat(true);
    // Enter anywhere in the dialog means "Done", never a request to the update server.
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, this,
            [this] { startDetached(checkForUpdatesInteractively(this)); });
    actions->addWidget(check);
    actions->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(keys::prefsDone);
    done->setFlat(true);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(done);
    outer->addLayout(actions);

    // What each control changes.
    connect(control(keys::prefsModeAubergineDark), &QAbstractButton::toggled, this, [](bool on) {
        // A switch from Light to Dark makes both radios emit toggled, Light with false and Dark
        // with true. Without this test the Light handler would set the very mode being left. The
        // other radio handlers test `on` for the same reason.
        if (on)
            appTheme().setMode(OstrelMode::aubergineDark);
    });
    connect(control(keys::prefsModeDark), &QAbstractButton::toggled, this, [](bool on) {
        if (on)
            appTheme().setMode(OstrelMode::dark);
    });
    connect(control(keys::prefsThemeAubergine), &QAbstractButton::toggled, this, [](bool on) {
        if (on)
            appWorkspaceTheme().setTheme(OstrelWorkspaceTheme::aubergine);
    });
    connect(control(keys::prefsThemeAubergineLight), &QAbstractButton::toggled, this, [](bool on) {
        if (on)
            appWorkspaceTheme().setTheme(OstrelWorkspaceTheme::aubergineLight);
    });
    // Connects a control to a change of the app state. The state is tested at each toggle, not
    // when connecting, so a control used without one moves but stores nothing. `apply` is copied
    // into the connection because it runs long after this constructor has returned.
    const auto onState = [this](const QString& key, std::function<void(AppState&, bool)> apply) {
        connect(control(key), &QAbstractButton::toggled, this, [this, apply](bool on) {
            if (m_state)
                apply(*m_state, on);
        });
    };
    // Sends one changed preference. Callers name a single field, as in {.clock24h = on}, and the
    // rest keep their defaults. The handlers below capture this lambda by value, as it is a local
    // of the constructor.
    const auto update = [this](DisplayPrefs::Changes changes) {
        if (m_state)
            startDetached(this, m_state->updateDisplayPrefs(changes));
    };
    // These two pass just the item's name and drop the new value, so they depend on the box having
    // matched the state before the click. That is why syncState() must keep the boxes current and
    // must do so without signals: an echo would be one more toggle.
    onState(keys::prefsNavThreads, [](AppState& s, bool) { s.toggleNavItem(QStringLiteral("threads")); });
    onState(keys::prefsNavActivity, [](AppState& s, bool) { s.toggleNavItem(QStringLiteral("activity")); });
    onState(keys::prefsFullNames, [](AppState& s, bool on) { s.setShowFullNames(on); });
    onState(keys::prefsNavLabels, [update](AppState&, bool on) { update({.navLabels = on}); });
    onState(keys::prefsShowTyping, [update](AppState&, bool on) { update({.showTyping = on}); });
    onState(keys::prefsClock24h, [update](AppState&, bool on) { update({.clock24h = on}); });
    onState(keys::prefsColorSwatches, [update](AppState&, bool on) { update({.colorSwatches = on}); });
    onState(keys::prefsFormattingToolbar,
            [update](AppState&, bool on) { update({.formattingToolbar = on}); });
    // The stored value serves both as the key's suffix and as what is saved. A new density needs
    // its radio added above, an entry here and a line in syncState().
    for (const QString& density : {QStringLiteral("clean"), QStringLiteral("compact")})
        onState(keys::prefsDensity(density), [update, density](AppState&, bool on) {
            if (on)
                update({.density = density});
        });
    // The same three values are listed again in syncState(); a value missing there would be saved
    // but its radio never checked from the state.
    for (const QString& value : {QStringLiteral("left_off_and_read"), QStringLiteral("newest_and_read"),
                                 QStringLiteral("newest_keep_unread")})
        onState(keys::prefsMarkAsRead(value), [update, value](AppState&, bool on) {
            if (on)
                update({.markAsRead = value});
        });

    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &PreferencesDialog::restyle);
    connect(&appTheme(), &ThemeController::changed, this, &PreferencesDialog::syncThemes);
    connect(&appWorkspaceTheme(), &WorkspaceThemeController::changed, this, &PreferencesDialog::syncThemes);
    if (state)
        connect(state, &AppState::changed, this, &PreferencesDialog::syncState);
    // The signals above report later changes only. Without these calls the dialog would open with
    // its controls unchecked and its labels in the default colours.
    restyle();
    syncThemes();
    syncState();
}

void PreferencesDialog::restyle()
{
    // Colours set as style sheets follow the palette here, so choosing "Dark" recolours the open
    // dialog at once.
    const OstrelTheme& theme = OstrelTheme::of(this);
    m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(brandInk(theme))));
    // Section headings and captions, gathered while the dialog was built. A label added to the
    // list after the last restyle() keeps its default colour until the theme changes again.
    for (QLabel* label : std::as_const(m_mutedLabels))
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    update();
}

void PreferencesDialog::addSection(QVBoxLayout* column, const QString& text)
{
    // The parent comes from the layout, so the column must already be set on a widget. Headings in
    // the theme column thus belong to `themes`, the others to `body`.
    auto* label = new QLabel(text, column->parentWidget());
    label->setFont(TextStyle::smallStrong.font());
    label->setContentsMargins(0, 14, 0, 2);
    m_mutedLabels.append(label);
    column->addWidget(label);
}

QAbstractButton* PreferencesDialog::addRadio(QVBoxLayout* column, const QString& key, const QString& title,
                                             const QString& caption)
{
    auto* radio = new QRadioButton(title, column->parentWidget());
    radio->setObjectName(key);
    radio->setFont(TextStyle::label.font());
    column->addWidget(radio);
    // The indent sets the caption under the radio's text instead of its circle; addSwitch() passes
    // 0.
    addCaption(column, caption, 24);
    // Keys must be unique within the dialog: a second control under the same key would replace
    // this entry, and neither handlers nor sync would reach the first.
    m_controls.insert(key, radio);
    return radio;
}

QAbstractButton* PreferencesDialog::addSwitch(QVBoxLayout* column, const QString& key, const QString& title,
                                              const QString& caption, bool checkbox)
{
    // The two branches give unrelated pointer types, so one is cast to the common base and the
    // other converts to it by itself.
    QAbstractButton* box = checkbox
                               ? static_cast<QAbstractButton*>(new QCheckBox(title, column->parentWidget()))
                               : new ToggleSwitch(title, column->parentWidget());
    box->setObjectName(key);
    box->setFont(TextStyle::label.font());
    column->addWidget(box);
    addCaption(column, caption, 0);
    m_controls.insert(key, box);
    return box;
}

void PreferencesDialog::addCaption(QVBoxLayout* column, const QString& caption, int indent)
{
    // The nav boxes and mark-as-read radios have no caption; an empty label would still take up a
    // row.
    if (caption.isEmpty())
        return;
    auto* second = new QLabel(caption, column->parentWidget());
    second->setFont(TextStyle::small.font());
    second->setContentsMargins(indent, 0, 48, 4);
    second->setWordWrap(true);
    column->addWidget(second);
    m_mutedLabels.append(second);
}

void PreferencesDialog::syncThemes()
{
    const bool dark = appTheme().mode() == OstrelMode::dark;
    // An exclusive group refuses to uncheck its checked radio, so the order of the two calls does
    // not matter. Going from Dark to Light, this call does nothing; the next one checks Light, and
    // the group then unchecks Dark.
    setChecked(control(keys::prefsModeDark), dark);
    setChecked(control(keys::prefsModeAubergineDark), !dark);
    const bool light = appWorkspaceTheme().workspaceTheme() == OstrelWorkspaceTheme::aubergineLight;
    setChecked(control(keys::prefsThemeAubergineLight), light);
    setChecked(control(keys::prefsThemeAubergine), !light);
    update();
}

void PreferencesDialog::syncState()
{
    if (!m_state)
        return;
    const DisplayPrefs& prefs = m_state->prefs();
    // The state records which items are hidden while the box says "Show", hence the negation: a
    // hidden item gives an unchecked box.
    setChecked(control(keys::prefsNavThreads), !m_state->isNavHidden(QStringLiteral("threads")));
    setChecked(control(keys::prefsNavActivity), !m_state->isNavHidden(QStringLiteral("activity")));
    setChecked(control(keys::prefsNavLabels), prefs.navLabels());
    setChecked(control(keys::prefsFullNames), m_state->showFullNames());
    // A density that is neither value leaves both radios unchecked when the dialog opens; later on
    // it leaves the earlier choice checked, since the group does not let go of it.
    setChecked(control(keys::prefsDensityClean), prefs.density() == u"clean");
    setChecked(control(keys::prefsDensityCompact), prefs.density() == u"compact");
    setChecked(control(keys::prefsShowTyping), prefs.showTyping());
    setChecked(control(keys::prefsClock24h), prefs.clock24h());
    setChecked(control(keys::prefsColorSwatches), prefs.colorSwatches());
    setChecked(control(keys::prefsFormattingToolbar), prefs.formattingToolbar());
    for (const QString& value : {QStringLiteral("left_off_and_read"), QStringLiteral("newest_and_read"),
                                 QStringLiteral("newest_keep_unread")})
        setChecked(control(keys::prefsMarkAsRead(value)), prefs.markAsRead() == value);
}

void PreferencesDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colour is read at each paint, so the update() in restyle() is enough to change the
    // surface of an open dialog.
    p.fillRect(rect(), OstrelTheme::of(this).dialogSurface);
}

void showPreferences(QWidget* context, AppState* state)
{
    auto* dialog = new PreferencesDialog(state, context);
    // open() returns at once while the dialog stays up, so the dialog lives on the heap and frees
    // itself when closed. Callers get no pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
}

} // namespace ostrel
