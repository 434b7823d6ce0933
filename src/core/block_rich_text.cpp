/*
 * Reads the containers and leaves of a rich_text block, and later turns a leaf into the text it
 * shows. parseBlockRichText() sends each object to container(), which gathers leaves through
 * leaves() and leaf(), or one flat string through preformatted(). Whatever would show nothing
 * comes back as an empty optional and is dropped by the caller. Parsing looks up no names: user
 * and channel leaves hold ids, which blockRichLeafText() resolves against the roster and
 * conversations passed to it, so parsed blocks can be reused when a name changes.
 */
#include "block_rich_text.h"

#include "block_layout.h"
#include "loose_json.h"
#include "member_names.h"

namespace ostrel {
namespace {

using L1 = QLatin1StringView;

QString shortcode(const QString& name)
{
    return QString(u':').append(name).append(u':');
}

// One leaf, or nothing for a leaf that could never show anything.
std::optional<BlockRichLeaf> leaf(const QJsonObject& obj)
{
    const QString type = looseString(obj, L1("type"));
    BlockRichLeaf out;
    if (type == u"text" || type == u"link") {
        out.kind = type == u"text" ? RichLeafKind::text : RichLeafKind::link;
        out.value = looseString(obj, L1("text"));
        if (out.kind == RichLeafKind::link) {
            out.url = looseString(obj, L1("url"));
            // Has to come before the emptiness test below, or a link with only a url would be
            // dropped.
            if (out.value.isEmpty())
                out.value = out.url;
        }
        if (out.value.isEmpty())
            return std::nullopt;
        const QJsonValue style = obj.value(L1("style"));
        // Without a style map the four flags keep their default of false.
        if (style.isObject()) {
            const QJsonObject flags = style.toObject();
            out.bold = looseFlag(flags, L1("bold"));
            out.italic = looseFlag(flags, L1("italic"));
            out.strike = looseFlag(flags, L1("strike"));
            out.code = looseFlag(flags, L1("code"));
        }
        return out;
    }
    if (type == u"emoji") {
        out.kind = RichLeafKind::emoji;
        out.value = looseString(obj, L1("name"));
    } else if (type == u"user") {
        // Always shown: an unknown or missing member reads "@unknown".
        out.kind = RichLeafKind::user;
        out.value = looseString(obj, L1("user_id"));
        // Returns early to bypass the emptiness test at the end, which would drop a mention with
        // no id.
        return out;
    } else if (type == u"channel") {
        out.kind = RichLeafKind::channel;
        out.value = looseString(obj, L1("channel_id"));
    } else if (type == u"broadcast") {
        out.kind = RichLeafKind::broadcast;
        out.value = looseString(obj, L1("range"));
    } else {
        return std::nullopt;
    }
    // Shared by emoji, channel and broadcast leaves, which have nothing to show without a value.
    if (out.value.isEmpty())
        return std::nullopt;
    return out;
}

QList<BlockRichLeaf> leaves(const QJsonObject& container)
{
    QList<BlockRichLeaf> out;
    for (const QJsonValue& v : container.value(L1("elements")).toArray()) {
        if (!v.isObject())
            continue;
        if (std::optional<BlockRichLeaf> l = leaf(v.toObject()))
            out.append(std::move(*l));
    }
    return out;
}

// Texts, links and shortcodes run together, exactly as written.
QString preformatted(const QJsonObject& container)
{
    // Reads the elements directly instead of through leaf(), since the result is one string with
    // no place for styles. Mentions add nothing, as there is no roster here to name them.
    QString out;
    for (const QJsonValue& v : container.value(L1("elements")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject obj = v.toObject();
        const QString type = looseString(obj, L1("type"));
        if (type == u"text") {
            out.append(looseString(obj, L1("text")));
        } else if (type == u"link") {
            const QString text = looseString(obj, L1("text"));
            out.append(text.isEmpty() ? looseString(obj, L1("url")) : text);
        } else if (type == u"emoji") {
            const QString name = looseString(obj, L1("name"));
            if (!name.isEmpty())
                out.append(shortcode(name));
        }
    }
    return out;
}

std::optional<BlockRichContainer> container(const QJsonObject& obj)
{
    const QString type = looseString(obj, L1("type"));
    BlockRichContainer out;
    if (type == u"rich_text_section" || type == u"rich_text_quote") {
        out.kind = type == u"rich_text_section" ? RichContainerKind::section : RichContainerKind::quote;
        out.leaves = leaves(obj);
        // A section or quote whose leaves were all dropped goes too, unlike an empty list item.
        if (out.leaves.isEmpty())
            return std::nullopt;
    } else if (type == u"rich_text_list") {
        out.kind = RichContainerKind::list;
        out.ordered = looseString(obj, L1("style")) == u"ordered";
        // Only sections are items; nested lists are skipped and take no number.
        for (const QJsonValue& v : obj.value(L1("elements")).toArray()) {
            // Appended even when it has no leaves, so numbering follows the source: with "a", an
            // empty section and "b", the last item is still number 3. A list holding only empty
            // sections is therefore kept.
            if (v.isObject() && looseString(v.toObject(), L1("type")) == u"rich_text_section")
                out.items.append(leaves(v.toObject()));
        }
        if (out.items.isEmpty())
            return std::nullopt;
    } else if (type == u"rich_text_preformatted") {
        out.kind = RichContainerKind::preformatted;
        out.text = preformatted(obj);
        // Only a string of length zero is dropped; a lone line break or space still counts as
        // content.
        if (out.text.isEmpty())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return out;
}

} // namespace

QList<BlockRichContainer> parseBlockRichText(const QJsonArray& elements)
{
    QList<BlockRichContainer> out;
    for (const QJsonValue& v : elements) {
        if (!v.isObject())
            continue;
        if (std::optional<BlockRichContainer> c = container(v.toObject()))
            out.append(std::move(*c));
    }
    return out;
}

QString blockRichLeafText(const BlockRichLeaf& leaf, const Roster& roster,
                          const QList<Conversation>& conversations)
{
    switch (leaf.kind) {
    case RichLeafKind::text:
    case RichLeafKind::link:
        return leaf.value;
    case RichLeafKind::emoji:
        return shortcode(leaf.value);
    case RichLeafKind::user:
        return QString(u'@').append(memberDisplayName(roster, leaf.value));
    case RichLeafKind::channel: {
        // Falls back to the id for an unknown conversation, so the name is empty only if the
        // conversation's own name or the id is. The "#" is then left out too, rather than shown
        // alone.
        const QString name = BlockLayout::channelName(conversations, leaf.value);
        return name.isEmpty() ? QString() : QString(u'#').append(name);
    }
    // Leaves the switch for the shared return below, which turns the range "here" into "@here".
    // With no default label, compilers that check enum switches can point out a newly added kind.
    case RichLeafKind::broadcast:
        break;
    }
    return QString(u'@').append(leaf.value);
}

} // namespace ostrel
