#pragma once
// A small spinning arc that says "loading" where a list or a panel is still on its way. It spins
// only while shown, so a hidden spinner costs nothing.

#include <QWidget>

class QPainter;
class QRectF;
class QVariantAnimation;

namespace ostrel {

class Spinner : public QWidget
{
    Q_OBJECT
public:
    // `side` logical pixels square, drawn in the muted text colour unless an ink is set.
    explicit Spinner(int side, QWidget* parent = nullptr);

    void setInk(const QColor& ink);
    [[nodiscard]] bool isSpinning() const;
    [[nodiscard]] QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    QColor m_ink;
    QVariantAnimation* m_spin;
};

// Paints one frame of a spinning arc in `rect` at `angle` degrees, for rows that draw their own
// (a Join button while it works).
void paintSpinnerArc(QPainter& painter, const QRectF& rect, const QColor& color, int angle);

} // namespace ostrel
