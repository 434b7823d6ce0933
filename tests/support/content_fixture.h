/*
 * Builds ten ContentSource messages in memory, together with the small roster and channel list
 * their mentions point at. The JSON parts are parsed by QJsonDocument and, for users,
 * conversations, files and previews, handed to the fromJson functions of the real types. Ids are
 * shared through constants, so a mention of kAnnId or kGeneralId matches an entry, while U404 and
 * C404 appear in messages and have no entry. Nothing here is cached: each call builds fresh
 * values.
 */
#pragma once
// A fixture of messages that between them use every construct of message content: inline markup,
// quotes, lists, code, the edited mark, every block type, file cards and clips, and the compact
// author pieces. Shared by the content tests and the preview window.

#include "canvas_unfurl.h"
#include "content/content_context.h"
#include "content/content_source.h"
#include "conversation.h"
#include "kavro_file.h"
#include "roster.h"
#include "user.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

// moc has no business here (and loses count of its braces in the raw JSON strings).
#ifndef Q_MOC_RUN
namespace ostrel::test {

// Written into both the roster entry and the message texts, so the two must keep using this one
// constant for Ann's mentions to match.
inline const QString kAnnId = QStringLiteral("0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d");
inline const QString kGeneralId = QStringLiteral("C0GENERAL");

inline Roster contentRoster()
{
    // Ann has a UUID-shaped id and Ben a short one, so both forms of id pass through lookups.
    return Roster({User::fromJson({{"id", kAnnId}, {"display_name", "Ann"}}),
                   User::fromJson({{"id", "U1"}, {"display_name", "Ben"}})});
}

inline QList<Conversation> contentConversations()
{
    // The rich text block names this channel and also C404, which is absent here and so exercises
    // the unknown-channel case.
    return {Conversation::fromJson({{"id", kGeneralId}, {"kind", "channel"}, {"name", "general"}})};
}

// Malformed JSON, or a top level that is not an array, gives an empty array and no error, so a
// typo in a fixture string shows up only as missing blocks.
inline QJsonArray jsonArray(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// Parses one object; malformed JSON reaches KavroFile::fromJson as an empty object rather than
// stopping the test.
inline KavroFile file(const char* json)
{
    return KavroFile::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

// `imageBase`: where the block images load from ("http://127.0.0.1:port"); "/ok.png" should answer a
// picture and "/broken.png" something that is not one.
inline QList<ContentSource> contentFixture(const QString& imageBase = QStringLiteral("http://127.0.0.1:9"))
{
    // The ts values run from 1.000001 to 1.000010, unique and zero-padded, so sorting them as text
    // gives the same order as the list.
    QList<ContentSource> out;
    // Returns a reference into `out`. The next append may reallocate the list and leave it
    // dangling, so finish setting one message's fields before calling this again.
    const auto message = [&out](const QString& ts, const QString& text) -> ContentSource& {
        ContentSource s;
        s.ts = ts;
        s.text = text;
        out.append(s);
        return out.last();
    };

    // One arg() call fills both %1 places: the real mention, and the one between &lt; and &gt;
    // that is escaped text. The colour samples have six, three and four digits, the last being the
    // one that is no colour.
    message(
        "1.000001",
        QStringLiteral("Hi <@%1> and <!here>: see <https://example.com/a?x=1&amp;y=2|the notes> or "
                       "<https://example.com/plain>. *Bold* _italic_ ~struck~ `code()` :tada: :nope: "
                       "colours #1264a3 and #add, not #1234. Shown as typed: <b>x</b> <img src=x onerror=y> "
                       "&lt;@%1&gt; and <javascript:alert(1)|a bad link>.")
            .arg(kAnnId));
    // The numbered lines use both marker styles, "1)" and "2.", with a bullet between them, so the
    // list kind changes twice. Of the two fences only the first names a language.
    message("1.000002",
            QStringLiteral("> A quoted line with *bold*\n> and a second one\n"
                           "1) first, numbered\n- then a bullet with <@U404>\n2. and two\n"
                           "```python\ndef f(x):  # a comment\n    return \"s\" + 42\n```\n"
                           "```\nplain fence, no language, a line long enough to scroll sideways in "
                           "a narrow view of the message list\n```"));
    // The edited mark has to be placed after a list here and after a plain paragraph in the next
    // message, which are different layouts for the same flag.
    ContentSource& edited = message("1.000003", QStringLiteral("Edited, ends with a list:\n- one\n- two"));
    edited.edited = true;
    edited.editedAt = QStringLiteral("2");
    ContentSource& editedPara = message("1.000004", QStringLiteral("Edited inline"));
    editedPara.edited = true;
    editedPara.editedAt = QStringLiteral("3");

    ContentSource& blocks = message("1.000005", QStringLiteral("Deploy report"));
    const QString img = imageBase + QStringLiteral("/ok.png");
    const QString broken = imageBase + QStringLiteral("/broken.png");
    blocks.blocks = QJsonDocument::fromJson(QStringLiteral(R"([
      {"type":"header","text":{"type":"plain_text","text":"Release 4.2"}},
      {"type":"section","text":{"type":"mrkdwn","text":"*Ready* for <@%1>, see <https://example.com|docs> #e01e5a"},
       "fields":[{"type":"mrkdwn","text":"*Owner*\nAnn"},{"type":"plain_text","text":"*Plain*"},{"type":"mrkdwn","text":"Odd field"}],
       "accessory":{"type":"button","text":{"type":"plain_text","text":"Open"},"style":"primary","url":"https://example.com"}},
      {"type":"divider"},
      {"type":"actions","elements":[
        {"type":"button","text":{"type":"plain_text","text":"Approve"},"style":"primary"},
        {"type":"button","text":{"type":"plain_text","text":"Reject"},"style":"danger"},
        {"type":"button","text":{"type":"plain_text","text":"Details"},"url":"https://example.com"},
        {"type":"workflow_button","text":{"type":"plain_text","text":"Plain"}}]},
      {"type":"context","elements":[{"type":"image","image_url":"%2","alt_text":"logo"},
        {"type":"image","image_url":"%3","alt_text":"gone"},{"type":"mrkdwn","text":"Posted by *CI* <b>raw</b>"}]},
      {"type":"image","title":{"type":"plain_text","text":"Build graph"},"image_url":"%2","alt_text":"graph"},
      {"type":"image","image_url":"%3","alt_text":"a broken chart"},
      {"type":"video","title":{"type":"plain_text","text":"Demo video"},"alt_text":"","author_name":"Ann",
       "description":{"type":"plain_text","text":"two minutes"}},
      {"type":"file","external_id":"ext-123"},
      {"type":"input"},
      {"type":"rich_text","elements":[
        {"type":"rich_text_section","elements":[{"type":"text","text":"Rich "},{"type":"text","text":"bold","style":{"bold":true}},
          {"type":"text","text":" "},{"type":"user","user_id":"%1"},{"type":"text","text":" in "},{"type":"channel","channel_id":"%4"},
          {"type":"text","text":" and "},{"type":"channel","channel_id":"C404"},{"type":"text","text":" "},{"type":"broadcast","range":"channel"},
          {"type":"text","text":" "},{"type":"link","url":"https://example.com/rich","text":"a link"},
          {"type":"text","text":" "},{"type":"emoji","name":"thumbsup"},{"type":"text","text":" mono","style":{"code":true}}]},
        {"type":"rich_text_list","style":"ordered","elements":[
          {"type":"rich_text_section","elements":[{"type":"text","text":"first"}]},
          {"type":"rich_text_list","elements":[]},
          {"type":"rich_text_section","elements":[{"type":"text","text":"second"}]}]},
        {"type":"rich_text_quote","elements":[{"type":"text","text":"quoted rich text"}]},
        {"type":"rich_text_preformatted","elements":[{"type":"text","text":"preformatted "},{"type":"emoji","name":"thumbsup"}]}]},
      {"type":"section","text":{"type":"plain_text","text":"With an image beside"},
       "accessory":{"type":"image","image_url":"%2","alt_text":"thumb"}}
    ])")
                                                .arg(kAnnId, img, broken, kGeneralId)
                                                .toUtf8())
                        .array();

    ContentSource& files = message("1.000006", QString());
    // Sizes and lengths sit on useful edges: 1536 bytes is 1.5 KiB, 1048576 is exactly 1 MiB, and
    // 61499 ms is 61.499 s, which gives 1:01 whether rounded or truncated to whole seconds. F4 has
    // a duration but no clip_kind, type or size.
    files.files = {
        file(R"({"id":"F1","name":"quarterly-report.PDF","mimetype":"application/pdf","size":1536})"),
        file(
            R"({"id":"F2","name":"screenshot.png","mimetype":"image/png","size":1048576,"previewable":true})"),
        file(
            R"({"id":"F3","name":"standup.webm","clip_kind":"camera","duration_ms":61499,"has_transcript":true})"),
        file(
            R"({"id":"F4","name":"voice note with a rather long name that will not fit the card.ogg","duration_ms":5000})")};

    ContentSource& compact = message("1.000007", QStringLiteral("Compact density puts the name first."));
    // The order is user id, name, status emoji, status text; the next message leaves the last two
    // empty, giving an author without a status.
    compact.leading = {QStringLiteral("U1"), QStringLiteral("Ben"), QStringLiteral("🌴"),
                       QStringLiteral("On holiday")};
    ContentSource& compactBlocks = message("1.000008", QString());
    compactBlocks.leading = {QStringLiteral("U1"), QStringLiteral("Ben"), {}, {}};
    compactBlocks.blocks = jsonArray(R"([{"type":"section","text":{"type":"mrkdwn","text":"Only blocks"}}])");

    ContentSource& hit =
        message("1.000009", QStringLiteral("search hit: the <mark>deploy</mark> went *fine* &amp; "
                                           "<mark>green</mark>"));
    // Only this message sets headline; its text already carries mark tags and an entity alongside
    // ordinary *bold* markup.
    hit.headline = true;
    ContentSource& previews = message("1.000010", QString());
    // The first preview has every field filled and a picture that should load. The second has no
    // title or description and an image address that should fail, so little more than its link
    // remains.
    previews.unfurls = {
        CanvasUnfurl::fromJson({{"id", "P1"},
                                {"url", "https://example.com/design"},
                                {"title", "Design notes with a title long enough to need a second line in a "
                                          "narrow column, and then a third that is cut"},
                                {"description", "What changed in the <b>new</b> layout, and why."},
                                {"image_url", img}}),
        CanvasUnfurl::fromJson(
            {{"id", "P2"}, {"url", "https://example.com/no-title"}, {"image_url", broken}})};
    return out;
}

} // namespace ostrel::test
#endif // Q_MOC_RUN
