#pragma once
// The containers and leaf elements of a block layout's "rich_text" block.

#include "roster.h"

#include <QJsonArray>
#include <QList>
#include <QString>

namespace ostrel {

class Conversation;

enum class RichLeafKind : quint8 { text, link, emoji, user, channel, broadcast };

// One leaf element. Leaves that could never show anything (empty text, empty emoji name, empty
// channel id, empty broadcast range) are dropped while parsing.
struct BlockRichLeaf
{
    RichLeafKind kind = RichLeafKind::text;
    // text: the text; link: its text, or its url when the text is empty; emoji: the name; user: the
    // member id; channel: the conversation id; broadcast: the range ("here", "channel", …).
    QString value;
    // link: its "url" as written (checked by whoever opens it); empty for other leaves.
    QString url;
    // Style flags, each set only by a "style" map holding exactly true; read for text and links.
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;

    // Mentions of members, conversations and broadcasts are drawn in the mention style.
    [[nodiscard]] bool isMention() const
    {
        return kind == RichLeafKind::user || kind == RichLeafKind::channel || kind == RichLeafKind::broadcast;
    }

    bool operator==(const BlockRichLeaf&) const = default;
};

// The text a leaf shows: ":{name}:" for an emoji (the shortcode, not a glyph), "@" and the display
// name for a member ("unknown" when not in `roster`), "#" and the conversation's name for a channel
// (the id when no conversation has it), "@" and the range for a broadcast. Empty when the leaf shows
// nothing: a channel whose conversation has an empty name.
[[nodiscard]] QString blockRichLeafText(const BlockRichLeaf& leaf, const Roster& roster,
                                        const QList<Conversation>& conversations);

enum class RichContainerKind : quint8 { section, list, quote, preformatted };

// One container of a "rich_text" block. Containers that render nothing are dropped while parsing.
struct BlockRichContainer
{
    RichContainerKind kind = RichContainerKind::section;
    // Section and quote: the pieces of one flowing text.
    QList<BlockRichLeaf> leaves;
    // List: one entry per "rich_text_section" element (an item may be empty and still counts).
    QList<QList<BlockRichLeaf>> items;
    // List: numbered 1, 2, 3… rather than bulleted.
    bool ordered = false;
    // Preformatted: the elements' texts, links and ":{name}:" emoji joined without separators.
    QString text;

    bool operator==(const BlockRichContainer&) const = default;
};

// The containers of a "rich_text" block's "elements" that render, in order.
[[nodiscard]] QList<BlockRichContainer> parseBlockRichText(const QJsonArray& elements);

} // namespace ostrel
