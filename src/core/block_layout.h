#pragma once
// A message's block layout (the structured "blocks" bots and integrations send) read into typed
// blocks. Reading is loose: every key is optional, a value of the wrong kind counts as absent, and a
// block or element that is not an object, has an unknown type or would show nothing is left out.

#include "block_rich_text.h"
#include "inline_run.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <variant>

namespace ostrel {

// A text object. "mrkdwn" text is read with the inline markup; any other type is shown as written
// (then `runs` is one plain run that does not decode).
struct BlockText
{
    QString text;
    bool markdown = false;
    // Cover `text` end to end.
    QList<InlineRun> runs;

    [[nodiscard]] bool isEmpty() const { return text.isEmpty(); }

    bool operator==(const BlockText&) const = default;
};

enum class BlockButtonLook : quint8 {
    primary, // filled green, white label
    danger,  // filled red, white label
    link,    // outlined, label in the link colour and underlined (the button has a url)
    outline, // outlined, label in the text colour
};

// A button gives press feedback only: it sends nothing and opens nothing, so its url is not kept.
struct BlockButton
{
    QString label;
    BlockButtonLook look = BlockButtonLook::outline;

    bool operator==(const BlockButton&) const = default;
};

// An image from an outside address, loaded without the workspace's credentials.
struct BlockImageElement
{
    QString url;
    QString altText;

    bool operator==(const BlockImageElement&) const = default;
};

// A section's accessory: nothing, a button, or a 72×72 image.
using BlockAccessory = std::variant<std::monostate, BlockButton, BlockImageElement>;
// A context element: an 18×18 image, or a line of small plain text.
using BlockContextItem = std::variant<BlockImageElement, QString>;

struct HeaderBlock
{
    QString text;
    bool operator==(const HeaderBlock&) const = default;
};

struct SectionBlock
{
    // Empty when the section has no text of its own.
    BlockText text;
    // Laid out two to a row; an odd last field leaves the right column empty.
    QList<BlockText> fields;
    BlockAccessory accessory;
    bool operator==(const SectionBlock&) const = default;
};

struct DividerBlock
{
    bool operator==(const DividerBlock&) const = default;
};

struct ActionsBlock
{
    QList<BlockButton> buttons;
    bool operator==(const ActionsBlock&) const = default;
};

struct ContextBlock
{
    QList<BlockContextItem> items;
    bool operator==(const ContextBlock&) const = default;
};

struct ImageBlock
{
    // Shown bold above the image when not empty.
    QString title;
    BlockImageElement image;
    bool operator==(const ImageBlock&) const = default;
};

// A thumbnail with a play sign; nothing plays.
struct VideoBlock
{
    QString title;
    // Empty, or failing to load: the broken-image placeholder with `altText`.
    QString thumbnailUrl;
    QString altText;
    // The author and the description, the empty ones left out, joined by " · ".
    QString caption;
    bool operator==(const VideoBlock&) const = default;
};

struct FileBlock
{
    QString externalId;
    // The external id, or "Remote file" when it is empty.
    [[nodiscard]] QString label() const;
    bool operator==(const FileBlock&) const = default;
};

struct RichTextBlock
{
    QList<BlockRichContainer> containers;
    bool operator==(const RichTextBlock&) const = default;
};

// One block that renders, with its index in the "blocks" list (skipped entries counted), the {i} of
// the keys "bk-header-{i}", "bk-section-{i}" and so on.
struct LayoutBlock
{
    qsizetype index = 0;
    std::variant<HeaderBlock, SectionBlock, DividerBlock, ActionsBlock, ContextBlock, ImageBlock, VideoBlock,
                 FileBlock, RichTextBlock>
        content;

    bool operator==(const LayoutBlock&) const = default;
};

class BlockLayout
{
public:
    // The blocks that render, in order. Never throws: whatever cannot be read is left out.
    [[nodiscard]] static QList<LayoutBlock> parse(const QJsonArray& blocks);

    // The name of the first conversation in `conversations` with that id; the id itself when none
    // has it; empty for an empty id.
    [[nodiscard]] static QString channelName(const QList<Conversation>& conversations, const QString& id);
};

} // namespace ostrel
