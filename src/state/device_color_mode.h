#pragma once
// The device's colour mode, stored in "color_mode.json".

#include "theme_modes.h"

#include <QString>
#include <optional>

namespace ostrel {

class ColorModeStore
{
public:
    virtual ~ColorModeStore() = default;
    [[nodiscard]] virtual std::optional<OstrelMode> read() const = 0;
    virtual void write(OstrelMode mode) = 0;
};

// Remembers nothing.
class NullColorModeStore final : public ColorModeStore
{
public:
    [[nodiscard]] std::optional<OstrelMode> read() const override { return std::nullopt; }
    void write(OstrelMode) override {}
};

// {"color_mode": "<mode name>"} in the given directory.
class FileColorModeStore final : public ColorModeStore
{
public:
    explicit FileColorModeStore(const QString& dir);
    [[nodiscard]] std::optional<OstrelMode> read() const override;
    void write(OstrelMode mode) override;
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace ostrel
