// File cards under a message: kind, name, size or clip length, transcript line, and the download.

#include "content/content_builder.h"

#include "common/material_icons.h"
#include "content/content_styles.h"
#include "kavro_file.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"

namespace ostrel {
namespace {

QTextCharFormat formatOf(const QFont& font, const QColor& color)
{
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    f.setForeground(color);
    return f;
}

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

void ContentBuilder::addFiles(ContentNode& root, const QList<KavroFile>& files)
{
    for (const KavroFile& file : files) {
        ContentNode card = fileCard(file);
        if (!root.children.empty())
            card.margin.setTop(4);
        root.add(std::move(card));
    }
}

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
    card.key = QStringLiteral("file-") + id;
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
    name.text->setMaxLines(1);
    name.text->append(file.name(), formatOf(nameFont, m_theme.text));
    column.add(std::move(name));

    ContentNode detail = shortText(file.detailLabel(), formatOf(small, m_theme.timestamp.color), small);
    if (file.isClip())
        detail.key = QStringLiteral("clip-") + id;
    column.add(std::move(detail));

    if (file.isClip()) {
        ContentNode line =
            file.hasTranscript()
                ? iconLine(icons::subtitles, QStringLiteral("View transcript"), m_styles.brandInk)
                : iconLine(icons::subtitlesOff, QStringLiteral("No transcript"), m_theme.textMuted);
        line.key = QStringLiteral("clip-transcript-") + id;
        if (file.hasTranscript()) {
            line.action = ContentAction::openTranscript;
            line.target = id;
        }
        column.add(std::move(line));
    } else if (file.isTooLargeToPreview()) {
        ContentNode line =
            iconLine(icons::eyeCrossed, QStringLiteral("Too large to preview"), m_theme.textMuted);
        line.key = QStringLiteral("file-nopreview-") + id;
        column.add(std::move(line));
    }
    card.add(std::move(column));

    ContentNode download = icon(icons::download, 20, m_theme.textMuted, 28);
    download.key = QStringLiteral("file-dl-") + id;
    download.action = ContentAction::download;
    download.target = id;
    download.toolTip = QStringLiteral("Download");
    download.hoverFill = m_theme.hover;
    download.radius = 4;
    card.add(std::move(download));
    return card;
}

} // namespace ostrel
