#pragma once
// The observable colour-mode and workspace-theme choices behind every palette.

#include "theme_modes.h"

#include <QObject>
#include <memory>
#include <optional>

namespace ostrel {

class ColorModeStore;
class WorkspaceThemeStore;

// The device's colour mode (light or dark look), persisted in its colour-mode store.
class ThemeController : public QObject
{
    Q_OBJECT
public:
    explicit ThemeController(OstrelMode mode, QObject* parent = nullptr);
    ~ThemeController() override;

    [[nodiscard]] OstrelMode mode() const { return m_mode; }
    void setStore(std::shared_ptr<ColorModeStore> store);

    // A stored mode different from the current one replaces it and notifies.
    void load();
    // When different: sets the mode, queues the write and notifies.
    void setMode(OstrelMode mode);

signals:
    void changed();

private:
    OstrelMode m_mode;
    std::shared_ptr<ColorModeStore> m_store;
};

// The active workspace theme of the signed-in member, combined with the colour mode into the
// palette every view paints with. Notifies whenever the colour mode changes too.
class WorkspaceThemeController : public QObject
{
    Q_OBJECT
public:
    explicit WorkspaceThemeController(ThemeController* modes, QObject* parent = nullptr);
    ~WorkspaceThemeController() override;

    void setStore(std::shared_ptr<WorkspaceThemeStore> store);
    [[nodiscard]] const std::optional<ThemeKey>& currentKey() const { return m_currentKey; }
    [[nodiscard]] OstrelWorkspaceTheme workspaceTheme() const { return m_workspaceTheme; }
    [[nodiscard]] OstrelColorMode colorMode() const;
    // The palette: dark in dark mode, else the light palette the workspace theme picks.
    [[nodiscard]] OstrelPalette theme() const;

    // Makes key the current member and reads that member's theme (aubergine when none), then
    // notifies.
    void switchTo(const ThemeKey& key);
    // Only once a member is known and when different: sets, queues the write, notifies.
    void setTheme(OstrelWorkspaceTheme theme);
    // The member signed out: no current member and the default theme again, then notifies.
    void leave();

signals:
    void changed();

private:
    ThemeController* m_modes;
    std::shared_ptr<WorkspaceThemeStore> m_store;
    std::optional<ThemeKey> m_currentKey;
    OstrelWorkspaceTheme m_workspaceTheme = OstrelWorkspaceTheme::aubergine;
};

} // namespace ostrel
