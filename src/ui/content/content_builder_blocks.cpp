// Layout blocks: headers, sections, dividers, actions, context, images, videos, remote files and
// rich text, each keyed by its index in the message's "blocks" list.

#include "common/element_keys.h"
#include "content/content_builder.h"

#include "block_layout.h"
#include "common/material_icons.h"
#include "content/content_styles.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

namespace ostrel {
// Makes a key function that numbers inline elements per scope and kind and ignores the run start.
// The counts live in m_counters, not in the closure, so separate calls with one scope carry on
// from each other: two links in a section's text and one in its first field end in -0, -1 and -2.
// Start offsets would not do here, since every text of a block counts from its own beginning. The
// numbers follow build order, so the order in which texts are built decides the keys.
ContentBuilder::InlineKey ContentBuilder::counterKey(const QString& scope)
{
    return [this, scope](QLatin1StringView kind, qint32) -> QString {
        const QString name = scope + u'/' + kind;
        return name + u'-' + QString::number(m_counters[name]++);
    };
}

// Asks for the picture and records the state that was seen, so isCurrent() has something to
// compare with later. Without an image source the answer is failed. Every call appends an entry,
// so a caller that checks the state and then calls imageNode() must drop the first one.
UntrustedImages::State ContentBuilder::imageState(const QString& url)
{
    const UntrustedImages::State state =
        m_context.images ? m_context.images->request(url) : UntrustedImages::State::failed;
    m_deps.images.append({url, state});
    return state;
}

// A square node. `box` sets the node's side without changing the glyph: size 14 with box 18 gives
// a 14 glyph in an 18 by 18 square. A box of 0 makes the square as large as the glyph.
ContentNode ContentBuilder::icon(char16_t glyph, int size, const QColor& color, qreal box) const
{
    ContentNode n(ContentNode::Kind::icon);
    n.sizing = ContentNode::Sizing::fixed;
    n.fixedWidth = box > 0 ? box : size;
    n.fixedHeight = n.fixedWidth;
    n.glyph = icons::glyph(glyph);
    n.font = TextStyle::icon.at(size).font();
    n.color = color;
    return n;
}

// One run of text that takes its natural width rather than the width on offer; callers add key,
// padding and action on top, as buttonNode() does.
ContentNode ContentBuilder::shortText(const QString& text, const QTextCharFormat& format,
                                      const QFont& font) const
{
    ContentNode n = textNode(font, 0);
    n.sizing = ContentNode::Sizing::shrink;
    n.text->append(text, format);
    return n;
}

// A bordered row, not an image node. Callers can therefore tell a failed picture by its kind, as
// the video frame does.
ContentNode ContentBuilder::brokenImage(const QString& altText) const
{
    ContentNode box(ContentNode::Kind::row);
    box.sizing = ContentNode::Sizing::shrink;
    box.border = m_theme.border;
    box.radius = 4;
    box.padding = QMarginsF(10, 8, 12, 8);
    box.spacing = 6;
    box.centreVertically = true;
    box.add(icon(icons::brokenImage, 20, m_theme.textMuted));
    box.add(shortText(altText.isEmpty() ? QStringLiteral("image") : altText,
                      formatOf(m_styles.placeholderFont, m_theme.textMuted), m_styles.placeholderFont));
    return box;
}

// The state decides the node's kind: failed gives the placeholder row, ready and loading both give
// an image node. Callers set their key on whatever comes back, so the key holds in all three
// cases.
ContentNode ContentBuilder::imageNode(const QString& url, const QString& altText, QSizeF box, bool cover)
{
    const UntrustedImages::State state = imageState(url);
    if (state == UntrustedImages::State::failed)
        return brokenImage(altText);
    ContentNode n(ContentNode::Kind::image);
    n.cover = cover;
    n.radius = 4;
    n.imageBox = box;
    n.toolTip = altText;
    if (state == UntrustedImages::State::ready) {
        // `images` is set here, because imageState() answers failed without it.
        n.image = m_context.images->image(url);
    } else {
        // Loading: a quiet box of a modest size; the layout is rebuilt when the picture arrives.
        if (!cover)
            n.imageBox = QSizeF(std::min<qreal>(box.width(), 240), std::min<qreal>(box.height(), 135));
        n.fill = m_theme.borderSubtle;
    }
    return n;
}

// Only markdown text goes through the runs and can get keyed links or mentions; plain text is
// appended as it stands, so markup characters in it stay visible. `scope` is the key of the
// enclosing block, shared by all its texts.
ContentNode ContentBuilder::blockTextNode(const BlockText& text, const QString& scope)
{
    ContentNode n = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
    if (text.markdown)
        appendRuns(*n.text, text.text, text.runs, counterKey(scope));
    else
        n.text->append(text.text, m_styles.body);
    return n;
}

ContentNode ContentBuilder::buttonNode(const BlockButton& button, const QString& key)
{
    // Left invalid for the link and outline looks, which have no fill of their own.
    QColor fill;
    QColor border = m_theme.border;
    QColor label = m_theme.text;
    bool underline = false;
    switch (button.look) {
    case BlockButtonLook::primary:
        // Border and fill get the same colour, so the theme's border does not show around a filled
        // button.
        fill = border = fixedColor(kConfirmGreen);
        label = fixedColor(kInkOnFill);
        break;
    case BlockButtonLook::danger:
        fill = border = fixedColor(kAlertRed);
        label = fixedColor(kInkOnFill);
        break;
    case BlockButtonLook::link:
        label = m_theme.accent;
        underline = true;
        break;
    case BlockButtonLook::outline:
        break;
    }
    QTextCharFormat format = formatOf(m_styles.buttonFont, label);
    format.setFontUnderline(underline);
    ContentNode n = shortText(button.label, format, m_styles.buttonFont);
    n.key = key;
    n.action = ContentAction::press;
    n.padding = QMarginsF(12, 6, 12, 6);
    n.radius = 4;
    n.fill = fill;
    n.border = border;
    n.pressFill = fixedColor(kPressShade);
    return n;
}

// Joins the leaves into one text node, so they wrap together as one paragraph. Each leaf starts
// again from the body format, so bold or code on one leaf does not leak into the next. Text and
// links keep the leaf's styles; emoji, mentions, channels and broadcasts use a fixed format
// instead.
ContentNode ContentBuilder::richLeavesNode(const QList<BlockRichLeaf>& leaves, const QString& scope)
{
    ContentNode n = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
    const InlineKey keyOf = counterKey(scope);
    for (const BlockRichLeaf& leaf : leaves) {
        QTextCharFormat format = m_styles.body;
        if (leaf.bold)
            format.setFontWeight(QFont::Bold);
        if (leaf.italic)
            format.setFontItalic(true);
        if (leaf.strike)
            format.setFontStrikeOut(true);
        if (leaf.code) {
            // The style hint lets Qt pick another fixed-width font where no family is called
            // "monospace".
            format.setFontFamilies({QStringLiteral("monospace")});
            format.setFontStyleHint(QFont::TypeWriter);
            format.setBackground(m_theme.borderSubtle);
        }
        switch (leaf.kind) {
        case RichLeafKind::text:
            n.text->append(leaf.value, format);
            break;
        case RichLeafKind::link:
            format.setForeground(m_theme.accent);
            format.setFontUnderline(true);
            // The 0 stands in for the run start, which counterKey() ignores. The shown words and
            // the target are separate: the link opens leaf.url whatever leaf.value says.
            n.text->appendKeyed(leaf.value, format, keyOf(keys::link, 0), ContentAction::openLink, leaf.url);
            break;
        case RichLeafKind::emoji:
            // Shown as its name between colons, so "smile" becomes ":smile:".
            n.text->append(QString(u':' + leaf.value + u':'), m_styles.body);
            break;
        case RichLeafKind::user:
            // memberName() is not const because names shown are among the dependencies; the target
            // is the id, which stays valid when the name changes.
            n.text->appendKeyed(QString(u'@' + memberName(leaf.value)), m_styles.richMention,
                                keyOf(keys::mention, 0), ContentAction::openProfile, leaf.value);
            break;
        case RichLeafKind::channel: {
            const QString name = channelName(leaf.value);
            // Leaves the switch, not the loop: this leaf adds nothing and the following ones still
            // do. It comes before keyOf, so a skipped channel uses up no number.
            if (name.isEmpty())
                break;
            // Only a conversation the member can see opens; an unknown id is shown, not followed.
            const bool known = std::any_of(m_context.conversations.cbegin(), m_context.conversations.cend(),
                                           [&leaf](const Conversation& c) { return c.id() == leaf.value; });
            n.text->appendKeyed(QString(u'#' + name), m_styles.richMention, keyOf(keys::channel, 0),
                                known ? ContentAction::openConversation : ContentAction::none, leaf.value);
            break;
        }
        case RichLeafKind::broadcast:
            n.text->append(QString(u'@' + leaf.value), m_styles.richMention);
            break;
        }
    }
    return n;
}

// The blocks gather in a column of their own, which joins the root only if it has children. An
// empty list thus leaves the root untouched, and addFiles() and addUnfurls() can go on using
// root.children to decide whether a gap is needed.
void ContentBuilder::addBlocks(ContentNode& root, const QJsonArray& blocks)
{
    const QList<LayoutBlock> parsed = BlockLayout::parse(blocks);
    ContentNode column(ContentNode::Kind::column);
    column.key = keys::blockLayout;
    column.spacing = 8;
    for (const LayoutBlock& block : parsed)
        column.add(blockNode(block));
    if (!column.children.empty())
        root.add(std::move(column));
}

// Picks the branch by the alternative that the block's content holds and returns exactly one keyed
// node. Rich text has no test of its own and is taken by the std::get at the end, so a new
// alternative needs its branch above that line, or std::get throws. Keys are built from
// block.index, not from the position in the parsed list.
ContentNode ContentBuilder::blockNode(const LayoutBlock& block)
{
    const QString i = QString::number(block.index);

    if (const auto* header = std::get_if<HeaderBlock>(&block.content)) {
        ContentNode n = textNode(m_styles.headerFont, 0);
        n.key = keys::blockHeader(i);
        n.text->append(header->text, formatOf(m_styles.headerFont, m_theme.text));
        return n;
    }

    if (const auto* section = std::get_if<SectionBlock>(&block.content)) {
        const QString key = keys::blockSection(i);
        ContentNode column(ContentNode::Kind::column);
        column.spacing = 4;
        if (!section->text.isEmpty())
            column.add(blockTextNode(section->text, key));
        if (!section->fields.isEmpty()) {
            ContentNode grid(ContentNode::Kind::column);
            grid.spacing = 4;
            // Fields go two to a row. Five fields give the rows 0 and 1, 2 and 3, then 4 beside a
            // spacer.
            for (qsizetype f = 0; f < section->fields.size(); f += 2) {
                ContentNode row(ContentNode::Kind::row);
                row.spacing = 12;
                ContentNode left = blockTextNode(section->fields.at(f), key);
                left.sizing = ContentNode::Sizing::flex;
                row.add(std::move(left));
                ContentNode right = f + 1 < section->fields.size()
                                        ? blockTextNode(section->fields.at(f + 1), key)
                                        : ContentNode(ContentNode::Kind::spacer);
                // The spacer flexes like a real field, so an odd last field keeps to its half
                // instead of stretching across the row.
                right.sizing = ContentNode::Sizing::flex;
                row.add(std::move(right));
                grid.add(std::move(row));
            }
            column.add(std::move(grid));
        }
        // Only a starting value; it is added to the row just when one of the two branches below
        // has replaced it.
        ContentNode accessory(ContentNode::Kind::spacer);
        bool hasAccessory = false;
        if (const auto* button = std::get_if<BlockButton>(&section->accessory)) {
            accessory = buttonNode(*button, keys::blockAccessory(key));
            hasAccessory = true;
        } else if (const auto* image = std::get_if<BlockImageElement>(&section->accessory)) {
            accessory = imageNode(image->url, image->altText, QSizeF(72, 72), true);
            // Set after imageNode() returns, so the broken-image placeholder carries the accessory
            // key too.
            accessory.key = keys::blockAccessory(key);
            hasAccessory = true;
        }
        // The section's key belongs on the outermost node: the column when it stands alone, the
        // row once an accessory sits beside it. Setting it on both would give two nodes the same
        // key.
        if (!hasAccessory) {
            column.key = key;
            return column;
        }
        ContentNode row(ContentNode::Kind::row);
        row.key = key;
        row.spacing = 8;
        // The text takes the width that the accessory leaves.
        column.sizing = ContentNode::Sizing::flex;
        row.add(std::move(column));
        row.add(std::move(accessory));
        return row;
    }

    if (std::holds_alternative<DividerBlock>(block.content)) {
        ContentNode n(ContentNode::Kind::divider);
        n.key = keys::blockDivider(i);
        n.fixedHeight = 9;
        n.color = m_theme.border;
        return n;
    }

    if (const auto* actions = std::get_if<ActionsBlock>(&block.content)) {
        ContentNode flow(ContentNode::Kind::flow);
        flow.key = keys::blockActions(i);
        flow.spacing = 8;
        // Buttons are keyed by position under the block's key, so the first ends in "/button-0".
        // Their labels may repeat without the keys clashing.
        for (qsizetype k = 0; k < actions->buttons.size(); ++k)
            flow.add(buttonNode(actions->buttons.at(k),
                                flow.key + QStringLiteral("/button-") + QString::number(k)));
        return flow;
    }

    if (const auto* context = std::get_if<ContextBlock>(&block.content)) {
        ContentNode flow(ContentNode::Kind::flow);
        flow.key = keys::blockContext(i);
        flow.spacing = 6;
        flow.centreVertically = true;
        for (const BlockContextItem& item : context->items) {
            if (const auto* image = std::get_if<BlockImageElement>(&item)) {
                // The state is checked ahead of imageNode() because its placeholder, with border
                // and words, would be far too big for this line; a small icon takes its place. On
                // failure the entry just recorded stays, so each image leaves one entry either
                // way.
                if (imageState(image->url) == UntrustedImages::State::failed) {
                    flow.add(icon(icons::image, 14, m_theme.textMuted, 18));
                    continue;
                }
                m_deps.images.removeLast(); // imageNode records it again
                ContentNode n = imageNode(image->url, image->altText, QSizeF(18, 18), true);
                // Replaces the radius of 4 from imageNode(), which is large for a picture of 18 by
                // 18.
                n.radius = 2;
                flow.add(std::move(n));
            } else {
                flow.add(shortText(std::get<QString>(item), m_styles.small, m_styles.smallFont));
            }
        }
        return flow;
    }

    if (const auto* imageBlock = std::get_if<ImageBlock>(&block.content)) {
        ContentNode column(ContentNode::Kind::column);
        column.key = keys::blockImage(i);
        column.spacing = 4;
        if (!imageBlock->title.isEmpty()) {
            ContentNode title = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
            title.text->append(imageBlock->title, m_styles.bold);
            column.add(std::move(title));
        }
        // Fitted, not cropped. While it loads, the box is 240 by 135 instead of 480 by 360, so the
        // layout can change size when the picture arrives.
        ContentNode picture =
            imageNode(imageBlock->image.url, imageBlock->image.altText, QSizeF(480, 360), false);
        picture.key = keys::blockPicture(column.key);
        column.add(std::move(picture));
        return column;
    }

    if (const auto* video = std::get_if<VideoBlock>(&block.content)) {
        ContentNode column(ContentNode::Kind::column);
        column.key = keys::blockVideo(i);
        column.spacing = 4;
        if (!video->title.isEmpty()) {
            ContentNode title = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
            title.text->append(video->title, m_styles.bold);
            column.add(std::move(title));
        }
        // Without a thumbnail nothing is requested, so no image dependency is recorded for this
        // block.
        ContentNode frame = video->thumbnailUrl.isEmpty()
                                ? brokenImage(video->altText)
                                : imageNode(video->thumbnailUrl, video->altText, QSizeF(480, 360), false);
        // Covers both a missing thumbnail and a failed one. A loading thumbnail is already an
        // image node and keeps its own box.
        if (frame.kind != ContentNode::Kind::image) {
            // The placeholder stands low in a frame tall enough for the play sign above it.
            frame.padding.setTop(84);
            // Replaces the placeholder's shrink sizing, so the frame is 240 wide however short the
            // alt text is.
            frame.sizing = ContentNode::Sizing::fixed;
            frame.fixedWidth = 240;
        }
        frame.key = keys::blockFrame(column.key);
        // Set for picture and placeholder alike, so the play sign shows in every state. The glyph
        // and font on the frame itself are the sign's; the placeholder's own icon is a child node
        // and is not affected.
        frame.playSign = true;
        frame.glyph = icons::glyph(icons::playCircle);
        frame.font = TextStyle::iconHuge.font();
        column.add(std::move(frame));
        if (!video->caption.isEmpty())
            column.add(shortText(video->caption, m_styles.small, m_styles.smallFont));
        return column;
    }

    // Built by hand rather than with fileCard(), which needs a KavroFile. No action is set on the
    // box or its children.
    if (const auto* file = std::get_if<FileBlock>(&block.content)) {
        ContentNode box(ContentNode::Kind::row);
        box.key = keys::blockFile(i);
        box.sizing = ContentNode::Sizing::shrink;
        box.border = m_theme.border;
        box.radius = 4;
        box.padding = QMarginsF(10, 8, 12, 8);
        box.spacing = 8;
        box.centreVertically = true;
        box.add(icon(icons::document, 20, m_theme.textMuted));
        box.add(shortText(file->label(), formatOf(m_styles.placeholderFont, m_theme.text),
                          m_styles.placeholderFont));
        return box;
    }

    const auto& richText = std::get<RichTextBlock>(block.content);
    // All containers of the block share this key as their scope, so link and mention numbers run
    // on through sections, quotes and list items.
    const QString key = keys::blockRichText(i);
    ContentNode column(ContentNode::Kind::column);
    column.key = key;
    column.spacing = 4;
    for (const BlockRichContainer& container : richText.containers) {
        switch (container.kind) {
        case RichContainerKind::section:
            column.add(richLeavesNode(container.leaves, key));
            break;
        case RichContainerKind::quote: {
            ContentNode row(ContentNode::Kind::row);
            row.spacing = 10;
            ContentNode bar(ContentNode::Kind::bar);
            bar.sizing = ContentNode::Sizing::fixed;
            bar.fixedWidth = 4;
            bar.radius = 2;
            bar.fill = m_styles.brandInk;
            row.add(std::move(bar));
            ContentNode text = richLeavesNode(container.leaves, key);
            // The bar has a fixed width, so the flexing text gets the rest and wraps beside the
            // bar, not beneath it.
            text.sizing = ContentNode::Sizing::flex;
            row.add(std::move(text));
            column.add(std::move(row));
            break;
        }
        case RichContainerKind::list: {
            ContentNode list(ContentNode::Kind::column);
            list.spacing = 2;
            // Numbering restarts for each list container: two ordered lists in one block both
            // begin at "1.".
            for (qsizetype k = 0; k < container.items.size(); ++k) {
                ContentNode row(ContentNode::Kind::row);
                ContentNode marker = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
                marker.sizing = ContentNode::Sizing::fixed;
                // Every marker takes the same 24, of which 8 is the gap to the text, so the items
                // line up whether the marker is "9." or "10.". Right alignment puts the dots under
                // each other, and turning wrap off keeps a wide number on one line.
                marker.fixedWidth = 24;
                marker.padding.setRight(8);
                marker.text->setAlignment(Qt::AlignRight);
                marker.text->setWrap(false);
                marker.text->append(container.ordered ? QString::number(k + 1) + u'.' : QStringLiteral("•"),
                                    m_styles.body);
                row.add(std::move(marker));
                ContentNode text = richLeavesNode(container.items.at(k), key);
                text.sizing = ContentNode::Sizing::flex;
                row.add(std::move(text));
                list.add(std::move(row));
            }
            column.add(std::move(list));
            break;
        }
        case RichContainerKind::preformatted: {
            ContentNode box(ContentNode::Kind::column);
            // A fresh key function each time still counts on, because the count is in m_counters;
            // a second box in this block ends in -1.
            box.key = counterKey(key)(keys::preformatted, 0);
            box.fill = m_theme.borderSubtle;
            box.border = m_theme.border;
            box.radius = 4;
            box.padding = QMarginsF(12, 8, 12, 8);
            ContentNode text = textNode(m_styles.preformattedFont, 13 * 1.45);
            // Code keeps its own line breaks. A long line is not folded, so the node has to scroll
            // sideways to reach its end.
            text.text->setWrap(false);
            text.scrolls = true;
            // The same colour as the box behind the text, so the fade blends into it; change the
            // two together.
            text.fadeColor = box.fill;
            text.text->append(container.text, m_styles.preformatted);
            box.add(std::move(text));
            column.add(std::move(box));
            break;
        }
        }
    }
    return column;
}

} // namespace ostrel
