#include "dialogs/preferences_dialog.h"

#include "app_controllers.h"
#include "app_state.h"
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

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ostrel {
namespace {

void setChecked(QAbstractButton* button, bool checked)
{
    const QSignalBlocker block(button);
    button->setChecked(checked);
}

} // namespace

PreferencesDialog::PreferencesDialog(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("preferences-dialog"));
    setWindowTitle(QStringLiteral("Preferences"));
    resize(540, 720);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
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
    themes->setObjectName(QStringLiteral("prefs-themes"));
    auto* themeColumn = new QVBoxLayout(themes);
    themeColumn->setContentsMargins(0, 0, 0, 0);
    themeColumn->setSpacing(6);
    addSection(themeColumn, QStringLiteral("Color mode  (this device)"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(addRadio(themeColumn, QStringLiteral("prefs-mode-aubergineDark"),
                              QStringLiteral("Light"), QStringLiteral("Light message pane")));
    modes->addButton(addRadio(themeColumn, QStringLiteral("prefs-mode-dark"), QStringLiteral("Dark"),
                              QStringLiteral("Dark surfaces throughout")));
    addSection(themeColumn, QStringLiteral("Theme  (this workspace)"));
    auto* looks = new QButtonGroup(this);
    looks->addButton(addRadio(themeColumn, QStringLiteral("prefs-theme-aubergine"),
                              QStringLiteral("Aubergine"), QStringLiteral("Classic dark sidebar")));
    looks->addButton(addRadio(themeColumn, QStringLiteral("prefs-theme-aubergineLight"),
                              QStringLiteral("Aubergine light"), QStringLiteral("Light lilac sidebar")));
    column->addWidget(themes);

    addSection(column, QStringLiteral("Navigation bar"));
    for (const QString& item : {QStringLiteral("threads"), QStringLiteral("activity")})
        addSwitch(column, QStringLiteral("prefs-nav-") + item, QStringLiteral("Show %1").arg(navLabel(item)),
                  {}, true);
    addSwitch(column, QStringLiteral("prefs-nav-labels"), QStringLiteral("Show labels"),
              QStringLiteral("Show text under the nav bar icons instead of icons alone"));
    addSwitch(column, QStringLiteral("prefs-full-names"), QStringLiteral("Show full names"),
              QStringLiteral("Display members by their full name instead of display name"));

    addSection(column, QStringLiteral("Messages & media"));
    auto* densities = new QButtonGroup(this);
    densities->addButton(addRadio(column, QStringLiteral("prefs-density-clean"), QStringLiteral("Clean"),
                                  QStringLiteral("Show avatars, more spacing")));
    densities->addButton(addRadio(column, QStringLiteral("prefs-density-compact"), QStringLiteral("Compact"),
                                  QStringLiteral("Hide avatars, tighter spacing")));
    addSwitch(column, QStringLiteral("prefs-show-typing"), QStringLiteral("Show typing indicators"),
              QStringLiteral("Show when other people are typing"));
    addSwitch(column, QStringLiteral("prefs-clock-24h"), QStringLiteral("Use a 24-hour clock"),
              QStringLiteral("Show timestamps like 14:05 instead of 2:05 PM"));
    addSwitch(column, QStringLiteral("prefs-color-swatches"), QStringLiteral("Show color swatches"),
              QStringLiteral("Preview a hex color next to it in a message"));
    addSwitch(
        column, QStringLiteral("prefs-formatting-toolbar"), QStringLiteral("Show the formatting toolbar"),
        QStringLiteral("Show bold, italic, strikethrough and code buttons in the message box. The keyboard "
                       "shortcuts keep working either way"));

    addSection(column, QStringLiteral("Mark as read"));
    auto* when = new QLabel(QStringLiteral("When I view a conversation:"), body);
    when->setFont(TextStyle::label.font());
    column->addWidget(when);
    auto* reads = new QButtonGroup(this);
    reads->addButton(addRadio(column, QStringLiteral("prefs-mark-as-read-left_off_and_read"),
                              QStringLiteral("Start where you left off and mark the conversation as read"),
                              {}));
    reads->addButton(addRadio(column, QStringLiteral("prefs-mark-as-read-newest_and_read"),
                              QStringLiteral("Start at the newest message and mark the conversation as read"),
                              {}));
    reads->addButton(
        addRadio(column, QStringLiteral("prefs-mark-as-read-newest_keep_unread"),
                 QStringLiteral("Start at the newest message but leave the unseen messages unread"), {}));
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(24, 0, 24, 0);
    auto* check = new QPushButton(QStringLiteral("Check for updates"), this);
    check->setObjectName(QStringLiteral("prefs-check-updates"));
    check->setFlat(true);
    connect(check, &QPushButton::clicked, this,
            [this] { startDetached(checkForUpdatesInteractively(this)); });
    actions->addWidget(check);
    actions->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("prefs-done"));
    done->setFlat(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(done);
    outer->addLayout(actions);

    // What each control changes.
    connect(control("prefs-mode-aubergineDark"), &QAbstractButton::toggled, this, [](bool on) {
        if (on)
            appTheme().setMode(OstrelMode::aubergineDark);
    });
    connect(control("prefs-mode-dark"), &QAbstractButton::toggled, this, [](bool on) {
        if (on)
            appTheme().setMode(OstrelMode::dark);
    });
    connect(control("prefs-theme-aubergine"), &QAbstractButton::toggled, this, [](bool on) {
        if (on)
            appWorkspaceTheme().setTheme(OstrelWorkspaceTheme::aubergine);
    });
    connect(control("prefs-theme-aubergineLight"), &QAbstractButton::toggled, this, [](bool on) {
        if (on)
            appWorkspaceTheme().setTheme(OstrelWorkspaceTheme::aubergineLight);
    });
    const auto onState = [this](const QString& key, std::function<void(AppState&, bool)> apply) {
        connect(control(key), &QAbstractButton::toggled, this, [this, apply](bool on) {
            if (m_state)
                apply(*m_state, on);
        });
    };
    const auto update = [this](DisplayPrefs::Changes changes) {
        if (m_state)
            startDetached(this, m_state->updateDisplayPrefs(changes));
    };
    onState(QStringLiteral("prefs-nav-threads"),
            [](AppState& s, bool) { s.toggleNavItem(QStringLiteral("threads")); });
    onState(QStringLiteral("prefs-nav-activity"),
            [](AppState& s, bool) { s.toggleNavItem(QStringLiteral("activity")); });
    onState(QStringLiteral("prefs-full-names"), [](AppState& s, bool on) { s.setShowFullNames(on); });
    onState(QStringLiteral("prefs-nav-labels"), [update](AppState&, bool on) { update({.navLabels = on}); });
    onState(QStringLiteral("prefs-show-typing"),
            [update](AppState&, bool on) { update({.showTyping = on}); });
    onState(QStringLiteral("prefs-clock-24h"), [update](AppState&, bool on) { update({.clock24h = on}); });
    onState(QStringLiteral("prefs-color-swatches"),
            [update](AppState&, bool on) { update({.colorSwatches = on}); });
    onState(QStringLiteral("prefs-formatting-toolbar"),
            [update](AppState&, bool on) { update({.formattingToolbar = on}); });
    for (const QString& density : {QStringLiteral("clean"), QStringLiteral("compact")})
        onState(QStringLiteral("prefs-density-") + density, [update, density](AppState&, bool on) {
            if (on)
                update({.density = density});
        });
    for (const QString& value : {QStringLiteral("left_off_and_read"), QStringLiteral("newest_and_read"),
                                 QStringLiteral("newest_keep_unread")})
        onState(QStringLiteral("prefs-mark-as-read-") + value, [update, value](AppState&, bool on) {
            if (on)
                update({.markAsRead = value});
        });

    connect(&ThemeScope::instance(), &ThemeScope::changed, this, &PreferencesDialog::restyle);
    connect(&appTheme(), &ThemeController::changed, this, &PreferencesDialog::syncThemes);
    connect(&appWorkspaceTheme(), &WorkspaceThemeController::changed, this, &PreferencesDialog::syncThemes);
    if (state)
        connect(state, &AppState::changed, this, &PreferencesDialog::syncState);
    restyle();
    syncThemes();
    syncState();
}

void PreferencesDialog::restyle()
{
    // Colours set as style sheets follow the palette here, so choosing "Dark" recolours the open
    // dialog at once.
    const OstrelTheme& theme = OstrelTheme::of(this);
    m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.brand)));
    for (QLabel* label : std::as_const(m_mutedLabels))
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    update();
}

void PreferencesDialog::addSection(QVBoxLayout* column, const QString& text)
{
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
    addCaption(column, caption, 24);
    m_controls.insert(key, radio);
    return radio;
}

QAbstractButton* PreferencesDialog::addSwitch(QVBoxLayout* column, const QString& key, const QString& title,
                                              const QString& caption, bool checkbox)
{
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
    setChecked(control("prefs-mode-dark"), dark);
    setChecked(control("prefs-mode-aubergineDark"), !dark);
    const bool light = appWorkspaceTheme().workspaceTheme() == OstrelWorkspaceTheme::aubergineLight;
    setChecked(control("prefs-theme-aubergineLight"), light);
    setChecked(control("prefs-theme-aubergine"), !light);
    update();
}

void PreferencesDialog::syncState()
{
    if (!m_state)
        return;
    const DisplayPrefs& prefs = m_state->prefs();
    setChecked(control("prefs-nav-threads"), !m_state->isNavHidden(QStringLiteral("threads")));
    setChecked(control("prefs-nav-activity"), !m_state->isNavHidden(QStringLiteral("activity")));
    setChecked(control("prefs-nav-labels"), prefs.navLabels());
    setChecked(control("prefs-full-names"), m_state->showFullNames());
    setChecked(control("prefs-density-clean"), prefs.density() == u"clean");
    setChecked(control("prefs-density-compact"), prefs.density() == u"compact");
    setChecked(control("prefs-show-typing"), prefs.showTyping());
    setChecked(control("prefs-clock-24h"), prefs.clock24h());
    setChecked(control("prefs-color-swatches"), prefs.colorSwatches());
    setChecked(control("prefs-formatting-toolbar"), prefs.formattingToolbar());
    for (const QString& value : {QStringLiteral("left_off_and_read"), QStringLiteral("newest_and_read"),
                                 QStringLiteral("newest_keep_unread")})
        setChecked(control(QStringLiteral("prefs-mark-as-read-") + value), prefs.markAsRead() == value);
}

void PreferencesDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).dialogSurface);
}

void showPreferences(QWidget* context, AppState* state)
{
    auto* dialog = new PreferencesDialog(state, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
}

} // namespace ostrel
