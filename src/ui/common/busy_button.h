#pragma once
// A push button that, while busy, is disabled and shows a small spinning arc instead of its label.

#include <QPushButton>

class QVariantAnimation;

namespace ostrel {

class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit BusyButton(const QString& label, QWidget* parent = nullptr);

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    bool m_busy = false;
    QVariantAnimation* m_spin;
};

} // namespace ostrel
