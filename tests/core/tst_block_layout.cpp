// Block layouts read into typed blocks: what renders, what is left out, and malformed pieces.

#include "block_layout.h"
#include "conversation.h"
#include "inline_markup.h"
#include "roster.h"
#include "support/test_main.h"
#include "user.h"

#include <QJsonDocument>
#include <QTest>

using namespace ostrel;

namespace {

// A function-local static is built on the first call and lives until exit, so returning a
// reference is fine. Its one user means U1 resolves to "@Ann", while U9 in the rich text rows
// comes out as "@unknown".
const Roster& roster()
{
    static const Roster r({User::fromJson({{"id", "U1"}, {"display_name", "Ann"}})});
    return r;
}

// C1 has a name, C2 has an empty one, and C9, used in the rich text rows, is left out on purpose
// of this list: an unlisted channel is shown by its id, as "#C9".
const QList<Conversation>& conversations()
{
    static const QList<Conversation> list{Conversation::fromJson({{"id", "C1"}, {"name", "general"}}),
                                          Conversation::fromJson({{"id", "C2"}, {"name", ""}})};
    return list;
}

// The "md:" prefix makes the markdown flag visible, and the slashes show where one run ends and
// the next begins. A text without runs that is not markdown gives an empty string, which is how an
// absent section text appears.
QString text(const BlockText& t)
{
    QStringList runs;
    for (const InlineRun& run : t.runs)
        runs << inlineRunText(t.text, run, roster());
    return (t.markdown ? QStringLiteral("md:") : QString()) + runs.join(u'/');
}

QString button(const BlockButton& b)
{
    // Indexed by the enum's integer value, so the order here must match the order of the looks in
    // BlockButton, and a new look needs an entry too.
    static const char* const looks[] = {"primary", "danger", "link", "outline"};
    return b.label + u'(' + QString::fromLatin1(looks[int(b.look)]) + u')';
}

QString image(const BlockImageElement& i)
{
    return "img(" + i.url + u',' + i.altText + u')';
}

// Each leaf is its shown text followed by its flags in braces. The braces appear only when a flag
// is set, so a plain leaf stays bare: bold code "b" becomes "b{bc}", and unstyled text is just
// "plain".
QString leaves(const QList<BlockRichLeaf>& list)
{
    QStringList out;
    for (const BlockRichLeaf& l : list) {
        QString flags =
            QString(l.bold ? "b" : "") + (l.italic ? "i" : "") + (l.strike ? "s" : "") + (l.code ? "c" : "");
        // A mention is marked even when its text is empty, so such a leaf still shows up as "{@}"
        // instead of vanishing between two slashes.
        if (l.isMention())
            flags += u'@';
        out << blockRichLeafText(l, roster(), conversations()) +
                   (flags.isEmpty() ? QString() : u'{' + flags + u'}');
    }
    return out.join(u'/');
}

QString container(const BlockRichContainer& c)
{
    switch (c.kind) {
    case RichContainerKind::section:
        return "section(" + leaves(c.leaves) + u')';
    case RichContainerKind::quote:
        return "quote(" + leaves(c.leaves) + u')';
    case RichContainerKind::preformatted:
        return "pre(" + c.text + u')';
    // The other kinds return from the switch; only a list goes on to the code below.
    case RichContainerKind::list:
        break;
    }
    // Numbers come from the position in the parsed list, so an item without leaves still takes
    // one: "1.one;2.;3.three". Bullet items get the same dot whatever their position.
    QStringList items;
    for (qsizetype n = 0; n < c.items.size(); ++n)
        items << (c.ordered ? QString::number(n + 1) + u'.' : QStringLiteral("•")) + leaves(c.items[n]);
    return "list(" + items.join(u';') + u')';
}

// One line per block: "{index}:{kind}[{what it shows}]".
QString describe(const LayoutBlock& block)
{
    // The lambda is instantiated once per block type, and "if constexpr" discards the arms for
    // other types; with a plain "if" they would have to compile for members those types lack. The
    // explicit return type gives std::visit the single result type it requires.
    const QString body = std::visit(
        [](const auto& b) -> QString {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, HeaderBlock>) {
                return "header[" + b.text + u']';
            } else if constexpr (std::is_same_v<T, SectionBlock>) {
                QStringList fields;
                for (const BlockText& f : b.fields)
                    fields << text(f);
                // Stays empty when the variant holds neither a button nor an image. The two bars
                // are written regardless, so text, fields and accessory keep their places: a
                // section with only a button reads "section[||Go(outline)]".
                QString accessory;
                if (const auto* btn = std::get_if<BlockButton>(&b.accessory))
                    accessory = button(*btn);
                else if (const auto* img = std::get_if<BlockImageElement>(&b.accessory))
                    accessory = image(*img);
                return "section[" + text(b.text) + u'|' + fields.join(u',') + u'|' + accessory + u']';
            } else if constexpr (std::is_same_v<T, DividerBlock>) {
                return QStringLiteral("divider");
            } else if constexpr (std::is_same_v<T, ActionsBlock>) {
                QStringList buttons;
                for (const BlockButton& x : b.buttons)
                    buttons << button(x);
                return "actions[" + buttons.join(u',') + u']';
            } else if constexpr (std::is_same_v<T, ContextBlock>) {
                QStringList items;
                for (const BlockContextItem& item : b.items)
                    items << (std::holds_alternative<QString>(item)
                                  ? std::get<QString>(item)
                                  : image(std::get<BlockImageElement>(item)));
                return "context[" + items.join(u',') + u']';
            } else if constexpr (std::is_same_v<T, ImageBlock>) {
                return "image[" + b.title + u'|' + image(b.image) + u']';
            } else if constexpr (std::is_same_v<T, VideoBlock>) {
                return "video[" + b.title + u'|' + b.thumbnailUrl + u'|' + b.altText + u'|' + b.caption +
                       u']';
            } else if constexpr (std::is_same_v<T, FileBlock>) {
                // Goes through label() instead of a raw field because the fallback name is part of
                // what is tested.
                return "file[" + b.label() + u']';
            } else {
                // The last arm takes whatever type is left, which must have containers. A new
                // block type needs its own arm above, or this one will fail to compile for it.
                QStringList containers;
                for (const BlockRichContainer& c : b.containers)
                    containers << container(c);
                return "richtext[" + containers.join(u';') + u']';
            }
        },
        block.content);
    // The index is the block's position in the source array, not among the blocks that were kept,
    // so gaps in the numbers reveal what was skipped.
    return QString::number(block.index) + u':' + body;
}

} // namespace

class TstBlockLayout : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

// Qt Test calls this before parse() and then runs parse() once per row. The column names must
// match the variable names fetched there.
void TstBlockLayout::parse_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("input is skipped, divider keeps its index")
        << R"([{"type":"input"},{"type":"divider"}])" << QStringList{"1:divider"};
    // Entries 0 to 9 are dropped one by one, so the divider is still 10 and the header 11. A
    // header needs an object with a string text: a bare string and a numeric text both fail. The
    // stars survive because header text is not markup.
    QTest::newRow("malformed entries never stop the rest")
        << R"([1, "x", null, [], {"type": 7}, {"type": "carousel"}, {}, {"type":"header","text":"plain"},
               {"type":"header","text":{"text":5}}, {"type":"image","image_url":9}, {"type":"divider"},
               {"type":"header","text":{"type":"plain_text","text":"Hi *there*"}}])"
        << QStringList{"10:divider", "11:header[Hi *there*]"};
    // In mrkdwn the stars become a run boundary and the shortcode an emoji, while the user mention
    // stays as typed. The entity is decoded in both blocks, but the plain one keeps its stars and
    // has no "md:".
    QTest::newRow("section text: mrkdwn is markup, plain text is not")
        << R"([{"type":"section","text":{"type":"mrkdwn","text":"*hi* <@U1> :tada: &amp;"}},
               {"type":"section","text":{"type":"plain_text","text":"*hi* &amp;"}}])"
        << QStringList{"0:section[md:hi/ <@U1> /" + QString::fromUcs4(U"\U0001F389") + "/ &||]",
                       "1:section[*hi* &amp;||]"};
    // "junk" is not an object and disappears, whereas the last object has no text and still counts
    // as an empty field, hence the trailing comma. The field without a type is read as plain.
    QTest::newRow("three fields, non-map fields skipped")
        << R"([{"type":"section","fields":[{"type":"mrkdwn","text":"_a_"},"junk",{"text":"b"},{"type":"plain_text"}]}])"
        << QStringList{"0:section[|md:a,b,|]"};
    // An image without a URL, an unsupported element type and a bare string give no accessory.
    // Those sections have nothing else to show, so the blocks themselves are dropped and only 0
    // and 1 remain.
    QTest::newRow("accessories")
        << R"([{"type":"section","accessory":{"type":"image","image_url":"u","alt_text":"a"}},
               {"type":"section","accessory":{"type":"button","text":{"text":"Go"}}},
               {"type":"section","accessory":{"type":"image"}},
               {"type":"section","accessory":{"type":"overflow","text":{"text":"x"}}},
               {"type":"section","accessory":"button"}])"
        << QStringList{"0:section[||img(u,a)]", "1:section[||Go(outline)]"};
    // An explicit style wins over a URL, as "Ok" shows; a URL alone makes a link, and values of
    // the wrong type count as absent, giving outline. Buttons without a label and other element
    // types are skipped, and a block left with no buttons is omitted.
    QTest::newRow("button looks") << R"([{"type":"actions","elements":[
               {"type":"button","text":{"text":"Ok"},"style":"primary","url":"https://x"},
               {"type":"workflow_button","text":{"text":"No"},"style":"danger"},
               {"type":"button","text":{"text":"Open"},"url":"https://x"},
               {"type":"button","text":{"text":"Plain"},"url":5,"style":true},
               {"type":"button","text":{"text":""}},
               {"type":"static_select","text":{"text":"Pick"}}, 3]},
               {"type":"actions","elements":[{"type":"button"}]},
               {"type":"actions","elements":"nope"}])"
                                  << QStringList{
                                         "0:actions[Ok(primary),No(danger),Open(link),Plain(outline)]"};
    // An image element without a URL falls back to its text if it has one. Text is kept as typed,
    // stars included. The second block holds only an empty text and is dropped.
    QTest::newRow("context") << R"([{"type":"context","elements":[
               {"type":"image","image_url":"u","alt_text":"a"},
               {"type":"mrkdwn","text":"*as typed*"},
               {"type":"image","text":"no url, so text"},
               {"type":"plain_text","text":7}, {"type":"image"}]},
               {"type":"context","elements":[{"type":"mrkdwn","text":""}]}])"
                             << QStringList{"0:context[img(u,a),*as typed*,no url, so text]"};
    // An image block needs a URL, so block 1 is missing despite its title. A video can do without
    // a thumbnail; author and description are joined into the caption "Bo · D". The last video,
    // with only alt text and an author, is left out.
    QTest::newRow("image and video")
        << R"([{"type":"image","image_url":"u","alt_text":"a","title":{"type":"plain_text","text":"T"}},
               {"type":"image","image_url":"","title":{"text":"no image"}},
               {"type":"video","title":{"text":"V"},"author_name":"Bo","description":{"text":"D"}},
               {"type":"video","thumbnail_url":"t","description":{"text":"only"}},
               {"type":"video","alt_text":"a","author_name":"Bo"}])"
        << QStringList{"0:image[T|img(u,a)]", "2:video[V|||Bo · D]", "3:video[|t||only]"};
    QTest::newRow("file") << R"([{"type":"file","external_id":"ABC"},{"type":"file","external_id":1}])"
                          << QStringList{"0:file[ABC]", "1:file[Remote file]"};
    // A style counts only when it is the JSON value true, so "true" and 1 are ignored and the
    // first leaf gets just b and c. A link without a label shows its URL. Leaves with nothing to
    // show and unknown types are dropped.
    QTest::newRow("rich text leaves")
        << R"([{"type":"rich_text","elements":[{"type":"rich_text_section","elements":[
               {"type":"text","text":"b","style":{"bold":true,"italic":"true","strike":1,"code":true}},
               {"type":"text","text":"plain","style":"bold"},
               {"type":"link","url":"https://x","style":{"italic":true}},
               {"type":"link","text":"label","url":"https://y"},
               {"type":"emoji","name":"thumbsup"},
               {"type":"user","user_id":"U1"}, {"type":"user","user_id":"U9"}, {"type":"user"},
               {"type":"channel","channel_id":"C1"}, {"type":"channel","channel_id":"C9"},
               {"type":"channel","channel_id":"C2"}, {"type":"channel"},
               {"type":"broadcast","range":"here"}, {"type":"broadcast"},
               {"type":"text","text":""}, {"type":"link"}, {"type":"emoji"}, {"type":"color"}, "x"]}]}])"
        << QStringList{"0:richtext[section(b{bc}/plain/https://x{i}/label/:thumbsup:/@Ann{@}/@unknown{@}/"
                       "@unknown{@}/#general{@}/#C9{@}/{@}/@here{@})]"};
    // Preformatted content is flattened to one string: text, shortcode and URL are concatenated
    // and the user mention is left out. Containers with no content vanish, and a rich_text block
    // left without containers gives no block, which is why only index 0 is expected.
    QTest::newRow("rich text containers")
        << R"([{"type":"rich_text","elements":[
               {"type":"rich_text_list","style":"ordered","elements":[
                   {"type":"rich_text_section","elements":[{"type":"text","text":"one"}]},
                   {"type":"rich_text_list","elements":[{"type":"rich_text_section","elements":[]}]},
                   {"type":"rich_text_section","elements":[]},
                   {"type":"rich_text_section","elements":[{"type":"text","text":"three"}]}]},
               {"type":"rich_text_list","style":"bullet","elements":[
                   {"type":"rich_text_section","elements":[{"type":"text","text":"dot"}]}]},
               {"type":"rich_text_quote","elements":[{"type":"text","text":"q"}]},
               {"type":"rich_text_preformatted","elements":[{"type":"text","text":"code "},
                   {"type":"emoji","name":"thumbsup"},{"type":"link","url":"u"},{"type":"user","user_id":"U1"},
                   {"type":"emoji","name":""}]},
               {"type":"rich_text_section","elements":[{"type":"text","text":""}]},
               {"type":"rich_text_list","elements":[]},
               {"type":"rich_text_preformatted","elements":[]},
               {"type":"rich_text_unknown"}]},
               {"type":"rich_text","elements":[{"type":"rich_text_quote","elements":[]}]},
               {"type":"rich_text","elements":{}}])"
        << QStringList{"0:richtext[list(1.one;2.;3.three);list(•dot);quote(q);pre(code :thumbsup:u)]"};
    QTest::newRow("empty section renders nothing")
        << R"([{"type":"section","text":{"type":"mrkdwn","text":""}}])" << QStringList{};
}

void TstBlockLayout::parse()
{
    QFETCH(QString, json);
    QFETCH(QStringList, expected);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Checked first because a typo in a row's JSON would otherwise yield an empty array, and a row
    // that expects no blocks would pass for the wrong reason.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QStringList actual;
    for (const LayoutBlock& block : BlockLayout::parse(doc.array()))
        actual << describe(block);
    QCOMPARE(actual, expected);
}

OSTREL_TEST_MAIN(TstBlockLayout)
#include "tst_block_layout.moc"
