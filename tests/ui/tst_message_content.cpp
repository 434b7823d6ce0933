// Message content drawn as a layout: every keyed element has a rectangle that can be hit at two
// widths and overlaps none of its siblings; member text is shown as the characters typed; clicks
// open only safe links and ask for profiles, conversations and transcripts; the cache rebuilds
// only when what is shown changed.

#include "common/element_keys.h"
#include "content/content_context.h"
#include "content/file_download.h"
#include "content/message_content_cache.h"
#include "content/message_content_layout.h"
#include "content/message_content_view.h"
#include "support/content_fixture.h"
#include "support/test_main.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;
using ostrel::test::contentConversations;
using ostrel::test::contentFixture;
using ostrel::test::contentRoster;
using ostrel::test::file;
using ostrel::test::jsonArray;
using ostrel::test::kAnnId;
using ostrel::test::kGeneralId;

// These tests check message content at three levels. The layout is asked directly for its keys,
// rectangles, shown text and text positions; the view receives real mouse clicks and is judged by
// its signals and by the addresses it opens; the cache is judged by its count of builds. Most of
// the content comes from one numbered list of fixture messages, whose order the expectation tables
// follow. The recorder stands in for the desktop's handler of an address scheme, so a followed
// link ends up in a list. The last tests check how names for downloaded files are cleaned and made
// unique.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by name through the meta-object, so it must stay a slot taking
    // one QUrl and match the "open" passed to setUrlHandler().
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

ContentContext context(OstrelPalette palette = OstrelPalette::aubergineLight)
{
    ContentContext c;
    // The context keeps only the theme's address, so the object behind forPalette()'s reference
    // has to outlive every layout using it.
    c.theme = &OstrelTheme::forPalette(palette);
    c.roster = contentRoster();
    c.conversations = contentConversations();
    return c;
}

// The keys inline pieces of message text get: the kind and the offset of the markup in the text.
QString at(const char* kind, const ContentSource& s, const QString& needle)
{
    // In "Hi <@U1>" the needle "<@" is at offset 3, which gives "mention-3". A needle that is not
    // in the text gives "mention--1": an expected key then fails, but an absent one passes without
    // testing anything.
    return QLatin1String(kind) + u'-' + QString::number(s.text.indexOf(needle));
}

// Whether `e` is `key` or lies inside the element with `key`.
bool within(const QList<ContentElement>& all, const ContentElement* e, const QString& key)
{
    // `parent` is an index into the same list, negative at the top level, so `e` must come from
    // the layout that `all` belongs to. A null `e`, meaning nothing was hit, gives false.
    for (; e; e = e->parent >= 0 ? &all.at(e->parent) : nullptr) {
        if (e->key == key)
            return true;
    }
    return false;
}

} // namespace

class TstMessageContent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKeyHasARectangle_data();
    void everyKeyHasARectangle();
    void memberTextIsShownAsTyped();
    void clicksAskTheHost();
    void cacheRebuildsOnlyWhenShownThingsChange();
    void codeScrollsSideways();
    void textPositions();
    void fewEmojiAloneDrawLarge();
    void safeFileNames_data();
    void safeFileNames();
    void freeNames_data();
    void freeNames();
    void longTextsAreShownInSlices_data();
    void longTextsAreShownInSlices();
    void showMoreShowsTheNextSlice();
};

void TstMessageContent::initTestCase()
{
    // Text is measured with the application's fonts, so they are installed before the first layout
    // is built.
    installAppFonts();
}

void TstMessageContent::everyKeyHasARectangle_data()
{
    QTest::addColumn<int>("message");
    QTest::addColumn<QStringList>("expected");  // keys the message must have
    QTest::addColumn<QStringList>("clickable"); // those among them that react to clicks
    QTest::addColumn<QStringList>("absent");

    // The painted keys are written out: the rows check the exact key texts the design gives them.
    const QList<ContentSource> f = contentFixture();
    const ContentSource& m0 = f.at(0);
    // The order matters: the clickable table takes the first four, the mention and the three
    // links, and leaves the swatches as drawn but not clickable.
    const QStringList inline0{at("mention", m0, "<@"),
                              at("link", m0, "<https://example.com/a"),
                              at("link", m0, "<https://example.com/plain"),
                              at("link", m0, "<javascript"),
                              at("color-swatch", m0, "#1264a3"),
                              at("color-swatch", m0, "#add")};
    // The number in a block's key is its place in the message, counted even for a block that is
    // not drawn: "bk-input-9" is expected to be absent, yet the next block is still number 10.
    const QStringList blocks{"block-layout",
                             "bk-header-0",
                             "bk-section-1",
                             "bk-section-1/mention-0",
                             "bk-section-1/link-0",
                             "bk-section-1/color-swatch-0",
                             "bk-section-1/accessory",
                             "bk-divider-2",
                             "bk-actions-3",
                             "bk-actions-3/button-0",
                             "bk-actions-3/button-3",
                             "bk-context-4",
                             "bk-image-5",
                             "bk-image-5/image",
                             "bk-image-6",
                             "bk-video-7",
                             "bk-video-7/frame",
                             "bk-file-8",
                             "bk-richtext-10",
                             "bk-richtext-10/mention-0",
                             "bk-richtext-10/channel-0",
                             "bk-richtext-10/channel-1",
                             "bk-richtext-10/link-0",
                             "bk-richtext-10/preformatted-0",
                             "bk-section-11",
                             "bk-section-11/accessory"};
    const QStringList files{"file-F1",    "file-dl-F1", "file-nopreview-F1", "file-F2",
                            "file-dl-F2", "file-F3",    "clip-F3",           "clip-transcript-F3",
                            "file-F4",    "clip-F4",    "clip-transcript-F4"};
    // Entry i of this table and of the two below describes fixture message i. The loop at the end
    // runs to f.size(), so a new fixture message needs an entry in all three, even an empty one.
    const QStringList rows[] = {
        inline0,
        {"blockquote", "blockquote/blockquote-bar", "md-list", "list-item-0-0", "list-item-0-1",
         "list-item-0-2", "code-block", "code-block/code-lang", "code-block-1"},
        {"md-list", "list-item-0-0", "list-item-0-1"},
        {},
        blocks,
        files,
        {"author-name", "author-status"},
        {"author-name", "block-layout", "bk-section-0"},
        {},
        {"canvas-unfurl-P1", "canvas-unfurl-P2"},
    };
    // A key listed as expected but not here must not answer clicks, such as "clip-transcript-F4"
    // or "bk-richtext-10/channel-1". The javascript link does count as clickable in the layout;
    // that it is not opened is checked with real clicks in clicksAskTheHost().
    const QStringList clicks[] = {
        QStringList{inline0.mid(0, 4)},
        {},
        {},
        {},
        {"bk-section-1/mention-0", "bk-section-1/link-0", "bk-section-1/accessory", "bk-actions-3/button-0",
         "bk-actions-3/button-3", "bk-richtext-10/mention-0", "bk-richtext-10/channel-0",
         "bk-richtext-10/link-0"},
        {"file-dl-F1", "file-dl-F2", "clip-transcript-F3"},
        {"author-name"},
        {"author-name"},
        {},
        {},
    };
    const QStringList absent[] = {
        // A mention written with entities is text; "#1234" is no colour code.
        {at("mention", m0, "&lt;@"), at("color-swatch", m0, "#1234")},
        {"blockquote-1", "code-block-1/code-lang"},
        {},
        {},
        {"bk-input-9"},
        {"file-nopreview-F2", "file-nopreview-F3", "clip-F1"},
        {},
        {},
        {},
        {},
    };
    for (const int width : {700, 320}) {
        for (int i = 0; i < f.size(); ++i)
            QTest::addRow("message %d at %d", i, width) << i << rows[i] << clicks[i] << absent[i];
    }
}

void TstMessageContent::everyKeyHasARectangle()
{
    QFETCH(int, message);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, clickable);
    QFETCH(QStringList, absent);
    // The width is read back from the end of the row's tag, as in "message 4 at 320", so the tag
    // format and the two widths have to change together with this line.
    const qreal width = QString::fromLatin1(QTest::currentDataTag()).endsWith("700") ? 700 : 320;

    MessageContentLayout layout(contentFixture().at(message), context());
    const qreal height = layout.layout(width);
    QVERIFY(height > 0);
    const QStringList keys = layout.keys();
    for (const QString& key : expected)
        QVERIFY2(keys.contains(key), qPrintable(key + " missing from " + keys.join(", ")));
    for (const QString& key : absent)
        QVERIFY2(!keys.contains(key), qPrintable(key));

    const QList<ContentElement>& all = layout.elements();
    const QRectF bounds(0, 0, width, height);
    for (const ContentElement& e : all) {
        QVERIFY2(!e.rect.isEmpty(), qPrintable(e.key));
        // Half a pixel of slack absorbs rounding: an element ending 0.3 below the layout passes,
        // one ending 0.6 below fails.
        QVERIFY2(bounds.adjusted(-0.5, -0.5, 0.5, 0.5).contains(e.rect), qPrintable(e.key));
    }
    for (qsizetype a = 0; a < all.size(); ++a) {
        for (qsizetype b = a + 1; b < all.size(); ++b) {
            // Only siblings are compared, since a child lies inside its parent and would count as
            // an overlap every time.
            if (all[a].parent != all[b].parent)
                continue;
            // Siblings may share an edge. A common strip of 300 by 0.3 passes because one side is
            // under half a pixel; a common area of 3 by 3 fails.
            const QRectF common = all[a].rect.intersected(all[b].rect);
            QVERIFY2(common.width() < 0.5 || common.height() < 0.5,
                     qPrintable(all[a].key + " overlaps " + all[b].key));
        }
    }
    // Every key can be hit at its rectangle's centre; of the listed ones, the clickable ones (and
    // only those) answer clicks there.
    for (const QString& key : keys) {
        // The point may hit a child drawn at the centre of a larger element, so the hit counts if
        // the key is found anywhere up its chain of parents.
        const QPointF centre = layout.elementRect(key).center();
        QVERIFY2(within(all, layout.elementAt(centre), key), qPrintable(key));
        if (!expected.contains(key))
            continue;
        const ContentElement* click = layout.clickableAt(centre);
        // The keys must match, not merely be non-null: at the centre of a plain section a
        // clickable child may answer, which does not make the section itself clickable.
        QVERIFY2((click != nullptr && click->key == key) == clickable.contains(key), qPrintable(key));
    }
}

void TstMessageContent::memberTextIsShownAsTyped()
{
    ContentSource s;
    s.text =
        QStringLiteral("<b>x</b> <img src=https://example.com/a.png> <a href=\"https://x\">y</a> &lt;i&gt;z");
    MessageContentLayout layout(s, context());
    layout.layout(700);
    QCOMPARE(layout.shownText(),
             QStringLiteral("<b>x</b> <img src=https://example.com/a.png> <a href=\"https://x\">y</a> <i>z"));
    // Having no keys shows that neither the tags nor the addresses inside them became elements;
    // the decoded "<i>" is not read again as markup either.
    QCOMPARE(layout.keys(), QStringList());

    // The same in block text, plain and mrkdwn, and in a file's name.
    s.text.clear();
    s.blocks = jsonArray(R"([{"type":"section","text":{"type":"plain_text","text":"<b>p</b>"},
        "fields":[{"type":"mrkdwn","text":"<img src=x>"}]}])");
    s.files = {file(R"({"id":"F9","name":"<b>name</b>.txt","mimetype":"text/plain","size":3})")};
    MessageContentLayout blocks(s, context());
    blocks.layout(700);
    const QString shown = blocks.shownText();
    QVERIFY2(shown.contains("<b>p</b>") && shown.contains("<img src=x>") && shown.contains("<b>name</b>.txt"),
             qPrintable(shown));

    // A search hit reads like message text: emphasis is drawn (its stars go), entities are decoded,
    // tags stay as text, and a mention reads as the member's name without becoming clickable.
    ContentSource hit;
    // In a headline the <mark> tags disappear while <b> stays as text. The mention arrives written
    // with entities and is still read as a name here, whereas in message text the same spelling
    // stays plain text.
    hit.headline = true;
    hit.text = QStringLiteral("a <mark>deploy</mark> *x* <b>y</b> &lt;z&gt; &lt;@%1&gt;").arg(kAnnId);
    MessageContentLayout headline(hit, context());
    headline.layout(700);
    QCOMPARE(headline.shownText(), QStringLiteral("a deploy x <b>y</b> <z> @Ann"));
    QCOMPARE(headline.keys(), QStringList());
}

void TstMessageContent::longTextsAreShownInSlices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shownChars");                          // -1: all of it
    const QString words = QStringLiteral("word ").repeated(1000); // 5,000 characters
    QTest::newRow("short") << QStringLiteral("hello *there*") << -1;
    // Exactly 4,000 characters still count as one slice, so there is no link to show more.
    QTest::newRow("just the slice") << QString(4000, u'x') << -1;
    // The slice holds 800 words of five characters, counting the space after each, so the word
    // boundary falls exactly on 4,000.
    QTest::newRow("words: cut after a whole word") << words << 4000;
    QTest::newRow("one word: cut where the slice ends") << QString(4100, u'w') << 4000;
    // The emoji takes two UTF-16 units, at 3,999 and 4,000. Cutting at 4,000 would leave half of
    // it, so the cut moves back by one.
    QTest::newRow("an emoji across the end stays whole")
        << QString(3999, u'w') + QStringLiteral("\U0001F600") + QString(50, u'w') << 3999;
    // All sixty lines are only 300 characters, so the line limit applies first: forty lines of
    // five characters, less the last newline, are 199.
    QTest::newRow("sixty short lines: forty shown") << QStringLiteral("line\n").repeated(60) << 40 * 5 - 1;
    // These 1,048,576 characters contain no space or newline, so nothing but the character limit
    // can end the slice.
    QTest::newRow("1 MB of markup characters") << QStringLiteral("*_~`").repeated(256 * 1024) << 4000;
}

void TstMessageContent::longTextsAreShownInSlices()
{
    QFETCH(QString, text);
    QFETCH(int, shownChars);
    ContentSource s;
    s.ts = QStringLiteral("1700000000.000001");
    s.text = text;
    const qsizetype shown = ContentSource::shownLength(text, 1);
    MessageContentLayout layout(s, context());
    QVERIFY(layout.layout(700) > 0);
    const bool cut = shownChars >= 0;
    QCOMPARE(shown, cut ? qsizetype(shownChars) : text.size());
    // elementRect() gives a null rectangle for a key the layout lacks, which serves here as the
    // test for the link's presence.
    QCOMPARE(!layout.elementRect(keys::showMore).isNull(), cut);
    // This fails if the cut leaves half of a surrogate pair at the end.
    QVERIFY(QStringView(text).first(shown).isValidUtf16());
    if (!cut)
        return;
    const ContentElement* more = layout.clickableAt(layout.elementRect(keys::showMore).center());
    QVERIFY(more);
    QCOMPARE(more->action, ContentAction::showMore);
    QCOMPARE(more->target, s.ts);
    // What follows the cut is not laid out: the shown characters are the slice's and the link's.
    QVERIFY2(layout.shownText().size() <= shown + QStringLiteral("\nShow more").size(),
             qPrintable(QString::number(layout.shownText().size())));
}

void TstMessageContent::showMoreShowsTheNextSlice()
{
    ContentSource s;
    s.ts = QStringLiteral("1700000000.000002");
    // At forty lines a slice, 150 lines take three clicks: the last line shown goes from 39 to 79,
    // 119 and finally 149, the last step adding just thirty.
    for (int i = 0; i < 150; ++i)
        s.text += QStringLiteral("line %1\n").arg(i);
    MessageContentView view;
    view.setContext(context());
    view.setSource(s);
    view.resize(700, view.heightForWidth(700));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The highest line is looked for first, because the earlier ones stay on show after each
    // click.
    const auto lastShown = [&view] {
        const QString shown = view.contentLayout().shownText();
        return shown.contains(QStringLiteral("line 149"))   ? 149
               : shown.contains(QStringLiteral("line 119")) ? 119
               : shown.contains(QStringLiteral("line 79"))  ? 79
               : shown.contains(QStringLiteral("line 39"))  ? 39
                                                            : -1;
    };
    QCOMPARE(lastShown(), 39);
    QVERIFY(!view.contentLayout().shownText().contains(QStringLiteral("line 40")));
    for (const int expected : {79, 119, 149}) {
        const qreal before = view.heightForWidth(700);
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.elementRect(keys::showMore).center());
        QCOMPARE(lastShown(), expected);
        // The view has to grow with its content, or the link at the new end could lie outside the
        // widget and the next click would miss it.
        view.resize(700, view.heightForWidth(700));
        QVERIFY(view.heightForWidth(700) > before);
    }
    QVERIFY(view.elementRect(keys::showMore).isNull()); // all of it shown: nothing more to show
}

void TstMessageContent::clicksAskTheHost()
{
    const QList<ContentSource> f = contentFixture();
    MessageContentView view;
    view.setContext(context());
    view.resize(700, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    // This handler is there to stay unused: if the view did open the javascript address, it would
    // appear in the recorded list and fail the comparison.
    QDesktopServices::setUrlHandler("javascript", &recorder, "open");
    QSignalSpy profiles(&view, &MessageContentView::profileRequested);
    QSignalSpy conversations(&view, &MessageContentView::conversationRequested);
    QSignalSpy transcripts(&view, &MessageContentView::transcriptRequested);
    // Each click first fits the view to its current content, so that the element's centre is
    // inside the widget. QVERIFY2 returns from this lambda only, so after a missing key the test
    // is marked failed but the remaining clicks still run.
    const auto click = [&view](const QString& key) {
        view.resize(700, view.heightForWidth(700));
        const QRect r = view.elementRect(key);
        QVERIFY2(!r.isEmpty(), qPrintable(key));
        QTest::mouseClick(&view, Qt::LeftButton, {}, r.center());
    };

    const ContentSource& m0 = f.at(0);
    view.setSource(m0);
    click(at("link", m0, "<https://example.com/a"));
    click(at("link", m0, "<javascript"));
    click(at("mention", m0, "<@"));
    view.setSource(f.at(4));
    click("bk-richtext-10/channel-0");
    click("bk-richtext-10/channel-1"); // an unknown conversation: shown, not followed
    click("bk-richtext-10/link-0");
    click("bk-actions-3/button-0"); // press feedback only
    view.setSource(f.at(5));
    click("clip-transcript-F3");
    click("clip-transcript-F4"); // no transcript: not clickable
    // The handlers apply to the whole process and point at a local object, so they are removed
    // before it goes out of scope and before the first comparison that could return early.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("javascript");

    // The entity in the address is decoded for opening; the javascript address is never opened.
    QCOMPARE(recorder.urls,
             (QList<QUrl>{QUrl("https://example.com/a?x=1&y=2"), QUrl("https://example.com/rich")}));
    // The exact counts also cover the clicks that should do nothing: one conversation for two
    // channels clicked, and one transcript for two clips.
    QCOMPARE(profiles.size(), 1);
    QCOMPARE(profiles.at(0).at(0).toString(), kAnnId);
    QCOMPARE(conversations.size(), 1);
    QCOMPARE(conversations.at(0).at(0).toString(), kGeneralId);
    QCOMPARE(transcripts.size(), 1);
    QCOMPARE(transcripts.at(0).at(0).toString(), QStringLiteral("F3"));
}

void TstMessageContent::cacheRebuildsOnlyWhenShownThingsChange()
{
    ContentSource s = contentFixture().at(0);
    ContentContext c = context();
    MessageContentCache cache;
    const qreal wide = cache.layoutFor(s, c, 700).height();
    cache.layoutFor(s, c, 700);
    const qreal narrow = cache.layoutFor(s, c, 320).height();
    // Three requests at two widths make one build, so a new width only lays out again what was
    // already built.
    QCOMPARE(cache.builds(), 1);
    QVERIFY(narrow > wide);
    QCOMPARE(cache.current()->width(), 320.0);

    const QString swatch = at("color-swatch", s, "#1264a3");
    QVERIFY(cache.current()->keys().contains(swatch));
    c.colorSwatches = false;
    QVERIFY(!cache.layoutFor(s, c, 320).keys().contains(swatch));
    // The count runs through the whole test, and each step below may add at most one. A step
    // inserted in between shifts every later number.
    QCOMPARE(cache.builds(), 2);

    c.theme = &OstrelTheme::forPalette(OstrelPalette::dark);
    cache.layoutFor(s, c, 320);
    QCOMPARE(cache.builds(), 3);
    c.compact = true;
    cache.layoutFor(s, c, 320);
    QCOMPARE(cache.builds(), 4);

    // A mentioned member's new name, and an edit, rebuild; an unrelated member's does not.
    c.roster = Roster({User::fromJson({{"id", kAnnId}, {"display_name", "Annie"}}),
                       User::fromJson({{"id", "U1"}, {"display_name", "Ben"}})});
    QVERIFY(cache.layoutFor(s, c, 320).shownText().contains("@Annie"));
    QCOMPARE(cache.builds(), 5);
    c.roster = Roster({User::fromJson({{"id", kAnnId}, {"display_name", "Annie"}}),
                       User::fromJson({{"id", "U1"}, {"display_name", "Benjamin"}})});
    cache.layoutFor(s, c, 320);
    // The roster is a new object, but the member renamed in it is not mentioned in the message.
    // The cache therefore has to compare the names it shows, not the roster as a whole.
    QCOMPARE(cache.builds(), 5);
    s.text += QStringLiteral(" more");
    // Text, flag and time change together before the next request, so the edit costs a single
    // rebuild.
    s.edited = true;
    s.editedAt = QStringLiteral("9");
    QVERIFY(cache.layoutFor(s, c, 320).shownText().endsWith("more (edited)"));
    QCOMPARE(cache.builds(), 6);
}

void TstMessageContent::codeScrollsSideways()
{
    MessageContentLayout layout(contentFixture().at(1), context());
    layout.layout(320);
    // scrollBy() tells whether the code actually moved. The second call also returning true shows
    // that the longest line sticks out by more than 40 at this width.
    QVERIFY(layout.scrollBy("code-block-1", 40));
    QVERIFY(layout.scrollBy("code-block-1", 1e6)); // clamped to the end of the longest line
    QVERIFY(!layout.scrollBy("code-block-1", 10));
    QVERIFY(layout.scrollBy("code-block-1", -1e6));
    QVERIFY(!layout.scrollBy("code-block-1", -10));
    // An element that does not scroll answers false, the same as one already at its end.
    QVERIFY(!layout.scrollBy("blockquote", 10));
}

// Text positions: a point answers the character under it; a range copies as the characters shown
// (a mention's name, a link's label, the emoji) and covers the lines it meets; positions hold at any
// width.
void TstMessageContent::textPositions()
{
    ContentSource s;
    s.ts = QStringLiteral("1.000009");
    s.text = QStringLiteral("Say *hi* to <@%1> :tada: at <https://ex.com|the site>\n1) one\n- two\n"
                            "```\ncode line\n```")
                 .arg(kAnnId);
    // What is copied is the text as drawn: "1)" has become "1.", the dash of the bullet and the
    // code fences are gone, and line breaks separate the pieces.
    const QString whole = QStringLiteral("Say hi to @Ann \U0001F389 at the site\n1. one\ntwo\ncode line");
    MessageContentLayout layout(s, context());
    for (const qreal width : {600.0, 90.0}) {
        layout.layout(width);
        // An empty position is the start and end() stands for the end. The next line passes the
        // ends in reverse order and must get the same text. At width 90, where lines wrap, no
        // extra line breaks may appear.
        QCOMPARE(layout.textBetween({}, ContentTextPosition::end()), whole);
        QCOMPARE(layout.textBetween(layout.textEnd(), {}), whole);

        // The character under a point, the word around it, and a range from there.
        const QRectF h = layout.textRangeRects({0, 4}, {0, 5}).value(0);
        // value(0) yields an empty rectangle when the range has none, so that case fails here and
        // not in the checks that use its centre.
        QVERIFY(!h.isEmpty());
        QCOMPARE(layout.textPositionAt(h.center(), true), (ContentTextPosition{0, 4}));
        const auto [wordStart, wordEnd] = layout.wordAt({0, 4});
        QCOMPARE(layout.textBetween(wordStart, wordEnd), QStringLiteral("hi"));
        // An emoji counts as one position although it copies as two UTF-16 units: "@Ann" is 10 to
        // 13, the emoji 15 and "a" 17, so a range ending before 18 includes that "a".
        QCOMPARE(layout.textBetween({0, 4}, {0, 18}), QStringLiteral("hi to @Ann \U0001F389 a"));
        // The end {3, 2} is two characters into "two", the third line shown, so the first number
        // of a position is not simply a count of shown lines.
        QCOMPARE(layout.textBetween({0, 20}, {3, 2}), QStringLiteral("the site\n1. one\ntw"));

        // Left of the text and below everything are its two ends.
        QCOMPARE(layout.textPositionAt(QPointF(-30, h.center().y())), ContentTextPosition{});
        QCOMPARE(layout.textPositionAt(QPointF(width + 50, layout.height() + 50)), layout.textEnd());

        // A range covers one rectangle per line, inside the layout.
        const QList<QRectF> rects = layout.textRangeRects({}, {0, 30});
        // The first paragraph has 28 positions, so an end at 30 goes past it and must still give
        // usable rectangles. It fits on one line at width 600 and wraps at 90.
        QCOMPARE(rects.size() > 1, width < 100);
        for (const QRectF& r : rects)
            QVERIFY2(QRectF(0, 0, width + 8, layout.height()).contains(r),
                     qPrintable(QString::number(width)));
    }
}

// One to three emoji with nothing else draw at twice the size; a fourth emoji or a word keeps them
// at the size of text.
void TstMessageContent::fewEmojiAloneDrawLarge()
{
    const auto firstEmojiWidth = [](const QString& text) {
        ContentSource s;
        s.text = text;
        MessageContentLayout layout(s, context());
        layout.layout(600);
        return layout.textRangeRects({0, 0}, {0, 1}).value(0).width();
    };
    const qreal normal = firstEmojiWidth(QStringLiteral(":tada: done"));
    QVERIFY(normal > 0);
    for (const QString& large : {QStringLiteral(":tada:"), QStringLiteral(":tada: :art: \U0001F680")})
        QVERIFY2(firstEmojiWidth(large) > 1.8 * normal, qPrintable(large));
    // Four emoji must come out at exactly the width of one beside a word, not merely smaller than
    // the large size.
    QCOMPARE(firstEmojiWidth(QStringLiteral(":tada::tada::tada::tada:")), normal);

    // The glyph is painted at that size too, not only given room for it: the height of what the
    // painter inks for one emoji alone against one beside a word.
    const auto inkedHeight = [](const QString& text) {
        ContentSource s;
        s.text = text;
        MessageContentLayout layout(s, context());
        layout.layout(600);
        // int() drops the fraction of the height, so one row is added: 24.6 gives an image of 25
        // rows. The transparent fill lets any pixel with alpha count as ink.
        QImage image(600, int(layout.height()) + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layout.paint(&painter, {});
        painter.end();
        // If nothing is painted these starting values give a negative result, -25 for an image 25
        // rows high, which the check on `small` below rejects.
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < 60; ++x) { // the first emoji only
                if (qAlpha(image.pixel(x, y)) > 0) {
                    top = std::min(top, y);
                    bottom = y;
                }
            }
        }
        return bottom - top + 1;
    };
    const int small = inkedHeight(QStringLiteral(":tada: done"));
    QVERIFY(small > 4);
    // Ink is counted in whole pixel rows, so the limit sits well below the factor of two.
    QVERIFY2(inkedHeight(QStringLiteral(":tada:")) > 1.6 * small, qPrintable(QString::number(small)));
}

void TstMessageContent::safeFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "report.pdf"
                           << "report.pdf";
    QTest::newRow("markup kept") << "<i>x.txt"
                                 << "<i>x.txt";
    QTest::newRow("path parts dropped") << "../../.bashrc"
                                        << ".bashrc";
    QTest::newRow("backslashes too") << "..\\evil.exe"
                                     << "evil.exe";
    // U+202E reverses the direction of the text after it, so a name could display a different
    // ending from its real one. It is dropped along with the newline.
    QTest::newRow("control characters") << QString("a\nb\u202Ec.txt") << "abc.txt";
    QTest::newRow("dot dot") << ".."
                             << "download";
    // Nothing follows the last separator, so this is treated like an empty name and gets the
    // fallback.
    QTest::newRow("ends in a separator") << "dir/"
                                         << "download";
    QTest::newRow("empty") << ""
                           << "download";
}

void TstMessageContent::safeFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(FileDownload::safeFileName(name), safe);
}

// "Keep both": the number goes before the last extension, or at the end of a name without one.
void TstMessageContent::freeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("there");
    QTest::addColumn<QString>("free");
    QTest::newRow("first free") << "report.pdf" << QStringList{"report.pdf"} << "report (1).pdf";
    QTest::newRow("skips taken") << "report.pdf" << QStringList{"report.pdf", "report (1).pdf"}
                                 << "report (2).pdf";
    // Only the last dot starts the extension, so "logs.tar" is kept together and the number goes
    // before ".gz".
    QTest::newRow("last extension") << "logs.tar.gz" << QStringList{"logs.tar.gz"} << "logs.tar (1).gz";
    QTest::newRow("no extension") << "README" << QStringList{"README"} << "README (1)";
    // A dot at the very start does not begin an extension; otherwise the result would be "
    // (1).env". A dot at the very end, in the next row, does not either.
    QTest::newRow("dot file") << ".env" << QStringList{".env"} << ".env (1)";
    QTest::newRow("ends in a dot") << "notes." << QStringList{"notes."} << "notes. (1)";
}

void TstMessageContent::freeNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, there);
    QFETCH(QString, free);
    // Each row gets a directory of its own, so names taken in one row cannot shift the number in
    // another. Empty files are enough, since only their presence matters.
    QTemporaryDir dir;
    for (const QString& file : there) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(FileDownload::freeName(dir.path(), name), free);
}

OSTREL_GUI_TEST_MAIN(TstMessageContent)
#include "tst_message_content.moc"
