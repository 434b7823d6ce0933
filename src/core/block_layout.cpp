/*
 * Turns a message's JSON block array into typed blocks ready to draw. BlockLayout::parse() walks
 * the array and hands each object to block(), which picks a reader by the "type" string; the
 * readers share the helpers for text, buttons and images. An empty optional from a reader means
 * the block shows nothing, and parse() then skips it instead of failing. No state is kept between
 * calls, and rich text is passed on to parseBlockRichText().
 */
#include "block_layout.h"

#include "conversation.h"
#include "inline_markup.h"
#include "loose_json.h"

#include <optional>

namespace ostrel {
namespace {

using L1 = QLatin1StringView;

BlockText blockText(const QJsonValue& value)
{
    BlockText out;
    // A missing or mistyped text object becomes an empty BlockText, so callers can pass
    // obj.value() without checking it first.
    if (!value.isObject())
        return out;
    const QJsonObject obj = value.toObject();
    out.text = looseString(obj, L1("text"));
    out.markdown = looseString(obj, L1("type")) == u"mrkdwn";
    if (out.markdown) {
        InlineMarkup::parse(out.text, out.runs);
    } else if (!out.text.isEmpty()) {
        // Plain text still needs a run, because runs must cover the text end to end. For "Hello"
        // all three ends are 5, so nothing is treated as markup. Empty text gets no run.
        InlineRun run;
        run.end = run.textEnd = run.targetEnd = qint32(out.text.size());
        out.runs.append(run);
    }
    return out;
}

bool isButtonType(const QString& type)
{
    return type == u"button" || type == u"workflow_button";
}

// A button with a label; a button without one shows nothing.
std::optional<BlockButton> button(const QJsonObject& obj)
{
    BlockButton out;
    out.label = looseTextOf(obj.value(L1("text")));
    if (out.label.isEmpty())
        return std::nullopt;
    const QString style = looseString(obj, L1("style"));
    // The style is tested before the url, so a "danger" button with a url looks red, not like a
    // link. An unknown style falls through to the url test.
    if (style == u"primary")
        out.look = BlockButtonLook::primary;
    else if (style == u"danger")
        out.look = BlockButtonLook::danger;
    else if (!looseString(obj, L1("url")).isEmpty())
        out.look = BlockButtonLook::link;
    else
        out.look = BlockButtonLook::outline;
    return out;
}

std::optional<BlockImageElement> image(const QJsonObject& obj)
{
    BlockImageElement out{looseString(obj, L1("image_url")), looseString(obj, L1("alt_text"))};
    if (out.url.isEmpty())
        return std::nullopt;
    return out;
}

BlockAccessory accessory(const QJsonValue& value)
{
    if (!value.isObject())
        return {};
    const QJsonObject obj = value.toObject();
    const QString type = looseString(obj, L1("type"));
    if (isButtonType(type)) {
        if (std::optional<BlockButton> b = button(obj))
            return *b;
    } else if (type == u"image") {
        if (std::optional<BlockImageElement> i = image(obj))
            return *i;
    }
    // Also reached by a button without a label and an image without a url, which leave the section
    // with no accessory.
    return {};
}

// The map entries of a list under `key`; anything else there is skipped.
template <typename F> void forEachObject(const QJsonObject& obj, QLatin1StringView key, F f)
{
    // toArray() gives an empty array for a missing or mistyped value, so the loop simply does not
    // run.
    for (const QJsonValue& v : obj.value(key).toArray()) {
        if (v.isObject())
            f(v.toObject());
    }
}

using Content = decltype(LayoutBlock::content);

std::optional<Content> section(const QJsonObject& obj)
{
    SectionBlock out;
    out.text = blockText(obj.value(L1("text")));
    // A field with empty text is still appended and takes its cell, so the fields after it keep
    // their column.
    forEachObject(obj, L1("fields"), [&](const QJsonObject& field) { out.fields.append(blockText(field)); });
    out.accessory = accessory(obj.value(L1("accessory")));
    // One of the three parts is enough to keep the section: an accessory alone still renders.
    if (out.text.isEmpty() && out.fields.isEmpty() && std::holds_alternative<std::monostate>(out.accessory))
        return std::nullopt;
    return out;
}

std::optional<Content> actions(const QJsonObject& obj)
{
    ActionsBlock out;
    forEachObject(obj, L1("elements"), [&](const QJsonObject& element) {
        if (!isButtonType(looseString(element, L1("type"))))
            return;
        if (std::optional<BlockButton> b = button(element))
            out.buttons.append(*b);
    });
    if (out.buttons.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<Content> context(const QJsonObject& obj)
{
    ContextBlock out;
    forEachObject(obj, L1("elements"), [&](const QJsonObject& element) {
        // An image without a url does not return here; its "text", if it has one, is still tried
        // below.
        if (looseString(element, L1("type")) == u"image") {
            if (std::optional<BlockImageElement> i = image(element)) {
                out.items.append(*i);
                return;
            }
        }
        // Shown as written: context text is never read as markup.
        if (const QString text = looseString(element, L1("text")); !text.isEmpty())
            out.items.append(text);
    });
    if (out.items.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<Content> imageBlock(const QJsonObject& obj)
{
    std::optional<BlockImageElement> i = image(obj);
    if (!i)
        return std::nullopt;
    return ImageBlock{looseTextOf(obj.value(L1("title"))), *i};
}

std::optional<Content> video(const QJsonObject& obj)
{
    VideoBlock out;
    out.title = looseTextOf(obj.value(L1("title")));
    out.thumbnailUrl = looseString(obj, L1("thumbnail_url"));
    out.altText = looseString(obj, L1("alt_text"));
    // Alt text, author or description alone do not keep a video; it needs a title or a thumbnail.
    if (out.title.isEmpty() && out.thumbnailUrl.isEmpty())
        return std::nullopt;
    const QString author = looseString(obj, L1("author_name"));
    const QString description = looseTextOf(obj.value(L1("description")));
    out.caption = author;
    // The separator goes in only between two non-empty parts: "Ann" and "Demo" give "Ann · Demo",
    // while either one alone stands without it.
    if (!author.isEmpty() && !description.isEmpty())
        out.caption.append(u" \u00B7 ");
    out.caption.append(description);
    return out;
}

std::optional<Content> block(const QJsonObject& obj)
{
    const QString type = looseString(obj, L1("type"));
    if (type == u"header") {
        QString text = looseTextOf(obj.value(L1("text")));
        if (text.isEmpty())
            return std::nullopt;
        return HeaderBlock{std::move(text)};
    }
    if (type == u"section")
        return section(obj);
    if (type == u"divider")
        return DividerBlock{};
    if (type == u"actions")
        return actions(obj);
    if (type == u"context")
        return context(obj);
    if (type == u"image")
        return imageBlock(obj);
    if (type == u"video")
        return video(obj);
    // Kept even with an empty id, since label() then supplies a fallback text.
    if (type == u"file")
        return FileBlock{looseString(obj, L1("external_id"))};
    if (type == u"rich_text") {
        RichTextBlock out{parseBlockRichText(obj.value(L1("elements")).toArray())};
        if (out.containers.isEmpty())
            return std::nullopt;
        return out;
    }
    // "input" and every type this client does not know show nothing.
    return std::nullopt;
}

} // namespace

QString FileBlock::label() const
{
    return externalId.isEmpty() ? QStringLiteral("Remote file") : externalId;
}

QList<LayoutBlock> BlockLayout::parse(const QJsonArray& blocks)
{
    QList<LayoutBlock> out;
    // The position in the input is stored, not the position in the result: a header, a number and
    // a divider give indexes 0 and 2. Counting only the kept blocks would change the keys built
    // from the index.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const QJsonValue v = blocks.at(i);
        if (!v.isObject())
            continue;
        if (std::optional<Content> content = block(v.toObject()))
            out.append(LayoutBlock{i, std::move(*content)});
    }
    return out;
}

// A linear search in which the first match wins. A match with an empty name returns that empty
// name, not the id, and blockRichLeafText() relies on this to show nothing for such a channel.
QString BlockLayout::channelName(const QList<Conversation>& conversations, const QString& id)
{
    if (id.isEmpty())
        return {};
    for (const Conversation& c : conversations) {
        if (c.id() == id)
            return c.name();
    }
    return id;
}

} // namespace ostrel
