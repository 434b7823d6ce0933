/*
 * Keeps the colour mode and the current member's theme in memory, each backed by a replaceable
 * store. Installing a store reads nothing; load() or switchTo() must follow before its values
 * show. Mode changes are relayed through the workspace controller's signal, so a view connected
 * there hears both kinds.
 */
#include "theme_controller.h"

#include "device_color_mode.h"
#include "device_workspace_theme.h"

namespace ostrel {

ThemeController::ThemeController(OstrelMode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
    , m_store(std::make_shared<NullColorModeStore>())
{}

ThemeController::~ThemeController() = default;

void ThemeController::setStore(std::shared_ptr<ColorModeStore> store)
{
    // Null becomes a NullColorModeStore, so load() and setMode() can use m_store unchecked.
    m_store = store ? std::move(store) : std::make_shared<NullColorModeStore>();
}

void ThemeController::load()
{
    const std::optional<OstrelMode> stored = m_store->read();
    if (!stored || *stored == m_mode)
        return;
    m_mode = *stored;
    emit changed();
}

void ThemeController::setMode(OstrelMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_store->write(mode);
    emit changed();
}

WorkspaceThemeController::WorkspaceThemeController(ThemeController* modes, QObject* parent)
    : QObject(parent)
    , m_modes(modes)
    , m_store(std::make_shared<NullWorkspaceThemeStore>())
{
    // The modes object is borrowed: it must be non-null and outlive this one, as colorMode() and
    // theme() read through it.
    connect(m_modes, &ThemeController::changed, this, &WorkspaceThemeController::changed);
}

WorkspaceThemeController::~WorkspaceThemeController() = default;

void WorkspaceThemeController::setStore(std::shared_ptr<WorkspaceThemeStore> store)
{
    m_store = store ? std::move(store) : std::make_shared<NullWorkspaceThemeStore>();
}

OstrelColorMode WorkspaceThemeController::colorMode() const
{
    return colorModeOf(m_modes->mode());
}

OstrelPalette WorkspaceThemeController::theme() const
{
    return paletteFor(m_modes->mode(), m_workspaceTheme);
}

void WorkspaceThemeController::switchTo(const ThemeKey& key)
{
    m_currentKey = key;
    // The fallback keeps the previous member's theme from carrying over.
    m_workspaceTheme = m_store->read(key).value_or(OstrelWorkspaceTheme::aubergine);
    emit changed();
}

void WorkspaceThemeController::leave()
{
    m_currentKey.reset();
    m_workspaceTheme = OstrelWorkspaceTheme::aubergine;
    emit changed();
}

void WorkspaceThemeController::setTheme(OstrelWorkspaceTheme theme)
{
    // Without a key the choice has no owner, so after leave() this does nothing until switchTo().
    if (!m_currentKey || theme == m_workspaceTheme)
        return;
    m_workspaceTheme = theme;
    m_store->write(*m_currentKey, theme);
    emit changed();
}

} // namespace ostrel
