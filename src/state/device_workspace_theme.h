#pragma once
// Each member's workspace theme on this device, stored in "workspace_themes.json" as one entry
// per ThemeKey.storageKey.

#include "theme_modes.h"

#include <QString>
#include <optional>

namespace ostrel {

class WorkspaceThemeStore
{
public:
    virtual ~WorkspaceThemeStore() = default;
    [[nodiscard]] virtual std::optional<OstrelWorkspaceTheme> read(const ThemeKey& key) const = 0;
    virtual void write(const ThemeKey& key, OstrelWorkspaceTheme theme) = 0;
};

class NullWorkspaceThemeStore final : public WorkspaceThemeStore
{
public:
    [[nodiscard]] std::optional<OstrelWorkspaceTheme> read(const ThemeKey&) const override
    {
        return std::nullopt;
    }
    void write(const ThemeKey&, OstrelWorkspaceTheme) override {}
};

class FileWorkspaceThemeStore final : public WorkspaceThemeStore
{
public:
    explicit FileWorkspaceThemeStore(const QString& dir);
    [[nodiscard]] std::optional<OstrelWorkspaceTheme> read(const ThemeKey& key) const override;
    // Rewrites the whole map with this member's entry set; other members' entries stay.
    void write(const ThemeKey& key, OstrelWorkspaceTheme theme) override;
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace ostrel
