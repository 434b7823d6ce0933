#pragma once
// The ring that shows which region of the workspace screen keyboard focus moved to (F6, Shift+F6):
// drawn over the region's edge in the focus colour until focus leaves the region. It takes no
// clicks and never takes focus.

#include <QPointer>
#include <QWidget>

namespace ostrel {

class RegionFocusRing : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 2;

    explicit RegionFocusRing(QWidget* parent);

    // Rings `region` (a widget inside the ring's parent) until focus leaves it.
    void showAround(QWidget* region);
    // The ringed region while the ring shows, else null.
    [[nodiscard]] QWidget* region() const { return isVisible() ? m_region.data() : nullptr; }
    // Follows the region's geometry after the panes moved.
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);

    QPointer<QWidget> m_region;
};

} // namespace ostrel
