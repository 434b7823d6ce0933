#pragma once
// A row of buttons that is one stop for Tab: Tab enters at the active button, the arrow keys, Home
// and End move between the buttons, and Tab leaves. The toolbar knows nothing of what its buttons do.

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace ostrel {

class ArrowToolbar : public QWidget
{
    Q_OBJECT
public:
    // `build` makes button i; the toolbar takes the buttons into its row.
    ArrowToolbar(const QString& label, int count, const std::function<QAbstractButton*(int)>& build,
                 QWidget* parent = nullptr);

    // Replaces the buttons; the first becomes active.
    void setButtons(int count, const std::function<QAbstractButton*(int)>& build);

    [[nodiscard]] int count() const { return int(m_buttons.size()); }
    [[nodiscard]] int activeIndex() const { return m_active; }
    [[nodiscard]] QAbstractButton* button(int index) const { return m_buttons.value(index); }

    // Makes the button active and focuses it; false for an index out of range.
    bool focusButton(int index);
    // Moves focus by `delta` buttons, wrapping both ways; false without buttons.
    bool step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes `index` the only button Tab stops at, without moving focus.
    void activate(int index);

    QHBoxLayout* m_row;
    QList<QAbstractButton*> m_buttons;
    int m_active = 0;
};

} // namespace ostrel
