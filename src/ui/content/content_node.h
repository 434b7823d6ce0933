#pragma once
// The box tree a message's content is built into: columns, rows, wrapping flows, texts, images,
// icons and rules. Built once per message revision and palette; laid out again only for a new width.
// Every node's rectangle is its border box relative to its parent's border box.

#include "content/content_element.h"
#include "content/content_text.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <limits>
#include <memory>
#include <vector>

class QPainter;

namespace ostrel {

struct ContentPaintState;

class ContentNode
{
public:
    enum class Kind : quint8 {
        column,  // children top to bottom, `spacing` apart
        row,     // children side by side, `spacing` apart
        flow,    // shrink-wrapped children left to right, wrapping, `spacing` apart both ways
        text,    // `text`
        image,   // `image` scaled to fit `imageBox` (or cropped to cover it)
        icon,    // `glyph` in `font`, centred in a fixed box
        bullet,  // a 5-pixel dot in `color`, 8 pixels from the top right of a fixed box
        bar,     // a fixed-width bar in `fill`, as tall as its row
        divider, // a 1-pixel line in `color`, centred in a fixed height
        spacer,  // fixed space
    };
    // How a node takes width from what its parent offers.
    enum class Sizing : quint8 {
        fill,   // all of it (up to maxWidth)
        shrink, // what its content needs (up to what is offered)
        fixed,  // fixedWidth
        flex,   // in a row: an equal share of what the fixed and shrunk siblings leave
    };

    explicit ContentNode(Kind kind = Kind::column)
        : kind(kind)
    {}
    ContentNode(ContentNode&&) = default;
    ContentNode& operator=(ContentNode&&) = default;

    ContentNode& add(ContentNode&& child)
    {
        children.push_back(std::move(child));
        return children.back();
    }

    // Lays the node and its children out in `available` width (margins already taken off) and
    // gives the border box's height.
    qreal layout(qreal available);
    // Paints at `origin` (the border box's top-left corner), skipping what lies outside `exposed`.
    void paint(QPainter* painter, QPointF origin, const ContentPaintState& state,
               const QRectF& exposed) const;
    // Appends the keyed nodes and inline pieces at `origin`, each after its enclosing element.
    void collect(QPointF origin, qsizetype parent, QList<ContentElement>& out) const;
    // The node with `key` in this subtree, or null.
    [[nodiscard]] ContentNode* find(const QString& key);

    Kind kind;
    Sizing sizing = Sizing::fill;
    qreal fixedWidth = 0;
    qreal fixedHeight = 0; // icon, bullet, divider, spacer
    qreal maxWidth = std::numeric_limits<qreal>::infinity();
    QMarginsF margin;
    QMarginsF padding;
    qreal spacing = 0;
    bool centreVertically = false; // rows and flows: children centred on their line instead of top-aligned

    QColor fill;
    QColor border;
    qreal radius = 0;
    QColor pressFill;   // drawn over the box while pressed (buttons)
    QColor hoverFill;   // drawn under the content while hovered (icon buttons)
    QColor progressInk; // a download button: the ring of the download's progress around it

    QString key;
    ContentAction action = ContentAction::none;
    QString target;
    QString toolTip;

    std::unique_ptr<ContentText> text;
    bool scrolls = false; // the text does not wrap; it is clipped and scrolled sideways
    qreal scrollX = 0;
    QColor fadeColor; // a scrolling text fades into this at an edge with more text beyond

    QImage image;
    QSizeF imageBox; // the most the image may take, or exactly what it covers when `cover`
    bool cover = false;
    // Takes the whole box whether or not the image has arrived; the image is fitted inside it.
    bool letterbox = false;
    bool playSign = false; // a play circle over the middle

    QString glyph;
    QFont font;
    QColor color;

    std::vector<ContentNode> children;
    QRectF rect;

private:
    qreal layoutColumn(qreal inner);
    qreal layoutRow(qreal inner);
    qreal layoutFlow(qreal inner);
    void paintFades(QPainter* painter, const QRectF& inner) const;
    void paintProgress(QPainter* painter, const QRectF& box, qreal fraction) const;
};

} // namespace ostrel
