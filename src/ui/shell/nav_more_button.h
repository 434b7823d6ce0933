#pragma once
// The rail strip's More button.

#include <QAbstractButton>

namespace ostrel {

// The three-dots button ("nav-more") that opens the More menu.
class NavMoreButton : public QAbstractButton
{
    Q_OBJECT
public:
    NavMoreButton(bool showLabel, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_showLabel;
};

} // namespace ostrel
