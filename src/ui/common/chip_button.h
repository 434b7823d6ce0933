#pragma once
// A small rounded button holding a short text: a suggested reply, a saved search, a filter. Its
// looks come from the theme: a bordered pill on the surface, the hover colour under the pointer,
// the focus colour around it while it has the keyboard.

#include <QAbstractButton>

namespace ostrel {

class ChipButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChipButton(const QString& text, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace ostrel
