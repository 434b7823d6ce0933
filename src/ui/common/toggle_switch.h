#pragma once
// An on/off switch: the title on the left, a rounded track with a sliding knob on the right. It is a
// checkable button, so clicking anywhere on the row flips it; on, the track takes the accent colour.

#include <QAbstractButton>

namespace ostrel {

class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString& title, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace ostrel
