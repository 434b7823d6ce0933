#pragma once
// The colour-mode and workspace-theme choices and the rule that turns them into a palette.

#include <QString>
#include <optional>

namespace ostrel {

// The colour mode stored on the device.
enum class OstrelMode { aubergineDark, aubergineLight, dark };

// The effective mode: dark exactly when the stored mode is dark.
enum class OstrelColorMode { light, dark };

// The look of the light mode, remembered per member and workspace.
enum class OstrelWorkspaceTheme { aubergine, aubergineLight };

// The three palettes a view can be painted with.
enum class OstrelPalette { dark, aubergineLight, aubergineDark };

[[nodiscard]] QString ostrelModeName(OstrelMode mode);
[[nodiscard]] std::optional<OstrelMode> ostrelModeFromName(const QString& name);
[[nodiscard]] QString workspaceThemeName(OstrelWorkspaceTheme theme);
[[nodiscard]] std::optional<OstrelWorkspaceTheme> workspaceThemeFromName(const QString& name);
[[nodiscard]] QString paletteName(OstrelPalette palette);

[[nodiscard]] OstrelColorMode colorModeOf(OstrelMode mode);

// Dark mode always paints "dark"; in light mode only the workspace theme picks between the two
// light palettes.
[[nodiscard]] OstrelPalette paletteFor(OstrelMode mode, OstrelWorkspaceTheme theme);

// The starting colour mode named by OSTREL_THEME: "dark" gives dark, "light" or
// "aubergineLight" give aubergineLight, anything else (or unset) aubergineDark.
[[nodiscard]] OstrelMode defaultModeFromName(const QString& value);
[[nodiscard]] OstrelMode defaultModeFromEnv();

// A member in a workspace; keys the member's workspace theme on this device.
struct ThemeKey
{
    QString userId;
    QString tenantId;

    // The JSON text of the list [userId, tenantId], e.g. ["U1","T1"].
    [[nodiscard]] QString storageKey() const;
    [[nodiscard]] QString toString() const;
    friend bool operator==(const ThemeKey&, const ThemeKey&) = default;
};

} // namespace ostrel
