#pragma once
// MessageContentLayout: one message's content (rich text, layout blocks, file cards) as a painted
// layout, with no widget per message. The timeline keeps one per row (see MessageContentCache);
// MessageContentView shows one on its own.
//
//     MessageContentLayout layout(ContentSource::fromMessage(message, files), context);
//     const qreal h = layout.layout(700);         // height at a width; cheap when the width is unchanged
//     layout.paint(&painter, rowTopLeft, {hoveredKey, pressedKey}, exposedRect);
//     if (const ContentElement* e = layout.clickableAt(point)) ... e->action, e->target
//
// Coordinates are the layout's own: its top-left corner is (0, 0). Every keyed element of the
// content has a rectangle: "blockquote[-n]", "md-list[-n]", "list-item-{list}-{item}",
// "code-block[-n]" (and "…/code-lang"), "color-swatch-{offset}", "mention-{offset}",
// "link-{offset}" (offsets in the message text), "author-name", "author-status", "block-layout",
// "bk-{type}-{i}" with their parts under them ("bk-actions-{i}/button-{k}",
// "bk-section-{i}/accessory", "bk-section-{i}/link-{n}", "bk-richtext-{i}/mention-{n}", …), and
// "file-{id}", "file-dl-{id}", "clip-{id}", "clip-transcript-{id}", "file-nopreview-{id}".
// The layout never acts on a click: the host reads the element's action and target.

#include "content/content_builder.h"
#include "content/content_element.h"
#include "content/content_node.h"
#include "content/content_source.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace ostrel {

struct ContentContext;

class MessageContentLayout
{
public:
    // Builds the content; the layout is made at the first layout() call.
    MessageContentLayout(const ContentSource& source, const ContentContext& context);
    MessageContentLayout(const MessageContentLayout&) = delete;
    MessageContentLayout& operator=(const MessageContentLayout&) = delete;

    // Lays out at `width` (only when it differs from the last one) and gives the height; 0 when the
    // message shows nothing.
    qreal layout(qreal width);
    [[nodiscard]] qreal width() const { return m_width; }
    [[nodiscard]] qreal height() const { return m_root.rect.height(); }

    // Paints with the layout's top-left corner at `offset`. Only what meets `exposed` (in the
    // painter's coordinates; null for everything) is drawn.
    void paint(QPainter* painter, QPointF offset, const ContentPaintState& state = {},
               const QRectF& exposed = {}) const;

    // Every element in paint order, parents before what they hold.
    [[nodiscard]] const QList<ContentElement>& elements() const { return m_elements; }
    // The distinct keys in paint order.
    [[nodiscard]] QStringList keys() const;
    // The element's rectangle (its first line for a wrapped inline piece); null when absent.
    [[nodiscard]] QRectF elementRect(const QString& key) const;
    // The innermost element under `point`, or null.
    [[nodiscard]] const ContentElement* elementAt(QPointF point) const;
    // The innermost element under `point` that reacts to clicks, or null.
    [[nodiscard]] const ContentElement* clickableAt(QPointF point) const;

    // Scrolls a code block or preformatted box sideways by `dx`, within its text; false when
    // `key` names nothing that scrolls or it is already at that end.
    bool scrollBy(const QString& key, qreal dx);

    // The characters it shows, one line per text piece (for accessibility and tests).
    [[nodiscard]] QString shownText() const;

    // Whether the names and images it shows are still those `context` gives.
    [[nodiscard]] bool isCurrent(const ContentContext& context) const;
    // Whether it shows the image at `url`.
    [[nodiscard]] bool showsImage(const QString& url) const;
    [[nodiscard]] const ContentSource& source() const { return m_source; }

private:
    void collect();

    ContentSource m_source;
    ContentNode m_root;
    ContentBuilder::Dependencies m_deps;
    QList<ContentElement> m_elements;
    qreal m_width = -1;
};

} // namespace ostrel
