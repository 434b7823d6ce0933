#pragma once
// The widget style: the toolkit's Fusion look with check boxes and radio buttons drawn in the
// palette's own colours. Fusion derives their outline from the window colour, which all but
// disappears on the dark palette's surfaces.

#include <QProxyStyle>

namespace ostrel {

class OstrelStyle : public QProxyStyle
{
    Q_OBJECT
public:
    OstrelStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Makes OstrelStyle the application's style. Call once after the QApplication exists.
void installAppStyle();

} // namespace ostrel
