#pragma once
// The composer's small square buttons: an icon-font picture with a tooltip, a hover wash, a brand
// colour while toggled on, and a spinner while busy. The send button is the filled variant.

#include <QAbstractButton>

class QVariantAnimation;

namespace ostrel {

class ComposerButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { plain, send };

    ComposerButton(char16_t icon, const QString& tooltip, const QString& key, QWidget* parent = nullptr,
                   Look look = Look::plain);

    void setIcon(char16_t icon);
    // Drawn in the brand colour (a toggle that is on, an open picker).
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    // Disabled, with a small spinning arc instead of the picture.
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    char16_t m_icon;
    Look m_look;
    bool m_active = false;
    bool m_busy = false;
    bool m_hovered = false;
    QVariantAnimation* m_spin = nullptr;
    // The send button's fill moving between its idle and ready colours: 0 idle, 1 ready.
    QVariantAnimation* m_fill = nullptr;
};

} // namespace ostrel
