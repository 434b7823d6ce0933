/*
 * Holds a message's built node tree and answers painting, hit testing and text selection from it.
 * The constructor builds the tree and notes which names and images it used; layout() then gives
 * the nodes their rectangles, and collect() flattens them into m_elements for hit tests and
 * m_texts for selection. Both lists are snapshots, so whatever moves content must call collect()
 * again, as layout() and scrollBy() do. Pointers returned by elementAt() and clickableAt() point
 * into m_elements and do not outlive the next rebuild.
 */
#include "content/message_content_layout.h"

#include "common/element_keys.h"
#include "content/content_context.h"

#include <QPainter>
#include <QSet>

#include <algorithm>
#include <functional>

namespace ostrel {

MessageContentLayout::MessageContentLayout(const ContentSource& source, const ContentContext& context)
    : m_source(source)
{
    ContentBuilder builder(context);
    m_root = builder.build(source);
    // The dependencies are read after build(), which is what gathers them, and kept for
    // isCurrent() and showsImage().
    m_deps = builder.dependencies();
}

qreal MessageContentLayout::layout(qreal width)
{
    // m_width starts at -1, so the first call with a real width does the work.
    if (width == m_width)
        return height();
    m_width = width;
    m_root.layout(width);
    m_root.rect.moveTopLeft(QPointF(0, 0));
    // A root without children is forced to height 0, whatever its own layout gave it.
    if (m_root.children.empty())
        m_root.rect.setHeight(0);
    // The elements and text places hold coordinates, so they are gathered after the root has been
    // moved to the origin.
    collect();
    return height();
}

void MessageContentLayout::collect()
{
    m_elements.clear();
    m_root.collect(QPointF(0, 0), -1, m_elements);
    m_texts.clear();
    // Child rectangles are relative to their parent, so the walk adds up the offsets on the way
    // down. Parents come before children, which fixes the piece numbers used in text positions.
    const std::function<void(const ContentNode&, QPointF)> walk = [&](const ContentNode& node, QPointF at) {
        if (node.text && !node.text->isEmpty()) {
            const QRectF inner = QRectF(at, node.rect.size()).marginsRemoved(node.padding);
            // Scrolling shifts the origin but not the box: with the box at x = 12 and scrollX =
            // 40, the text starts at -28. The text pointer is borrowed from the node, so it is
            // valid while the tree is.
            m_texts.push_back(
                {node.text.get(), inner.topLeft() - QPointF(node.scrollX, 0), inner, node.scrolls});
        }
        for (const ContentNode& c : node.children)
            walk(c, at + c.rect.topLeft());
    };
    walk(m_root, QPointF(0, 0));
}

void MessageContentLayout::paint(QPainter* painter, QPointF offset, const ContentPaintState& state,
                                 const QRectF& exposed) const
{
    if (m_width < 0)
        return;
    m_root.paint(painter, offset, state, exposed);
}

QStringList MessageContentLayout::keys() const
{
    QStringList out;
    QSet<QString> seen;
    for (const ContentElement& e : m_elements) {
        // One key can occur several times, as a wrapped inline piece has a rectangle for each
        // line.
        if (!seen.contains(e.key)) {
            seen.insert(e.key);
            out.append(e.key);
        }
    }
    return out;
}

QRectF MessageContentLayout::elementRect(const QString& key) const
{
    for (const ContentElement& e : m_elements) {
        if (e.key == key)
            return e.rect;
    }
    return {};
}

const ContentElement* MessageContentLayout::elementAt(QPointF point) const
{
    // Parents stand before what they hold, so the search runs backwards and the first hit is the
    // innermost element.
    for (qsizetype i = m_elements.size() - 1; i >= 0; --i) {
        if (m_elements.at(i).rect.contains(point))
            return &m_elements.at(i);
    }
    return nullptr;
}

const ContentElement* MessageContentLayout::clickableAt(QPointF point) const
{
    const ContentElement* e = elementAt(point);
    // Climbs by parent index until an element reacts to clicks; -1 marks an element with no
    // parent. This lets a click on a plain part reach a clickable element around it.
    while (e && !e->isClickable())
        e = e->parent >= 0 ? &m_elements.at(e->parent) : nullptr;
    return e;
}

bool MessageContentLayout::scrollBy(const QString& key, qreal dx)
{
    ContentNode* node = m_root.find(key);
    if (!node)
        return false;
    ContentNode* scroller = nullptr;
    if (node->scrolls)
        scroller = node;
    // When the keyed node does not scroll itself, its first direct child that does is used; deeper
    // descendants are not searched.
    for (ContentNode& c : node->children) {
        if (!scroller && c.scrolls)
            scroller = &c;
    }
    if (!scroller || !scroller->text)
        return false;
    const qreal visible = scroller->rect.width() - scroller->padding.left() - scroller->padding.right();
    // Text 900 wide in a visible width of 600 leaves a room of 300. From scrollX 280, a dx of 50
    // stops at 300, and another step to the right returns false.
    const qreal room = std::max<qreal>(0, scroller->text->naturalWidth() - visible);
    const qreal next = std::clamp(scroller->scrollX + dx, qreal(0), room);
    if (next == scroller->scrollX)
        return false;
    scroller->scrollX = next;
    // The node sizes stay the same, so no new layout is needed, but the text origins and element
    // rectangles have moved.
    collect();
    return true;
}

QString MessageContentLayout::shownText() const
{
    QStringList lines;
    const std::function<void(const ContentNode&)> walk = [&](const ContentNode& node) {
        if (node.text && !node.text->isEmpty())
            lines.append(node.text->shownText());
        for (const ContentNode& c : node.children)
            walk(c);
    };
    // This walks the nodes and not m_texts, so it also works before the first layout().
    walk(m_root);
    return lines.join(u'\n');
}

bool MessageContentLayout::isCurrent(const ContentContext& context) const
{
    return ContentBuilder::isCurrent(m_deps, context);
}

bool MessageContentLayout::showsImage(const QString& url) const
{
    // In both lists the first member of an entry identifies the picture: the address in one, the
    // file id in the other.
    const auto named = [&url](const auto& entry) { return entry.first == url; };
    return std::any_of(m_deps.images.cbegin(), m_deps.images.cend(), named) ||
           std::any_of(m_deps.fileImages.cbegin(), m_deps.fileImages.cend(), named);
}

bool MessageContentLayout::showFileImage(const QString& fileId, const QImage& image)
{
    if (image.isNull())
        return false;
    ContentNode* node = m_root.find(keys::fileImage(fileId));
    // A box that already has a picture is left alone, so a repeated call returns false.
    if (!node || node->kind != ContentNode::Kind::image || !node->image.isNull())
        return false;
    node->image = image;
    // The recorded state has to follow the picture, because isCurrent() is judged by these records
    // and they would otherwise still describe the placeholder.
    for (auto& [id, state] : m_deps.fileImages) {
        if (id == fileId)
            state = UntrustedImages::State::ready;
    }
    return true;
}

} // namespace ostrel

namespace ostrel {

ContentTextPosition MessageContentLayout::clamped(ContentTextPosition position) const
{
    if (m_texts.empty())
        return {};
    if (position.piece < 0)
        return {};
    // ContentTextPosition::end() has the largest int as its piece and lands here. A valid piece
    // keeps its number and has its offset limited: offset 99 in a text of length 12 becomes 12.
    if (position.piece >= int(m_texts.size()))
        return textEnd();
    return {position.piece, std::clamp(position.offset, 0, m_texts[size_t(position.piece)].text->length())};
}

ContentTextPosition MessageContentLayout::textEnd() const
{
    if (m_texts.empty())
        return {};
    return {int(m_texts.size()) - 1, m_texts.back().text->length()};
}

ContentTextPosition MessageContentLayout::textPositionAt(QPointF point, bool onCharacter) const
{
    if (m_texts.empty())
        return {};
    // Nearest first by height, then sideways: a point beside a line belongs to that line.
    const auto distance = [](qreal v, qreal low, qreal high) {
        return std::max<qreal>({0, low - v, v - high});
    };
    size_t best = 0;
    std::pair<qreal, qreal> bestDistance{std::numeric_limits<qreal>::max(), 0};
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const QRectF& box = m_texts[i].box;
        // Pairs compare by their first value, so height decides before sideways distance: a piece
        // level with the point but 200 away beats one 3 below it. On a tie the earlier piece
        // stays, as only a smaller distance replaces it.
        const std::pair<qreal, qreal> d{distance(point.y(), box.top(), box.bottom()),
                                        distance(point.x(), box.left(), box.right())};
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    const TextPlace& place = m_texts[best];
    // The origin already includes sideways scrolling, so the subtraction gives a point in the
    // text's own coordinates.
    return {int(best), place.text->positionAt(point - place.origin, onCharacter)};
}

QList<QRectF> MessageContentLayout::textRangeRects(ContentTextPosition from, ContentTextPosition to) const
{
    QList<QRectF> out;
    from = clamped(from);
    to = clamped(to);
    if (to < from)
        std::swap(from, to);
    // From {1, 4} to {3, 2} this covers piece 1 from offset 4, the whole of piece 2 and the first
    // two characters of piece 3. With no texts both ends are {0, 0}, and the size check stops the
    // loop.
    for (int p = from.piece; p <= to.piece && p < int(m_texts.size()); ++p) {
        const TextPlace& place = m_texts[size_t(p)];
        const int a = p == from.piece ? from.offset : 0;
        const int b = p == to.piece ? to.offset : place.text->length();
        for (const QRectF& r : place.text->rangeRects(a, b, place.origin)) {
            const QRectF shown = place.clipped ? r.intersected(place.box) : r;
            if (!shown.isEmpty())
                out.append(shown);
        }
    }
    return out;
}

QString MessageContentLayout::textBetween(ContentTextPosition from, ContentTextPosition to) const
{
    from = clamped(from);
    to = clamped(to);
    if (to < from)
        std::swap(from, to);
    QString out;
    int previous = -1;
    for (int p = from.piece; p <= to.piece && p < int(m_texts.size()); ++p) {
        const TextPlace& place = m_texts[size_t(p)];
        const QString part = place.text->shownText(p == from.piece ? from.offset : 0,
                                                   p == to.piece ? to.offset : place.text->length());
        // An empty part adds no separator and does not become `previous`, so its neighbours are
        // joined as if it were absent.
        if (part.isEmpty())
            continue;
        // The half pixel allows for rounding between stacked boxes. After a box ending at 40, one
        // starting at 39.6 goes on a new line, while one starting at 20 counts as beside it and
        // gets a space.
        if (previous >= 0)
            out += place.box.top() >= m_texts[size_t(previous)].box.bottom() - 0.5 ? u'\n' : u' ';
        out += part;
        previous = p;
    }
    return out;
}

std::pair<ContentTextPosition, ContentTextPosition>
MessageContentLayout::wordAt(ContentTextPosition position) const
{
    position = clamped(position);
    // clamped() returns {0, 0} when there are no texts, and that must not be used as an index.
    if (m_texts.empty())
        return {position, position};
    const auto [a, b] = m_texts[size_t(position.piece)].text->wordAt(position.offset);
    return {{position.piece, a}, {position.piece, b}};
}

} // namespace ostrel
