#pragma once
// A small spinning arc for the finding views while something loads.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace ostrel {

class FindSpinner : public QWidget
{
    Q_OBJECT
public:
    FindSpinner(int side, const QColor& color, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    QColor m_color;
    QVariantAnimation* m_spin;
};

// Paints one frame of the arc in `rect` at `angle` degrees.
void paintSpinnerArc(QPainter& painter, const QRectF& rect, const QColor& color, int angle);

} // namespace ostrel
