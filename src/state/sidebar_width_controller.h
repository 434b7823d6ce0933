#pragma once
// The observable sidebar width, clamped to the window it lives in and persisted per device.

#include <QObject>
#include <memory>
#include <optional>

namespace ostrel {

class SidebarWidthStore;

class SidebarWidthController : public QObject
{
    Q_OBJECT
public:
    explicit SidebarWidthController(QObject* parent = nullptr);
    ~SidebarWidthController() override;

    void setStore(std::shared_ptr<SidebarWidthStore> store);

    // The width to lay out: the last set width clamped to the current viewport.
    [[nodiscard]] double width() const;
    // The last set width, before clamping to the viewport.
    [[nodiscard]] double storedWidth() const { return m_width; }
    [[nodiscard]] std::optional<double> viewport() const { return m_viewport; }
    // The width shared by sidebar and content (window minus rail); changes nothing visible by
    // itself, so it notifies no one.
    void setViewport(std::optional<double> viewport) { m_viewport = viewport; }

    // A stored width, clamped without a viewport, replaces the current one when different.
    void load();
    void setWidth(double width);
    void nudge(double delta);
    // Queues the write of the current width.
    void commit();

signals:
    void changed();

private:
    double m_width;
    std::optional<double> m_viewport;
    std::shared_ptr<SidebarWidthStore> m_store;
};

} // namespace ostrel
