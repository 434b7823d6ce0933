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

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <limits>
#include <utility>
#include <vector>

class QPainter;

namespace ostrel {

struct ContentContext;
class ContentText;

// A place in a message's shown text: a text piece (in paint order) and an offset into it, between
// two characters. Positions do not depend on the width; one past the last piece or past a piece's
// length stands for that end.
struct ContentTextPosition
{
    int piece = 0;
    int offset = 0;

    [[nodiscard]] static constexpr ContentTextPosition end() { return {std::numeric_limits<int>::max(), 0}; }
    auto operator<=>(const ContentTextPosition&) const = default;
};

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

    // Text positions, after layout(). The position nearest `point`: in the text piece nearest it
    // (the one level with it first), between characters or, when `onCharacter`, before the
    // character under it.
    [[nodiscard]] ContentTextPosition textPositionAt(QPointF point, bool onCharacter = false) const;
    // The position after the last character.
    [[nodiscard]] ContentTextPosition textEnd() const;
    // The rectangles a selection of [from, to) covers, one per line of each piece it meets (clipped
    // to a scrolling piece's box). The ends may come in either order.
    [[nodiscard]] QList<QRectF> textRangeRects(ContentTextPosition from, ContentTextPosition to) const;
    // The shown characters of [from, to) as plain text: emoji as themselves, pieces on lines below
    // each other joined by a line break, pieces side by side (a list number and its item) by a space.
    [[nodiscard]] QString textBetween(ContentTextPosition from, ContentTextPosition to) const;
    // The word (or run of spaces or punctuation) holding the character at `position`.
    [[nodiscard]] std::pair<ContentTextPosition, ContentTextPosition>
    wordAt(ContentTextPosition position) const;

    // Whether the names and images it shows are still those `context` gives.
    [[nodiscard]] bool isCurrent(const ContentContext& context) const;
    // Whether the layout shows the picture at `url`, or the thumbnail of the file of that id.
    [[nodiscard]] bool showsImage(const QString& url) const;
    // Puts the ready thumbnail of the file of `fileId` into the box its placeholder holds, with
    // nothing laid out again (the box already has its final size); false when the layout shows no
    // placeholder for that file.
    bool showFileImage(const QString& fileId, const QImage& image);
    [[nodiscard]] const ContentSource& source() const { return m_source; }

private:
    // A laid-out text piece: where its first line starts and the box it is shown in.
    struct TextPlace
    {
        const ContentText* text = nullptr;
        QPointF origin;
        QRectF box;
        bool clipped = false; // scrolls sideways: only `box` shows
    };

    void collect();
    [[nodiscard]] ContentTextPosition clamped(ContentTextPosition position) const;

    ContentSource m_source;
    ContentNode m_root;
    ContentBuilder::Dependencies m_deps;
    QList<ContentElement> m_elements;
    std::vector<TextPlace> m_texts;
    qreal m_width = -1;
};

} // namespace ostrel
