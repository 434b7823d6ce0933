#pragma once
// The sidebar's width on this device, stored in "sidebar_width.json".

#include <QString>
#include <optional>

namespace ostrel {

class SidebarWidthStore
{
public:
    virtual ~SidebarWidthStore() = default;
    [[nodiscard]] virtual std::optional<double> read() const = 0;
    virtual void write(double width) = 0;
};

class NullSidebarWidthStore final : public SidebarWidthStore
{
public:
    [[nodiscard]] std::optional<double> read() const override { return std::nullopt; }
    void write(double) override {}
};

// {"sidebar_width": <number>}, the number always written with a fractional part (300.0).
class FileSidebarWidthStore final : public SidebarWidthStore
{
public:
    explicit FileSidebarWidthStore(const QString& dir);
    [[nodiscard]] std::optional<double> read() const override;
    void write(double width) override;
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The JSON number text for a width: shortest round-trip form, with ".0" added to whole numbers.
[[nodiscard]] QByteArray sidebarWidthJsonNumber(double width);

} // namespace ostrel
