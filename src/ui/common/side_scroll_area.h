#pragma once
// A one-row strip that scrolls sideways when its content is wider than it: the ordinary wheel moves
// it left and right, and the scroll bar that shows the overflow sits under the row, never over it
// (the strip grows by the bar's height while the bar shows).

#include <QScrollArea>

namespace ostrel {

class SideScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    // `rowHeight` is the height of the content row, without the bar.
    explicit SideScrollArea(int rowHeight, QWidget* parent = nullptr);

    [[nodiscard]] bool overflows() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void refit();

    int m_rowHeight;
};

} // namespace ostrel
