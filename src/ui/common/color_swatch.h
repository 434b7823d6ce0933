#pragma once
// A 12 x 12 square in a given colour with a border in the theme's border colour: message text
// shows it next to a colour code to preview the colour.

#include <QColor>
#include <QWidget>

namespace ostrel {

class ColorSwatch : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 12;

    explicit ColorSwatch(const QColor& color, QWidget* parent = nullptr);

    [[nodiscard]] const QColor& color() const { return m_color; }
    void setColor(const QColor& color);

    // Paints a swatch into `box` (kSize square), for views that lay text out themselves.
    static void paint(QPainter& painter, const QRect& box, const QColor& color, const QColor& border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace ostrel
