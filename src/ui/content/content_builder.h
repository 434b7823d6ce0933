#pragma once
// Turns a message's content into its box tree: the rich text, the layout blocks and the file cards,
// with every keyed and clickable piece named. Text from the message is only ever appended as
// characters with formats; nothing is interpreted as HTML.

#include "content/content_context.h"
#include "content/content_node.h"
#include "content/content_source.h"
#include "content/untrusted_images.h"

#include "inline_run.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>
#include <span>

namespace ostrel {

class KavroFile;

struct BlockText;
struct BlockButton;
struct BlockRichLeaf;
struct ContentStyles;
struct LayoutBlock;
struct OstrelTheme;

class ContentBuilder
{
public:
    // What the built tree shows that can change without the message changing.
    struct Dependencies
    {
        QList<QPair<QString, QString>> members;  // member id, the name shown
        QList<QPair<QString, QString>> channels; // conversation id, the name shown
        QList<QPair<QString, UntrustedImages::State>> images;
        QList<QPair<QString, UntrustedImages::State>> fileImages; // by file id
    };

    explicit ContentBuilder(const ContentContext& context);

    [[nodiscard]] ContentNode build(const ContentSource& source);
    [[nodiscard]] const Dependencies& dependencies() const { return m_deps; }

    // Whether what `dependencies` recorded still holds under `context`.
    [[nodiscard]] static bool isCurrent(const Dependencies& dependencies, const ContentContext& context);

private:
    // Names an inline element: its kind ("link", "mention", "color-swatch") and where its run starts.
    using InlineKey = std::function<QString(QLatin1StringView kind, qint32 runStart)>;

    // Message text (content_builder_text.cpp).
    void addRichText(ContentNode& column, const ContentSource& source);
    void addExcerpt(ContentNode& column, const ContentSource& source);
    // `format` in the excerpt's muted ink when one is set.
    [[nodiscard]] QTextCharFormat inked(const QTextCharFormat& format) const;
    // A few emoji alone, drawn at twice the body size.
    void appendJumboEmoji(ContentText& out, QStringView text, std::span<const InlineRun> runs);
    void appendMarked(ContentText& out, QStringView text, const InlineRun& run);
    void appendRuns(ContentText& out, QStringView text, std::span<const InlineRun> runs,
                    const InlineKey& keyOf);
    void appendLeading(ContentText& out, const ContentSource::Leading& leading);
    [[nodiscard]] ContentNode textNode(const QFont& font, qreal lineHeight) const;

    // Layout blocks (content_builder_blocks.cpp).
    void addBlocks(ContentNode& column, const QJsonArray& blocks);
    [[nodiscard]] ContentNode blockNode(const LayoutBlock& block);
    [[nodiscard]] ContentNode blockTextNode(const BlockText& text, const QString& scope);
    [[nodiscard]] ContentNode buttonNode(const BlockButton& button, const QString& key);
    [[nodiscard]] ContentNode richLeavesNode(const QList<BlockRichLeaf>& leaves, const QString& scope);
    [[nodiscard]] InlineKey counterKey(const QString& scope);

    // Images, placeholders and icons (content_builder_blocks.cpp).
    [[nodiscard]] UntrustedImages::State imageState(const QString& url);
    // The image fitted into `box` (or cropping to cover it); while it loads, an empty box; when it
    // fails, the broken-image placeholder with `altText`.
    [[nodiscard]] ContentNode imageNode(const QString& url, const QString& altText, QSizeF box, bool cover);
    [[nodiscard]] ContentNode brokenImage(const QString& altText) const;
    [[nodiscard]] ContentNode icon(char16_t glyph, int size, const QColor& color, qreal box = 0) const;
    [[nodiscard]] ContentNode shortText(const QString& text, const QTextCharFormat& format,
                                        const QFont& font) const;

    // File cards and canvas link previews (content_builder_files.cpp).
    void addFiles(ContentNode& column, const QList<KavroFile>& files);
    [[nodiscard]] ContentNode fileCard(const KavroFile& file) const;
    // The picture of an image file in its final box, a quiet box of that size while it loads; no
    // node when it cannot be shown, so the card stands in.
    [[nodiscard]] std::optional<ContentNode> thumbnail(const KavroFile& file);
    void addUnfurls(ContentNode& column, const QList<CanvasUnfurl>& unfurls);

    [[nodiscard]] QString memberName(const QString& id);
    [[nodiscard]] QString channelName(const QString& id);

    const ContentContext& m_context;
    const OstrelTheme& m_theme;
    const ContentStyles& m_styles;
    Dependencies m_deps;
    QHash<QString, int> m_counters; // per scope and kind, for inline keys inside blocks
    std::optional<QColor> m_ink;    // an excerpt's muted words
};

} // namespace ostrel
