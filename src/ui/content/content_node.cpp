/*
 * Sizes, paints and indexes a tree of boxes. Layout has to run first: an offered width goes down
 * the tree, heights come back up, and each parent places its children relative to its own corner.
 * Painting and collecting then walk the stored rectangles, adding the offsets up from the origin
 * they are given. A node's rectangle includes its padding but not its margin, which the parent
 * accounts for. Hover, press and download progress are passed in at paint time, so painting
 * changes nothing in the tree.
 */
#include "content/content_node.h"

#include "content/content_element.h"
#include "theme/ostrel_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

qreal horizontal(const QMarginsF& m)
{
    return m.left() + m.right();
}

qreal vertical(const QMarginsF& m)
{
    return m.top() + m.bottom();
}

qreal outerWidth(const ContentNode& n)
{
    return n.rect.width() + horizontal(n.margin);
}

qreal outerHeight(const ContentNode& n)
{
    return n.rect.height() + vertical(n.margin);
}

// The part of `image` that covers a box of `box`'s shape, centred.
QRectF coverSource(const QImage& image, const QSizeF& box)
{
    const QSizeF full = image.size();
    // Either being empty would lead to a division by zero below.
    if (box.isEmpty() || full.isEmpty())
        return {QPointF(0, 0), full};
    // The larger ratio makes the image reach both pairs of edges. For a 200×100 image and a 50×50
    // box it is max(0.25, 0.5) = 0.5, so the part is 100×100 and starts at x = 50.
    const qreal scale = std::max(box.width() / full.width(), box.height() / full.height());
    const QSizeF part(box.width() / scale, box.height() / scale);
    return {QPointF((full.width() - part.width()) / 2, (full.height() - part.height()) / 2), part};
}

// `size` shrunk (never grown) to fit inside `box`, keeping its shape.
QSizeF fitInside(QSizeF size, const QSizeF& box)
{
    if (size.isEmpty())
        return {0, 0};
    // A 400×100 image in a 200×200 box becomes 200×50; a 20×20 one stays as it is.
    if (size.width() > box.width() || size.height() > box.height())
        size.scale(box, Qt::KeepAspectRatio);
    return size;
}

} // namespace

qreal ContentNode::layout(qreal available)
{
    // Parents subtract margins and earlier siblings without checking, so the offer can arrive
    // negative.
    available = std::max<qreal>(0, available);
    qreal width = std::min(available, maxWidth);
    if (sizing == Sizing::fixed)
        width = std::min(fixedWidth, available);
    const qreal inner = std::max<qreal>(0, width - horizontal(padding));

    // The divider and the bar never change this, so they keep their full width even when shrunk.
    qreal natural = inner;
    qreal height = 0;
    switch (kind) {
    case Kind::column:
        height = layoutColumn(inner);
        natural = 0;
        for (const ContentNode& c : children)
            natural = std::max(natural, outerWidth(c));
        break;
    case Kind::row:
        height = layoutRow(inner);
        // The children already have their positions, which count from the border box, so the left
        // padding is taken off again. The last child is the rightmost one.
        natural = children.empty()
                      ? 0
                      : children.back().rect.right() + children.back().margin.right() - padding.left();
        break;
    case Kind::flow:
        height = layoutFlow(inner);
        natural = 0;
        // With several lines the widest need not be the last, so every child's right edge is
        // compared.
        for (const ContentNode& c : children)
            natural = std::max(natural, c.rect.right() + c.margin.right() - padding.left());
        break;
    case Kind::text:
        height = text ? text->layout(inner) : 0;
        // Rounded up so that a shrunk box does not end a fraction of a pixel short of its text.
        natural = text ? std::ceil(text->naturalWidth()) : 0;
        break;
    case Kind::image: {
        const QSizeF box(std::min(imageBox.width(), inner), imageBox.height());
        // Until the image arrives the whole box is reserved. Cover and letterbox images keep that
        // size afterwards, while a plain one can get smaller at the next layout.
        const QSizeF size = (cover || letterbox || image.isNull()) ? box : fitInside(image.size(), box);
        natural = size.width();
        height = size.height();
        break;
    }
    case Kind::icon:
    case Kind::bullet:
    case Kind::spacer:
        // This is only the natural width: a node with the fill sizing still takes all it is
        // offered.
        natural = fixedWidth;
        height = fixedHeight;
        break;
    case Kind::divider:
        height = fixedHeight;
        break;
    // The height stays zero here, because layoutRow stretches the bar once it knows its siblings'
    // heights.
    case Kind::bar:
        break;
    }
    // Images hug their picture whatever their sizing says: a 200-pixel wide one offered 500 gets
    // 200 plus padding.
    if (sizing == Sizing::shrink || kind == Kind::image)
        width = std::min(width, natural + horizontal(padding));
    // Only the size is set; the parent moves the rectangle into place afterwards.
    rect.setSize(QSizeF(width, height + vertical(padding)));
    return rect.height();
}

qreal ContentNode::layoutColumn(qreal inner)
{
    qreal y = 0;
    bool first = true;
    for (ContentNode& c : children) {
        if (!first)
            y += spacing;
        first = false;
        c.layout(inner - horizontal(c.margin));
        c.rect.moveTopLeft(QPointF(padding.left() + c.margin.left(), padding.top() + y + c.margin.top()));
        y += outerHeight(c);
    }
    return y;
}

// Works in two passes, since flex children can only share what the others leave. With 300 inner
// width, spacing 10, one fixed child of 40 and two flex ones, 300 - 20 - 40 = 240 remains and each
// flex child is offered 120 less its margins.
qreal ContentNode::layoutRow(qreal inner)
{
    const auto n = qreal(children.size());
    qreal remaining = inner - spacing * std::max<qreal>(0, n - 1);
    int flexCount = 0;
    for (ContentNode& c : children) {
        if (c.sizing == Sizing::flex) {
            ++flexCount;
            continue;
        }
        // Children are served in order, so a fill child without a maxWidth leaves nothing for
        // those after it.
        c.layout(remaining - horizontal(c.margin));
        remaining -= outerWidth(c);
    }
    if (flexCount > 0) {
        // A flex child held back by its maxWidth leaves a gap; the unused part is not shared out
        // again.
        const qreal share = std::max<qreal>(0, remaining) / flexCount;
        for (ContentNode& c : children) {
            if (c.sizing == Sizing::flex)
                c.layout(share - horizontal(c.margin));
        }
    }
    qreal height = 0;
    for (const ContentNode& c : children) {
        // Bars take their height from the row, so they must not influence it.
        if (c.kind != Kind::bar)
            height = std::max(height, outerHeight(c));
    }
    qreal x = padding.left();
    for (ContentNode& c : children) {
        // Done before the centring below, which then finds no spare height for the bar and leaves
        // it in place.
        if (c.kind == Kind::bar)
            c.rect.setHeight(height - vertical(c.margin));
        const qreal dy = centreVertically ? (height - outerHeight(c)) / 2 : 0;
        c.rect.moveTopLeft(QPointF(x + c.margin.left(), padding.top() + dy + c.margin.top()));
        x += outerWidth(c) + spacing;
    }
    return height;
}

qreal ContentNode::layoutFlow(qreal inner)
{
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    size_t lineStart = 0;
    // Centring waits until a line is complete, because a later child can still make the line
    // taller.
    const auto endLine = [&](size_t end) {
        if (centreVertically) {
            for (size_t i = lineStart; i < end; ++i)
                children[i].rect.translate(0, (lineHeight - outerHeight(children[i])) / 2);
        }
    };
    for (size_t i = 0; i < children.size(); ++i) {
        ContentNode& c = children[i];
        c.layout(inner - horizontal(c.margin));
        const qreal w = outerWidth(c);
        // The check on x keeps a child as wide as the whole flow from leaving an empty line before
        // it. With inner 100, spacing 4 and widths 40, 50 and 30, the second ends at 94 and stays,
        // while the third would end at 128 and wraps.
        if (x > 0 && x + w > inner) {
            endLine(i);
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
            lineStart = i;
        }
        c.rect.moveTopLeft(QPointF(padding.left() + x + c.margin.left(), padding.top() + y + c.margin.top()));
        x += w + spacing;
        lineHeight = std::max(lineHeight, outerHeight(c));
    }
    // No wrap follows the last line, so it is closed here.
    endLine(children.size());
    return children.empty() ? 0 : y + lineHeight;
}

// The order decides what covers what: box, own content, children, play sign, progress ring, and
// the press tint over everything.
void ContentNode::paint(QPainter* painter, QPointF origin, const ContentPaintState& state,
                        const QRectF& exposed) const
{
    const QRectF box(origin, rect.size());
    // A null rectangle means everything is exposed. Leaving here skips the whole subtree, so
    // children have to stay inside their parent's box to be painted reliably.
    if (!exposed.isNull() && !exposed.intersects(box.adjusted(-1, -1, 1, 1)))
        return;
    const QRectF inner = box.marginsRemoved(padding);
    // Without the check for an empty key, every unkeyed node would count as hovered while the
    // pointer is over nothing.
    const bool hovered = !key.isEmpty() && state.hoveredKey == key;
    const bool pressed = !key.isEmpty() && state.pressedKey == key;

    if (fill.isValid() || border.isValid() || (hovered && hoverFill.isValid())) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, radius > 0);
        painter->setPen(border.isValid() ? QPen(border, 1) : QPen(Qt::NoPen));
        painter->setBrush(hovered && hoverFill.isValid() ? hoverFill
                          : fill.isValid()               ? fill
                                                         : QColor(Qt::transparent));
        // A pen is centred on its path, so half a pixel inwards keeps the 1-pixel border inside
        // the box.
        const QRectF edge = border.isValid() ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box;
        painter->drawRoundedRect(edge, radius, radius);
        painter->restore();
    }

    switch (kind) {
    case Kind::text:
        if (!text)
            break;
        if (scrolls) {
            painter->save();
            // Intersecting keeps a clip that the caller has already set.
            painter->setClipRect(inner, Qt::IntersectClip);
            text->paint(painter, inner.topLeft() - QPointF(scrollX, 0));
            painter->restore();
            paintFades(painter, inner);
        } else {
            text->paint(painter, inner.topLeft());
        }
        break;
    case Kind::image:
        if (!image.isNull()) {
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            if (radius > 0) {
                QPainterPath clip;
                clip.addRoundedRect(inner, radius, radius);
                painter->setClipPath(clip, Qt::IntersectClip);
            }
            if (letterbox) {
                // Unlike fitInside this also enlarges: a 30×10 image in a 150×150 box is drawn at
                // 150×50.
                QRectF target(QPointF(), QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatio));
                target.moveCenter(inner.center());
                painter->drawImage(target, image);
            } else {
                // A plain image is stretched to the inner box, so it relies on a layout having run
                // since the image was set.
                painter->drawImage(inner, image,
                                   cover ? coverSource(image, inner.size()) : QRectF(image.rect()));
            }
            painter->restore();
        }
        break;
    case Kind::icon:
        painter->save();
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(inner, Qt::AlignCenter, glyph);
        painter->restore();
        break;
    case Kind::bullet:
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawEllipse(QRectF(inner.right() - 8 - 5, inner.top() + 8, 5, 5));
        painter->restore();
        break;
    case Kind::divider:
        // Rounding down keeps the line on one pixel row: from top 0 and height 9 the centre 4.5
        // becomes 4.
        painter->fillRect(QRectF(inner.left(), std::floor(inner.center().y()), inner.width(), 1), color);
        break;
    case Kind::column:
    case Kind::row:
    case Kind::flow:
    case Kind::bar:
    case Kind::spacer:
        break;
    }

    for (const ContentNode& c : children)
        c.paint(painter, origin + c.rect.topLeft(), state, exposed);

    if (playSign) {
        painter->save();
        // A faint dark disc under the sign keeps it visible on light placeholders and thumbnails.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fixedColor(kVeil, 90));
        painter->drawEllipse(box.center(), 20, 20);
        // The sign shares `font` and `glyph` with icon nodes, so both must be filled in along with
        // playSign.
        painter->setFont(font);
        QColor ink = fixedColor(kInkOnFill);
        ink.setAlphaF(0.7);
        painter->setPen(ink);
        painter->drawText(box, Qt::AlignCenter, glyph);
        painter->restore();
    }
    if (action == ContentAction::download && state.downloads && progressInk.isValid()) {
        // Progress is looked up by file id, so the ring disappears once the download is no longer
        // listed.
        if (const auto it = state.downloads->constFind(target); it != state.downloads->cend())
            paintProgress(painter, box, *it);
    }
    if (pressed && pressFill.isValid()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, radius > 0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pressFill);
        painter->drawRoundedRect(box, radius, radius);
        painter->restore();
    }
}

void ContentNode::paintProgress(QPainter* painter, const QRectF& box, qreal fraction) const
{
    // A faint full ring, and over it the part that has arrived, clockwise from the top.
    const qreal side = std::min(box.width(), box.height()) - 3;
    // The side is 3 pixels short of the box, so the 2-pixel pen, reaching 1 pixel outwards, stays
    // half a pixel inside.
    const QRectF ring(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    QColor track = progressInk;
    track.setAlphaF(0.25);
    painter->setPen(QPen(track, 2));
    painter->drawEllipse(ring);
    painter->setPen(QPen(progressInk, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, hence the minus: a quarter done
    // gives -1440. The lower bound of 0.02 shows a short arc of about 7 degrees from the very
    // start.
    const int span = -int(std::round(std::clamp<qreal>(fraction, 0.02, 1.0) * 360 * 16));
    painter->drawArc(ring, 90 * 16, span);
    painter->restore();
}

void ContentNode::paintFades(QPainter* painter, const QRectF& inner) const
{
    if (!fadeColor.isValid() || !text)
        return;
    constexpr qreal kFade = 24;
    // The same colour at zero alpha, so only the opacity changes along the gradient.
    QColor clear = fadeColor;
    clear.setAlpha(0);
    // Half a pixel of slack ignores rounding: text 500 wide, scrolled by 200 in a 300 box, is at
    // its end and gets no fade.
    if (text->naturalWidth() - scrollX > inner.width() + 0.5) {
        const QRectF edge(inner.right() - kFade, inner.top(), kFade, inner.height());
        QLinearGradient g(edge.topLeft(), edge.topRight());
        g.setColorAt(0, clear);
        g.setColorAt(1, fadeColor);
        painter->fillRect(edge, g);
    }
    if (scrollX > 0.5) {
        const QRectF edge(inner.left(), inner.top(), kFade, inner.height());
        QLinearGradient g(edge.topLeft(), edge.topRight());
        g.setColorAt(0, fadeColor);
        g.setColorAt(1, clear);
        painter->fillRect(edge, g);
    }
}

void ContentNode::collect(QPointF origin, qsizetype parent, QList<ContentElement>& out) const
{
    // An unkeyed node passes its own parent's index on, so elements hang from the nearest keyed
    // ancestor.
    qsizetype self = parent;
    if (!key.isEmpty()) {
        out.append({key, QRectF(origin, rect.size()), action, target, toolTip, parent, {}});
        self = out.size() - 1;
    }
    if (text) {
        // Moves the pieces by the scroll offset just as painting does, so clicks match what is
        // seen. scrollX has to be 0 when `scrolls` is off, since painting ignores it then.
        const QPointF at = origin + QPointF(padding.left() - scrollX, padding.top());
        text->forEachElement(at, [&](const ContentElement& e) {
            out.append(e);
            out.last().parent = self;
        });
    }
    for (const ContentNode& c : children)
        c.collect(origin + c.rect.topLeft(), self, out);
}

// Depth first, so the first of several equal keys wins. An empty key would match the first unkeyed
// node. The pointer leads into a parent's vector, and adding siblings there can invalidate it.
ContentNode* ContentNode::find(const QString& wanted)
{
    if (key == wanted)
        return this;
    for (ContentNode& c : children) {
        if (ContentNode* found = c.find(wanted))
            return found;
    }
    return nullptr;
}

} // namespace ostrel
