// File cards under a message: kind, name, size or clip length, transcript line, and the download.

#include "common/element_keys.h"
#include "content/content_builder.h"

#include "common/material_icons.h"
#include "content/content_styles.h"
#include "content/file_images.h"
#include "kavro_file.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"

namespace ostrel {
namespace {

// The document kind leaves the switch and shares the final return with any value outside the enum.
// Without a default case, a compiler can warn when a new kind is not handled here.
char16_t kindIcon(KavroFile::Icon icon)
{
    switch (icon) {
    case KavroFile::Icon::videoCamera:
        return icons::videoCamera;
    case KavroFile::Icon::screenShare:
        return icons::screenShare;
    case KavroFile::Icon::soundWave:
        return icons::soundWave;
    case KavroFile::Icon::image:
        return icons::image;
    case KavroFile::Icon::document:
        break;
    }
    return icons::document;
}

} // namespace

// Each file becomes its picture when thumbnail() yields one, otherwise a card. The top gap depends
// on what the root already holds: two files alone get margins 0 and 4, but below message text both
// get 4.
void ContentBuilder::addFiles(ContentNode& root, const QList<KavroFile>& files)
{
    for (const KavroFile& file : files) {
        std::optional<ContentNode> picture = thumbnail(file);
        ContentNode card = picture ? std::move(*picture) : fileCard(file);
        if (!root.children.empty())
            card.margin.setTop(4);
        root.add(std::move(card));
    }
}

// No value means that the caller must draw the card: the file has no thumbnail, there is no image
// store, or the request has failed. A picture still loading does return a node, so the layout can
// settle before the pixels are there.
std::optional<ContentNode> ContentBuilder::thumbnail(const KavroFile& file)
{
    if (!file.hasThumbnail() || !m_context.files)
        return std::nullopt;
    const UntrustedImages::State state = m_context.files->request(m_context.api, file);
    // Recorded before the failure check, so that a card standing in for a failed picture is also
    // tied to this state. isCurrent() then notices when the store's state for the file changes.
    m_deps.fileImages.append({file.id(), state});
    if (state == UntrustedImages::State::failed)
        return std::nullopt;
    ContentNode n(ContentNode::Kind::image);
    n.key = keys::fileImage(file.id());
    n.action = ContentAction::openImage;
    n.target = file.id();
    n.toolTip = file.name();
    n.radius = 6;
    n.letterbox = true;
    // The final size from the record, so the row keeps its height when the picture arrives.
    n.imageBox = QSizeF(file.thumbnailSize());
    // The quiet box while it loads stays behind the picture: it fills a letterboxed box's sides.
    n.fill = m_theme.borderSubtle;
    // Until the state is ready the node has its size, fill and click action but no picture.
    if (state == UntrustedImages::State::ready)
        n.image = m_context.files->image(file.id());
    return n;
}

// Lays out three parts in a row: the kind icon, a flexible column of text lines, and the download
// button. The method is const and records no dependencies, as what it shows comes from the file
// record, the theme and the styles.
ContentNode ContentBuilder::fileCard(const KavroFile& file) const
{
    const QString& id = file.id();
    const QFont small = ContentStyles::font(m_theme.timestamp.pixelSize);

    // A line of a small icon and a small text, both in one colour.
    const auto iconLine = [&](char16_t glyph, const QString& text, const QColor& color) {
        ContentNode line(ContentNode::Kind::row);
        line.sizing = ContentNode::Sizing::shrink;
        line.spacing = 4;
        line.centreVertically = true;
        line.add(icon(glyph, 14, color));
        line.add(shortText(text, formatOf(small, color), small));
        return line;
    };

    ContentNode card(ContentNode::Kind::row);
    card.key = keys::file(id);
    card.maxWidth = 360;
    card.border = m_theme.border;
    card.radius = 6;
    card.padding = QMarginsF(10, 8, 8, 8);
    card.spacing = 10;
    card.centreVertically = true;
    card.add(icon(kindIcon(file.icon()), 30, m_styles.brandInk));

    ContentNode column(ContentNode::Kind::column);
    column.sizing = ContentNode::Sizing::flex;
    column.spacing = 2;
    const QFont nameFont = ContentStyles::font(14, QFont::Bold);
    ContentNode name = textNode(nameFont, 0);
    // A long name is held to one line, so it cannot make the card taller.
    name.text->setMaxLines(1);
    name.text->append(file.name(), formatOf(nameFont, m_theme.text));
    column.add(std::move(name));

    ContentNode detail = shortText(file.detailLabel(), formatOf(small, m_theme.timestamp.color), small);
    if (file.isClip())
        detail.key = keys::clip(id);
    column.add(std::move(detail));

    // A clip gets a transcript line whether or not it has a transcript. The note about size is an
    // alternative to that line, so a clip that is also too large to preview shows only the
    // transcript line.
    if (file.isClip()) {
        ContentNode line =
            file.hasTranscript()
                ? iconLine(icons::subtitles, QStringLiteral("View transcript"), m_styles.brandInk)
                : iconLine(icons::subtitlesOff, QStringLiteral("No transcript"), m_theme.textMuted);
        line.key = keys::clipTranscript(id);
        // Both variants share one key, but only a file with a transcript gets the action and the
        // target that opens it.
        if (file.hasTranscript()) {
            line.action = ContentAction::openTranscript;
            line.target = id;
        }
        column.add(std::move(line));
    } else if (file.isTooLargeToPreview()) {
        ContentNode line =
            iconLine(icons::eyeCrossed, QStringLiteral("Too large to preview"), m_theme.textMuted);
        line.key = keys::fileNoPreview(id);
        column.add(std::move(line));
    }
    card.add(std::move(column));

    // The glyph of 20 sits in a box of 28, which leaves room around it for the hover fill.
    ContentNode download = icon(icons::download, 20, m_theme.textMuted, 28);
    download.key = keys::fileDownload(id);
    download.action = ContentAction::download;
    download.target = id;
    download.toolTip = QStringLiteral("Download");
    download.hoverFill = m_theme.hover;
    download.progressInk = m_styles.brandInk;
    download.radius = 4;
    card.add(std::move(download));
    return card;
}

// Each card is a row of a coloured bar, a column of title, description and address, and an image
// if one can be shown. No click action is set on these pieces here, and the address is added as
// plain text.
void ContentBuilder::addUnfurls(ContentNode& root, const QList<CanvasUnfurl>& unfurls)
{
    const auto limited = [](const QString& text, const QFont& font, const QColor& color, int lines) {
        ContentNode n(ContentNode::Kind::text);
        n.text = std::make_unique<ContentText>(font);
        n.text->setMaxLines(lines);
        n.text->append(text, formatOf(font, color));
        return n;
    };
    for (const CanvasUnfurl& unfurl : unfurls) {
        ContentNode card(ContentNode::Kind::row);
        card.key = keys::canvasUnfurl(unfurl.id());
        // A copy, so that lowering the alpha leaves the theme's own colour unchanged.
        QColor fill = m_theme.mutedSurface;
        fill.setAlphaF(0.4);
        card.fill = fill;
        card.radius = 4;
        // The card itself has no left, top or bottom padding, so the bar is not inset. The text
        // column and the image bring their own 8 above and below instead.
        card.padding = QMarginsF(0, 0, 10, 0);
        card.spacing = 10;
        if (!root.children.empty())
            card.margin.setTop(8);
        ContentNode bar(ContentNode::Kind::bar);
        bar.sizing = ContentNode::Sizing::fixed;
        bar.fixedWidth = 4;
        bar.fill = m_theme.border;
        card.add(std::move(bar));

        ContentNode column(ContentNode::Kind::column);
        column.sizing = ContentNode::Sizing::flex;
        column.padding = QMarginsF(0, 8, 0, 8);
        column.spacing = 2;
        column.add(
            limited(unfurl.displayTitle(), ContentStyles::font(15, QFont::Bold), m_styles.brandInk, 2));
        if (!unfurl.description().isEmpty())
            column.add(limited(unfurl.description(), ContentStyles::font(13), m_theme.textMuted, 3));
        column.add(limited(unfurl.url(), ContentStyles::font(12), m_theme.textMuted, 1));
        card.add(std::move(column));

        // A preview image that fails is left out, not replaced.
        if (!unfurl.imageUrl().isEmpty() && imageState(unfurl.imageUrl()) != UntrustedImages::State::failed) {
            // The state check in the condition has already recorded this address, so without the
            // removal it would be listed twice. A failed image never gets here and keeps its one
            // entry, which lets isCurrent() notice if its state changes later.
            m_deps.images.removeLast(); // imageNode records it again
            ContentNode image = imageNode(unfurl.imageUrl(), QString(), QSizeF(72, 72), true);
            image.margin = QMarginsF(0, 8, 0, 8);
            card.add(std::move(image));
        }
        root.add(std::move(card));
    }
}

} // namespace ostrel
