// The box tree's root and the message text: paragraphs, quotes, lists and fenced code.

#include "common/element_keys.h"
#include "content/content_builder.h"

#include "block_layout.h"
#include "code_language.h"
#include "common/material_icons.h"
#include "content/content_styles.h"
#include "content/file_images.h"
#include "emoji_only.h"
#include "entity_decoding.h"
#include "inline_markup.h"
#include "member_names.h"
#include "rich_text.h"
#include "theme/ostrel_theme.h"

namespace ostrel {
namespace {

// "blockquote", "blockquote-1", … : the first of a kind goes without a number.
QString ordinalKey(QLatin1StringView base, qsizetype ordinal)
{
    QString key = base;
    if (ordinal > 0)
        key += u'-' + QString::number(ordinal);
    return key;
}

// The format is taken by value and only added to: the token's colour replaces the foreground, and
// bold or italic is switched on but never off. Font family, size and background stay those of the
// base format.
QTextCharFormat tokenFormat(QTextCharFormat format, CodeTokenKind kind, const OstrelTheme& theme)
{
    const CodeTokenStyle style = codeTokenStyle(kind);
    format.setForeground(codeTokenInk(theme, kind));
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    if (style.italic)
        format.setFontItalic(true);
    return format;
}

} // namespace

// The context and its theme are held by reference, so both must outlive the builder, and the theme
// pointer must not be null.
ContentBuilder::ContentBuilder(const ContentContext& context)
    : m_context(context)
    , m_theme(*context.theme)
    , m_styles(ContentStyles::of(*context.theme))
{}

// Picks one of three shapes, and the first that applies wins. A headline gives one line of text
// plus link previews, an excerpt gives only its few lines, and anything else gives the full
// message: text, blocks, files, then previews. Names and image states looked up on the way are
// added to m_deps, which is not reset here, so dependencies() covers whatever this builder has
// built so far.
ContentNode ContentBuilder::build(const ContentSource& source)
{
    ContentNode root(ContentNode::Kind::column);
    if (source.headline) {
        ContentNode line = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
        // The empty key function makes appendRuns() draw mentions and links as bare text with no
        // click action.
        appendRuns(*line.text, source.text, InlineMarkup::parseHeadline(source.text), {});
        if (!line.text->isEmpty())
            root.add(std::move(line));
        addUnfurls(root, source.unfurls);
        return root;
    }
    if (source.excerptLines > 0) {
        addExcerpt(root, source);
        return root;
    }
    // Also true when text and blocks are both empty. addRichText() then still places the author
    // pieces and the edited mark, and adds nothing if there are none, so a source holding only
    // link previews ends up as just its cards.
    const bool drawsText = !source.text.isEmpty() || source.blocks.isEmpty();
    if (drawsText) {
        addRichText(root, source);
    } else if (!source.leading.isEmpty()) {
        // Only blocks: the author pieces stand on a line of their own above them.
        ContentNode line = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
        appendLeading(*line.text, source.leading);
        root.add(std::move(line));
    }
    if (!source.blocks.isEmpty()) {
        // addBlocks() may add nothing. Without this count, back() would then be the message text,
        // and the margin would push that down instead.
        const size_t before = root.children.size();
        addBlocks(root, source.blocks);
        if (root.children.size() > before && !source.text.isEmpty())
            root.children.back().margin.setTop(4);
    }
    addFiles(root, source.files);
    addUnfurls(root, source.unfurls);
    return root;
}

// Repeats the lookups made during the build and compares the results, stopping at the first
// difference. If a member was drawn as "Ann" and the roster now gives "Anna", the tree is out of
// date. A tree with no recorded dependencies is always current.
bool ContentBuilder::isCurrent(const Dependencies& deps, const ContentContext& context)
{
    for (const auto& [id, name] : deps.members) {
        if (memberDisplayName(context.roster, id) != name)
            return false;
    }
    for (const auto& [id, name] : deps.channels) {
        if (BlockLayout::channelName(context.conversations, id) != name)
            return false;
    }
    // Without an image store there is nothing to compare with, so the recorded states are skipped
    // and do not count as changed. The file images below are treated the same way.
    if (context.images) {
        for (const auto& [url, state] : deps.images) {
            if (context.images->state(url) != state)
                return false;
        }
    }
    if (context.files) {
        for (const auto& [id, state] : deps.fileImages) {
            if (context.files->state(id) != state)
                return false;
        }
    }
    return true;
}

// Names must be looked up through here, not straight from the roster, or isCurrent() would miss a
// rename. Each call adds an entry, so a member mentioned twice is listed twice, which costs a
// second comparison but does not change the answer.
QString ContentBuilder::memberName(const QString& id)
{
    QString name = memberDisplayName(m_context.roster, id);
    m_deps.members.append({id, name});
    return name;
}

QString ContentBuilder::channelName(const QString& id)
{
    QString name = BlockLayout::channelName(m_context.conversations, id);
    m_deps.channels.append({id, name});
    return name;
}

ContentNode ContentBuilder::textNode(const QFont& font, qreal lineHeight) const
{
    ContentNode n(ContentNode::Kind::text);
    n.text = std::make_unique<ContentText>(font, lineHeight);
    return n;
}

// Adds the author's name and status glyph to a text that the caller goes on filling, so it must
// run before the message's own words are appended. Each piece brings its own gap after it, so
// either can be missing without leaving a stray space.
void ContentBuilder::appendLeading(ContentText& out, const ContentSource::Leading& leading)
{
    if (!leading.name.isEmpty()) {
        out.appendKeyed(leading.name, m_styles.senderName, keys::authorName, ContentAction::openProfile,
                        leading.userId);
        out.appendGap(6, m_styles.body);
    }
    if (!leading.statusGlyph.isEmpty()) {
        out.appendKeyed(leading.statusGlyph, m_styles.statusGlyph, keys::authorStatus, ContentAction::none,
                        {}, leading.statusText);
        out.appendGap(6, m_styles.body);
    }
}

// Turns the runs, which refer to positions in the given text, into formatted pieces in the same
// order. An empty keyOf is allowed and gives text without keys, click actions or colour swatches.
void ContentBuilder::appendRuns(ContentText& out, QStringView text, std::span<const InlineRun> runs,
                                const InlineKey& keyOf)
{
    for (const InlineRun& run : runs) {
        // Checked before the kind, so a highlighted link or mention goes through appendMarked()
        // and is drawn without a key or click action, even when keyOf is set.
        if (run.marked) {
            appendMarked(out, text, run);
            continue;
        }
        switch (run.kind) {
        case InlineKind::plain:
        case InlineKind::emoji:
            // Body, bold, italic and strike text pass through inked() and turn muted in a muted
            // excerpt. Mentions, links, code and marks keep their own colours there.
            out.append(inlineRunText(text, run), inked(m_styles.body));
            break;
        case InlineKind::mention: {
            // The run's source is the member id, not the name to show. The name is looked up at
            // build time and recorded, so a rename makes the tree out of date.
            const QString id = inlineRunSource(text, run).toString();
            // Without keys (a search headline) a mention is only a name: the row takes the clicks.
            if (!keyOf) {
                out.append(QString(u'@' + memberName(id)), m_styles.mention);
                break;
            }
            out.appendKeyed(QString(u'@' + memberName(id)), m_styles.mention, keyOf(keys::mention, run.start),
                            ContentAction::openProfile, id);
            break;
        }
        case InlineKind::broadcast:
            out.append(inlineRunText(text, run), m_styles.mention);
            break;
        case InlineKind::link:
        case InlineKind::bareLink:
            // Without keys (a search headline) a link is only its text: the row takes the clicks.
            if (!keyOf) {
                out.append(inlineRunText(text, run), m_styles.link);
                break;
            }
            // The address is entity-decoded for opening ("&amp;" in a query is "&"); it is checked
            // by whoever opens it.
            out.appendKeyed(inlineRunText(text, run), m_styles.link, keyOf(keys::link, run.start),
                            ContentAction::openLink, decodeEntities(inlineRunTarget(text, run)));
            break;
        case InlineKind::bold:
            out.append(inlineRunText(text, run), inked(m_styles.bold));
            break;
        case InlineKind::italic:
            out.append(inlineRunText(text, run), inked(m_styles.italic));
            break;
        case InlineKind::strike:
            out.append(inlineRunText(text, run), inked(m_styles.strike));
            break;
        case InlineKind::code:
            out.append(inlineRunText(text, run), m_styles.code);
            break;
        case InlineKind::colorCode:
            // The swatch needs a key as well as the setting, so a headline shows only the colour's
            // text. fromRgba() keeps the alpha part, which the QColor constructor taking a QRgb
            // would ignore.
            if (m_context.colorSwatches && keyOf)
                out.appendSwatch(QColor::fromRgba(run.color), m_theme.border,
                                 keyOf(keys::colorSwatch, run.start));
            out.append(inlineRunText(text, run), inked(m_styles.body));
            break;
        case InlineKind::mark:
            out.append(inlineRunText(text, run), m_styles.mark);
            break;
        }
    }
}

// A search hit's match on a run of markup: the run's own look, on the highlight.
void ContentBuilder::appendMarked(ContentText& out, QStringView text, const InlineRun& run)
{
    // Starts from the body look and the run's own text; the kinds that fall to the default case
    // keep both. A mention is the one kind that also replaces the text, with the member's current
    // name.
    QTextCharFormat format = m_styles.body;
    QString shown = inlineRunText(text, run);
    switch (run.kind) {
    case InlineKind::mention:
        shown = QString(u'@' + memberName(inlineRunSource(text, run).toString()));
        format = m_styles.mention;
        break;
    case InlineKind::broadcast:
        format = m_styles.mention;
        break;
    case InlineKind::link:
    case InlineKind::bareLink:
        format = m_styles.link;
        break;
    case InlineKind::bold:
        format = m_styles.bold;
        break;
    case InlineKind::italic:
        format = m_styles.italic;
        break;
    case InlineKind::strike:
        format = m_styles.strike;
        break;
    case InlineKind::code:
        format = m_styles.code;
        break;
    default:
        break;
    }
    // Applied after the switch so that the highlight's two colours win over those of a link or
    // mention. Weight, slant and strike-through from the run's own format remain.
    format.setBackground(m_styles.mark.background());
    format.setForeground(m_styles.mark.foreground());
    out.append(shown, format);
}

// Run kinds are ignored and no keys are made, so this suits only text that isJumboEmoji() has
// accepted.
void ContentBuilder::appendJumboEmoji(ContentText& out, QStringView text, std::span<const InlineRun> runs)
{
    for (const InlineRun& run : runs)
        out.append(inlineRunText(text, run), inked(m_styles.jumboEmoji));
}

// m_ink is set only while addExcerpt() builds a muted excerpt; at other times the format comes
// back unchanged.
QTextCharFormat ContentBuilder::inked(const QTextCharFormat& format) const
{
    return m_ink ? withColor(format, *m_ink) : format;
}

// Flattens the blocks into a single text node, so that one line limit applies to the excerpt as a
// whole. Author pieces, the edited mark and "Show more" are not drawn in this shape.
void ContentBuilder::addExcerpt(ContentNode& root, const ContentSource& source)
{
    // A few lines show no more than the first slice would.
    const RichText rich = RichText::parse(source.text.left(ContentSource::shownLength(source.text, 1)));
    ContentNode line = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
    line.text->setMaxLines(source.excerptLines);
    if (source.excerptMuted)
        m_ink = m_theme.textMuted;
    // Keys use the run's offset in the whole source, since offsets within a block would repeat: a
    // link starting at source offset 12 becomes "link-12". The inner function holds references to
    // the parsed text and the block or item, so it may only be used while both are alive, as it is
    // within appendRuns().
    const auto keyIn = [&rich](const auto& part) {
        return [&rich, &part](QLatin1StringView kind, qint32 start) -> QString {
            return kind + u'-' + QString::number(rich.sourceOffset(part, start));
        };
    };
    // Blocks follow one another on the same lines: two lines show as much of the message as fit.
    const auto separate = [&] {
        if (!line.text->isEmpty())
            line.text->append(u" ", inked(m_styles.body));
    };
    for (const RichBlock& block : rich.blocks()) {
        switch (block.kind()) {
        case RichBlockKind::paragraph:
        case RichBlockKind::quote:
            separate();
            appendRuns(*line.text, rich.text(block), rich.runs(block), keyIn(block));
            break;
        case RichBlockKind::list:
            for (const RichListItem& item : rich.items(block)) {
                separate();
                // The number is written out as text, "3. " for example, because an excerpt has no
                // column for it. Bulleted items get only the separating space.
                if (item.isNumbered())
                    line.text->append(QString(rich.number(item).toString() + u'.' + u' '),
                                      inked(m_styles.body));
                appendRuns(*line.text, rich.text(item), rich.runs(item), keyIn(item));
            }
            break;
        case RichBlockKind::code:
            separate();
            // Trimmed so that blank lines at the edges of the code do not use up the few lines
            // there are. The code is not coloured by language here.
            line.text->append(rich.text(block).trimmed(), m_styles.code);
            break;
        }
    }
    // Must follow the last block: a colour left set would mute whatever this builder draws next.
    m_ink.reset();
    if (!line.text->isEmpty())
        root.add(std::move(line));
}

// Parses the part of the text that is currently shown and adds one node per block to a column.
// Author pieces go in front of the first block and the edited mark behind the last, each inside a
// paragraph if there is one at that end and on a line of its own if not.
void ContentBuilder::addRichText(ContentNode& root, const ContentSource& source)
{
    const qsizetype shown = ContentSource::shownLength(source.text, source.shownSlices);
    const RichText rich = RichText::parse(shown < source.text.size() ? source.text.left(shown) : source.text);
    const QList<RichBlock>& blocks = rich.blocks();
    // These two flags decide where the extras go. For a quote followed by a paragraph, the author
    // pieces get their own line above the quote, while "(edited)" joins the paragraph. With no
    // blocks at all both are false, so both extras stand alone.
    const bool endsWithParagraph = !blocks.isEmpty() && blocks.last().kind() == RichBlockKind::paragraph;
    const bool leadsWithParagraph = !blocks.isEmpty() && blocks.first().kind() == RichBlockKind::paragraph;

    const bool jumbo = isJumboEmoji(rich);

    ContentNode column(ContentNode::Kind::column);
    column.spacing = 6;
    if (!source.leading.isEmpty() && !leadsWithParagraph) {
        ContentNode line = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
        appendLeading(*line.text, source.leading);
        column.add(std::move(line));
    }

    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const RichBlock& block = blocks.at(i);
        // Captures the parsed text and the block by reference, so it is valid only within this
        // pass of the loop.
        const InlineKey blockKey = [&rich, &block](QLatin1StringView kind, qint32 start) -> QString {
            return kind + u'-' + QString::number(rich.sourceOffset(block, start));
        };
        switch (block.kind()) {
        case RichBlockKind::paragraph: {
            ContentNode n = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
            // The counterpart of the separate line above the loop: exactly one of the two places
            // draws the author pieces. If there are none, appendLeading() adds nothing.
            if (i == 0)
                appendLeading(*n.text, source.leading);
            if (jumbo)
                appendJumboEmoji(*n.text, rich.text(block), rich.runs(block));
            else
                appendRuns(*n.text, rich.text(block), rich.runs(block), blockKey);
            if (i == blocks.size() - 1 && source.edited)
                n.text->append(u" (edited)", m_styles.edited);
            column.add(std::move(n));
            break;
        }
        case RichBlockKind::quote: {
            ContentNode row(ContentNode::Kind::row);
            row.key = ordinalKey(keys::blockquote, block.ordinal());
            row.spacing = 10;
            ContentNode bar(ContentNode::Kind::bar);
            // Derived from the row's key, so that key has to be set first.
            bar.key = keys::blockquoteBar(row.key);
            bar.sizing = ContentNode::Sizing::fixed;
            bar.fixedWidth = 4;
            bar.radius = 2;
            bar.fill = m_styles.brandInk;
            row.add(std::move(bar));
            ContentNode n = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
            n.sizing = ContentNode::Sizing::flex;
            appendRuns(*n.text, rich.text(block), rich.runs(block), blockKey);
            row.add(std::move(n));
            column.add(std::move(row));
            break;
        }
        case RichBlockKind::list: {
            ContentNode list(ContentNode::Kind::column);
            list.key = ordinalKey(keys::markdownList, block.ordinal());
            const std::span<const RichListItem> items = rich.items(block);
            for (size_t k = 0; k < items.size(); ++k) {
                const RichListItem& item = items[k];
                ContentNode row(ContentNode::Kind::row);
                row.key = keys::listItem(block.ordinal(), k);
                row.margin = QMarginsF(4, 2, 0, 2);
                if (item.isNumbered()) {
                    ContentNode number = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
                    // Number and bullet both take a fixed width of 24, so the text of the items
                    // lines up whichever marker is used. Right alignment also lines up the dots of
                    // "9." and "10.".
                    number.sizing = ContentNode::Sizing::fixed;
                    number.fixedWidth = 24;
                    number.padding.setRight(8);
                    number.text->setAlignment(Qt::AlignRight);
                    number.text->setWrap(false);
                    number.text->append(QString(rich.number(item).toString() + u'.'), m_styles.body);
                    row.add(std::move(number));
                } else {
                    ContentNode bullet(ContentNode::Kind::bullet);
                    bullet.sizing = ContentNode::Sizing::fixed;
                    bullet.fixedWidth = 24;
                    bullet.fixedHeight = m_styles.bodyLineHeight;
                    bullet.color = m_theme.text;
                    row.add(std::move(bullet));
                }
                ContentNode n = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
                n.sizing = ContentNode::Sizing::flex;
                appendRuns(*n.text, rich.text(item), rich.runs(item),
                           [&rich, &item](QLatin1StringView kind, qint32 start) -> QString {
                               return kind + u'-' + QString::number(rich.sourceOffset(item, start));
                           });
                row.add(std::move(n));
                list.add(std::move(row));
            }
            column.add(std::move(list));
            break;
        }
        case RichBlockKind::code: {
            ContentNode box(ContentNode::Kind::column);
            box.key = ordinalKey(keys::codeBlock, block.ordinal());
            box.margin = QMarginsF(0, 2, 0, 2);
            box.padding = QMarginsF(12, 8, 12, 8);
            box.spacing = 6;
            box.fill = m_styles.codeFill;
            box.border = m_styles.codeBorder;
            box.radius = 4;
            const QStringView lang = rich.language(block);
            if (!lang.isEmpty()) {
                ContentNode tag = textNode(m_styles.codeLangFont, 0);
                tag.key = keys::codeLanguage(box.key);
                tag.sizing = ContentNode::Sizing::shrink;
                tag.text->append(lang.toString().toLower(), m_styles.codeLang);
                box.add(std::move(tag));
            }
            ContentNode code = textNode(m_styles.codeFont, m_styles.codeLineHeight);
            // Code lines are not wrapped, so a long line keeps its layout and the node scrolls
            // instead. The fade colour is copied from the box, whose fill must therefore be set
            // before.
            code.text->setWrap(false);
            code.scrolls = true;
            code.fadeColor = box.fill;
            const QStringView body = rich.text(block);
            qsizetype at = 0;
            // Writes the plain text before each token, then the token itself. This relies on
            // tokens that come in order, do not overlap and lie inside the body, as sliced()
            // requires valid ranges. For "int x;" with one token from 0 to 3, the gap is empty,
            // "int" is coloured and at becomes 3.
            for (const CodeToken& token : CodeLanguage::forTag(lang).highlight(body)) {
                code.text->append(body.sliced(at, token.start - at), m_styles.codeBase);
                code.text->append(body.sliced(token.start, token.end - token.start),
                                  tokenFormat(m_styles.codeBase, token.kind, m_theme));
                at = token.end;
            }
            // The rest after the last token, " x;" in that example, or the whole body when there
            // are no tokens.
            code.text->append(body.sliced(at), m_styles.codeBase);
            if (code.text->isEmpty())
                code.text->append(u" ", m_styles.codeBase); // an empty fence still shows one line
            box.add(std::move(code));
            column.add(std::move(box));
            break;
        }
        }
    }
    if (source.edited && !endsWithParagraph) {
        ContentNode n = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
        n.text->append(u" (edited)", m_styles.edited);
        column.add(std::move(n));
    }
    // Drawn only when the text was cut. The message's ts goes along as the target, so the handler
    // of the click can tell which message to extend.
    if (shown < source.text.size()) {
        ContentNode n = textNode(m_styles.bodyFont, m_styles.bodyLineHeight);
        n.text->appendKeyed(u"Show more", m_styles.link, keys::showMore, ContentAction::showMore, source.ts);
        column.add(std::move(n));
    }
    // An empty column is left out because build(), addFiles() and addUnfurls() judge by the root's
    // children: it would give the first card below a top margin with nothing above it.
    if (!column.children.empty())
        root.add(std::move(column));
}

} // namespace ostrel
