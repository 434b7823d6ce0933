/*
 * Fills an empty database with a scripted workspace of members, conversations, six days of
 * messages and the extras around them. The static tables refer to each other by short member keys
 * and message labels, which seedDemo resolves to real ids as it goes, so members come before
 * conversations, conversations before messages, and messages before reactions, pins and edits.
 * Filler chatter is drawn from a fixed random seed, while times are counted back from the present.
 * All rows belong to one transaction that sets the demo_seeded marker last, so a failed run leaves
 * no rows and a repeated run adds none.
 */
#include "demo.h"
#include "image_size.h"

#include "png.h"
#include "seeder.h"
#include "util.h"
#include "views.h"
#include "workspace.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <stdexcept>

namespace kavro {

namespace {

// One row of the member table. The key is not stored; it serves to find the member's id from the
// other tables and from "{key}" in message texts.
struct Member
{
    const char* key;
    const char* email;
    const char* display;
    const char* real;
    const char* title;
    const char* pronouns;
    const char* timezone;
    const char* presence;
    quint32 photoFrom; // 0: no photo
    // Passed to avatarPng together with photoFrom, and ignored when photoFrom is 0.
    quint32 photoTo;
};

// The order matters: a member's position gives the last digits of the phone number. The key "jun"
// is also tested by name in seedDemo, so renaming it changes how that member is created.
const Member kMembers[] = {
    {"ada", "ada@vennick.example", "Ada", "Ada Brennan", "Engineering Lead", "she/her", "Europe/Dublin",
     "active", 0x4A154B, 0xE01E5A},
    {"ben", "ben@vennick.example", "ben", "Ben Okafor", "Backend Engineer", "he/him", "Africa/Lagos", "away",
     0x1264A3, 0x36C5F0},
    {"chloe", "chloe@vennick.example", "Chloé", "Chloé Martin", "Product Designer", "she/her", "Europe/Paris",
     "active", 0xECB22E, 0xE01E5A},
    {"dmitri", "dmitri@vennick.example", "dmitri", "Dmitri Volkov", "Site Reliability", "he/him",
     "Europe/Berlin", "active", 0, 0},
    {"esme", "esme@vennick.example", "Esmé", "Esmé Laurent", "Product Manager", "she/her", "Europe/Paris",
     "away", 0x2BAC76, 0x1264A3},
    {"farid", "farid@vennick.example", "Farid", "Farid Haddad", "Mobile Engineer", "he/him", "Asia/Dubai",
     "active", 0, 0},
    {"grace", "grace@vennick.example", "grace.kim", "Grace Kim", "Quality Engineer", "she/her", "Asia/Seoul",
     "away", 0, 0},
    {"hugo", "hugo@vennick.example", "Hugo", "Hugo Sørensen", "Data Analyst", "he/him", "Europe/Copenhagen",
     "active", 0x36C5F0, 0x2BAC76},
    // The server made this one's name up: the first sign-in asks for a better one.
    {"jun", "jun.park@vennick.example", "jun.park", "jun.park", "", "", "Asia/Seoul", "away", 0, 0},
};

// One conversation to create. The ids are fixed rather than generated, because the script, the
// filler rooms and several SQL statements below name them directly.
struct Conv
{
    const char* id;
    const char* kind;
    const char* name;
    bool isPrivate;
    const char* topic;
    const char* purpose;
    const char* members; // keys separated by spaces; "*" for everyone
};

// The filler code in seedDemo repeats the member lists of C03ENGINEERING and C04DESIGN as author
// checks, so a change of membership here has to be made there too.
const Conv kConversations[] = {
    {"C01GENERAL", "channel", "general", false, "Company-wide news and chatter", "Everyone is here.", "*"},
    {"C02RANDOM", "channel", "random", false, "Non-work banter", "Cats, coffee and book club.", "*"},
    {"C03ENGINEERING", "channel", "engineering", false, "Builds, incidents, reviews", "How we build Vennick.",
     "ada ben dmitri farid grace hugo jun"},
    {"C04DESIGN", "channel", "design", false, "Onboarding redesign this sprint", "Design crits and assets.",
     "ada chloe esme farid grace"},
    {"C05RELEASES", "channel", "releases", false, "Release notes from the pipeline",
     "Automated release news.", "*"},
    {"C06LEADS", "channel", "leads", true, "Planning and headcount", "Leads only.", "ada esme dmitri"},
    {"D01ADABEN", "im", "", true, "", "", "ada ben"},
    {"D02ADACHLOE", "im", "", true, "", "", "ada chloe"},
    {"G01INCIDENT", "mpim", "", true, "", "", "ada ben dmitri"},
    {"D03BENGRACE", "im", "", true, "", "", "ben grace"},
};

// One scripted message. "{name}" becomes that member's mention; a label names the message for
// replies, reactions and the other touches below.
struct Line
{
    const char* conv;
    const char* who;
    const char* text;
    // Must be unique across the script: labels go into a hash, and a second message with the same
    // label would take over the first one's reactions and replies.
    const char* label = nullptr;
    // The label of the thread's first message, which must stand earlier in the script. An unknown
    // label yields an empty parent, and the reply would then be posted as a message of its own.
    const char* replyTo = nullptr;
    // For a reply that is shown in the conversation as well. It moves Ada's read marker like a
    // top-level message, which other replies do not.
    bool broadcast = false;
};

// Posted in exactly this order, with filler in between. Labels are used again near the end of
// seedDemo for reactions, the edit, the deletion, pins and the saved message, so dropping one here
// breaks a lookup there. Texts are stored in message markup, which is why a literal < is written
// as &lt; and links as <address|label>.
const Line kScript[] = {
    {"C01GENERAL", "ada", "Morning all :wave: Welcome to *Vennick*! This is where company-wide news lands.",
     "welcome"},
    {"C01GENERAL", "esme",
     "Reminder: the all-hands is *Thursday 15:00*. Agenda: "
     "<https://handbook.vennick.example/all-hands|All-hands agenda>"},
    {"C01GENERAL", "grace", "<!here> quick test of the fire alarm at 11:00, no need to leave the building."},
    {"C01GENERAL", "chloe", "New brand colours are in! Primary #4A154B, accent #36C5F0 and warning #ECB22E.",
     "colours"},
    {"C01GENERAL", "farid", "Who's up for lunch at the new ramen place? :ramen:", "lunch"},
    {"C01GENERAL", "ben", "me!", nullptr, "lunch"},
    {"C01GENERAL", "chloe", "count me in :raised_hands:", nullptr, "lunch"},
    {"C01GENERAL", "farid", "Booked a table for 6 at 12:30, meet in the lobby.", nullptr, "lunch", true},
    {"C01GENERAL", "dmitri",
     "Heads-up: VPN certificates rotate tonight. If you see a warning tomorrow, restart the client."},
    {"C01GENERAL", "esme",
     "Q3 planning doc is ready for comments. Main themes:\n1. Faster onboarding\n2. Offline mode\n3. Search "
     "that "
     "actually finds things",
     "q3"},
    {"C01GENERAL", "ada", "Thanks {esme}! I'll add the engineering estimates by Friday.", nullptr, "q3"},
    {"C01GENERAL", "jun", "hi everyone, first day here :wave:", "jun"},
    {"C01GENERAL", "ada", "Welcome {jun}! :tada: Grab me if you need anything."},
    {"C02RANDOM", "ben", "Anyone else's cat walk across the keyboard during standup? `asdfghjkl`"},
    {"C02RANDOM", "hugo", "TIL: the word _robot_ comes from the Czech _robota_, forced labour."},
    {"C02RANDOM", "grace",
     "Book club pick for next month: *The Dispossessed*. Votes by emoji :books:", "books"},
    {"C02RANDOM", "dmitri", "Entities for the parser nerds: 5 &lt; 7 &amp;&amp; 9 &gt; 3"},
    {"C02RANDOM", "esme", "Bare link dump: <https://en.wikipedia.org/wiki/Rubber_duck_debugging>"},
    {"C03ENGINEERING", "ada", "*Standup thread* :thread: what are you on today?", "standup"},
    {"C03ENGINEERING", "ben", "Finishing the retry logic for the sync worker.", nullptr, "standup"},
    {"C03ENGINEERING", "dmitri", "Rotating certs, then on-call handover.", nullptr, "standup"},
    {"C03ENGINEERING", "grace", "Regression pass on 4.2 :white_check_mark:", nullptr, "standup"},
    {"C03ENGINEERING", "ben",
     "Here's the fix for the flaky timeout:\n```cpp\nauto reply = co_await client.get(url);\nif "
     "(!reply.ok())\n    "
     "co_return retry(reply); // back off and try again\n```",
     "fix"},
    {"C03ENGINEERING", "dmitri",
     "Config change for the proxy:\n```yaml\nupstream:\n  timeout: 30s\n  retries: 3\n```"},
    {"C03ENGINEERING", "hugo",
     "Query for the dashboard, feedback welcome:\n```sql\nSELECT channel, COUNT(*) AS messages\nFROM "
     "events\nWHERE "
     "day > now() - interval '7 days'\nGROUP BY channel;\n```"},
    {"C03ENGINEERING", "farid",
     "> Make it work, make it right, make it fast.\nWe're still on step one for the Android build "
     ":sweat_smile:"},
    {"C03ENGINEERING", "grace",
     "Release checklist for 4.2:\n- Smoke tests on staging\n- Update the changelog\n- Tag the build\n- "
     "Announce in "
     "the releases channel",
     "checklist"},
    {"C03ENGINEERING", "ben", "Proposal: drop support for the v1 API next quarter?", "proposal"},
    {"C03ENGINEERING", "dmitri", "We still have two customers on v1.", nullptr, "proposal"},
    {"C03ENGINEERING", "ada", "Let's take it to the planning meeting.", nullptr, "proposal"},
    {"C03ENGINEERING", "ada",
     "{ben} can you review the migration PR when you get a chance? "
     "<https://git.vennick.example/app/pull/418|PR 418: "
     "schema v7>"},
    {"C03ENGINEERING", "jun", "is there a doc for setting up the dev environment?", "devsetup"},
    {"C03ENGINEERING", "ada",
     "Yes: <https://wiki.vennick.example/dev-setup|Dev setup guide>. Ping me if anything is out of date.",
     nullptr, "devsetup"},
    {"C03ENGINEERING", "jun", "thanks! :pray:", nullptr, "devsetup"},
    {"C03ENGINEERING", "grace", "_Correction_: ~the bug only happens on Android~ it happens on iOS too."},
    {"C04DESIGN", "esme", "Love the direction. Can we try the button in #36C5F0 instead of #1264A3?"},
    {"C04DESIGN", "chloe", "Updated the spacing tokens: `space-4` is now 16px, `space-6` is 24px.", "tokens"},
    {"C04DESIGN", "farid", "On mobile the header feels cramped, notes are in the canvas."},
    {"C04DESIGN", "ada",
     "*Bold* _italic_ ~strike~ `code`: checking the new renderer handles everything :sweat_smile:"},
    {"C06LEADS", "esme", "Headcount for H2 is approved: two backend, one designer."},
    {"C06LEADS", "dmitri", "On-call load is too high, I'd like to add a second rotation.", "oncall"},
    {"C06LEADS", "esme", "Numbers:\n1) Backend: 2\n2) Design: 1\n3) SRE: 0.5 (shared)"},
    {"D01ADABEN", "ben", "got a minute for the migration question?"},
    {"D01ADABEN", "ada", "Sure, what's up?"},
    {"D01ADABEN", "ben", "Should the new column be nullable? Old rows won't have it."},
    {"D01ADABEN", "ada", "Yes, nullable, then backfill in a second migration."},
    {"D01ADABEN", "ben", "perfect, thanks :+1:", "thanks"},
    {"D02ADACHLOE", "chloe", "Can I steal 15 minutes tomorrow to walk you through the prototype?"},
    {"D02ADACHLOE", "ada", "Of course, 10:30 works."},
    {"D02ADACHLOE", "chloe", ":pray: thanks!"},
    {"G01INCIDENT", "dmitri", "Incident review for last night is at 16:00, I'll send notes after."},
    {"G01INCIDENT", "ben", "I'll bring the timeline."},
    {"G01INCIDENT", "ada", "Thanks both, let's keep it blameless :heart:"},
    {"D03BENGRACE", "grace", "Found the cause of the flaky test: it's the clock."},
    {"D03BENGRACE", "ben", "of course it is :joy:"},
};

// The newest messages, after everything else: what Ada has not read yet.
const Line kTail[] = {
    {"C01GENERAL", "hugo", "Coffee machine on 3 is fixed :coffee: :tada:"},
    {"C02RANDOM", "chloe", "~Monday~ Friday mood :sunglasses:"},
    {"C03ENGINEERING", "dmitri",
     "{ada} the pager went off twice last night, both false alarms from the disk check. Silenced until we "
     "fix the "
     "threshold."},
    {"D01ADABEN", "ben", "also, lunch tomorrow?"},
    {"D01ADABEN", "ben", "the ramen place again :ramen:"},
};

// Words for the {thing} placeholder. The length of this and the next tables feeds the random
// draws, so adding an entry changes which chatter comes out of the same seed.
const char* const kThings[] = {"search indexing",    "the login page",   "offline mode", "push notifications",
                               "the sidebar",        "the emoji picker", "file uploads", "dark mode",
                               "the billing export", "the thread view"};
const char* const kModules[] = {"sync-worker", "auth-service", "billing",  "notifier",
                                "search-api",  "web-client",   "ios-shell"};
// Templates for chatter. A placeholder that occurs twice in one template gets the same word both
// times, as in the sketches link. Member mentions are not expanded here, so "{ada}" would stay as
// typed.
const char* const kFillers[] = {
    "Pushed a fix for *{thing}*, CI is green :white_check_mark:",
    "Does anyone know who owns `{module}`?",
    "Picking up {thing} next, shout if you're already on it.",
    "Sketches for {thing}: <https://files.vennick.example/sketches|{thing} sketches>",
    "_Quick poll_: {thing}, keep it or drop it? :thumbsup: / :thumbsdown:",
    "Found a bug in `{module}`. Steps:\n1. Open the app\n2. Go offline\n3. Send a message",
    "Standup notes:\n- {thing} done\n- review for `{module}`\n- blocked on nothing :tada:",
    "> Simple things should be simple.\nStill true for {thing}.",
    "Latency on `{module}` is down to {n} ms after the cache change :rocket:",
    "Anyone around for a quick review? It's small, I promise.",
    "Moving the {thing} sync to tomorrow, sorry!",
    "The staging deploy is done &amp; smoke tests pass.",
    "`{module}` now logs at _info_ by default.",
    "Warnings in {thing} now use #E01E5A.",
    "~Blocked~ unblocked on {thing}, thanks for the quick answer!",
    "Docs for {thing}: <https://wiki.vennick.example/{module}>",
    "Error budget for `{module}` this week: {n}% used.",
    "Pairing on {thing} this afternoon if anyone wants to join :eyes:",
    "```bash\nmake test && make bench\n```\nall green on my machine :sweat_smile:",
    "Heads-up: `{module}` restarts at 18:00 for the upgrade.",
};
// C03ENGINEERING stands twice, so it gets two of six picks, about a third of the chatter.
const char* const kFillerRooms[] = {"C01GENERAL",     "C02RANDOM", "C03ENGINEERING",
                                    "C03ENGINEERING", "C04DESIGN", "C05RELEASES"};
// Holds every member key; an author who does not belong to the picked room is swapped in seedDemo.
const char* const kFillerPeople[] = {"ada",   "ben",   "chloe", "dmitri", "esme",
                                     "farid", "grace", "hugo",  "jun"};
// With the 55 script lines and the 5 tail lines this makes a timeline of 290 messages.
constexpr int kFillerCount = 230;

// Builds the release message's block layout as JSON text. The id is put into the mention directly,
// because this text does not pass through the step that expands "{key}".
QString releaseBlocks(const QString& graceId)
{
    const QJsonArray blocks{
        QJsonObject{
            {"type", "header"},
            {"text", QJsonObject{{"type", "plain_text"}, {"text", "Release 4.2.0 shipped :rocket:"}}}},
        QJsonObject{
            {"type", "section"},
            {"text",
             QJsonObject{{"type", "mrkdwn"}, {"text", "*4.2.0* is live for everyone. Highlights below."}}},
            {"accessory", QJsonObject{{"type", "button"},
                                      {"text", QJsonObject{{"type", "plain_text"}, {"text", "Changelog"}}},
                                      {"url", "https://releases.vennick.example/4.2.0"}}}},
        QJsonObject{
            {"type", "section"},
            {"fields", QJsonArray{QJsonObject{{"type", "mrkdwn"}, {"text", "*Build*\n4.2.0 (8812)"}},
                                  QJsonObject{{"type", "mrkdwn"}, {"text", "*Owner*\n<@" + graceId + ">"}}}}},
        QJsonObject{{"type", "divider"}},
        QJsonObject{
            {"type", "rich_text"},
            {"elements",
             QJsonArray{QJsonObject{
                 {"type", "rich_text_list"},
                 {"style", "bullet"},
                 {"elements",
                  QJsonArray{
                      QJsonObject{
                          {"type", "rich_text_section"},
                          {"elements", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Offline drafts "}},
                                                  QJsonObject{{"type", "emoji"}, {"name", "tada"}}}}},
                      QJsonObject{{"type", "rich_text_section"},
                                  {"elements",
                                   QJsonArray{QJsonObject{{"type", "text"},
                                                          {"text", "Faster search"},
                                                          {"style", QJsonObject{{"bold", true}}}}}}}}}}}}},
        QJsonObject{
            {"type", "actions"},
            {"elements",
             QJsonArray{QJsonObject{{"type", "button"},
                                    {"text", QJsonObject{{"type", "plain_text"}, {"text", "Open dashboard"}}},
                                    {"style", "primary"},
                                    {"url", "https://dash.vennick.example"}},
                        QJsonObject{{"type", "button"},
                                    {"text", QJsonObject{{"type", "plain_text"}, {"text", "Roll back"}}},
                                    {"style", "danger"},
                                    {"url", "https://dash.vennick.example/rollback"}}}}},
        QJsonObject{{"type", "context"},
                    {"elements", QJsonArray{QJsonObject{{"type", "mrkdwn"},
                                                        {"text", "Shipped by the release pipeline"}}}}},
    };
    // Compact output has no line breaks or indentation; seedDemo hands the string to seed.message
    // as its last argument.
    return QString::fromUtf8(QJsonDocument(blocks).toJson(QJsonDocument::Compact));
}

// A whiteboard photo stand-in: sticky notes on a light background.
QByteArray whiteboardPng()
{
    const int w = 480, h = 270;
    // Four bytes per pixel, 480 * 270 * 4 = 518,400 in all. The cast makes the multiplication run
    // in qsizetype.
    QByteArray rgba(qsizetype(w) * h * 4, '\0');
    // x and y are the top left corner, size is the side of the square, and colours are written
    // 0xRRGGBB.
    const struct
    {
        int x, y, size;
        quint32 colour;
    } notes[] = {{40, 40, 90, 0xFFE27A},
                 {160, 60, 90, 0x9AD9F5},
                 {280, 40, 90, 0xF7A8C4},
                 {100, 150, 90, 0xB7E4A7},
                 {330, 150, 90, 0xFFE27A}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The background colour, kept when no note covers the pixel.
            quint32 c = 0xF4F1EA;
            // There is no early exit, so where notes overlap the later one in the list would win;
            // the five here do not overlap.
            for (const auto& n : notes) {
                // The right and bottom edges are exclusive: a note at 40 with size 90 covers 40 to
                // 129.
                if (x >= n.x && x < n.x + n.size && y >= n.y && y < n.y + n.size)
                    c = n.colour;
            }
            // Rows are stored one after another without padding. Pixel (40, 40) starts at byte (40
            // * 480 + 40) * 4 = 76,960.
            char* p = rgba.data() + (qsizetype(y) * w + x) * 4;
            // The bytes go in as red, green, blue, alpha: 0xFFE27A becomes FF, E2, 7A.
            p[0] = char((c >> 16) & 0xFF);
            p[1] = char((c >> 8) & 0xFF);
            p[2] = char(c & 0xFF);
            // Full opacity; the buffer starts as zeros, which would leave the whole picture
            // transparent.
            p[3] = char(0xFF);
        }
    }
    return encodePng(w, h, rgba);
}

// A one-page PDF with a title line, cross-reference table included.
QByteArray roadmapPdf()
{
    // Td moves relative to the start of the current line, so the second text sits 40 units below
    // the first, at height 680.
    const QByteArray stream = "BT /F1 24 Tf 72 720 Td (Vennick Q3 roadmap) Tj 0 -40 Td /F1 14 Tf "
                              "(1. Faster onboarding  2. Offline mode  3. Better search) Tj ET";
    // Position sets the object number: the first entry is object 1. References such as "2 0 R"
    // rely on that, so inserting an entry means renumbering them. The stream's /Length is computed
    // from the text and follows any change to it.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the first byte of "1 0 obj" and so
        // on. The first offset is 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Remembered before the table is appended, because startxref has to give the position of the
    // word xref.
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, 6 for 5, since entry 0 is the head of
    // the free list. Each entry must be exactly 20 bytes long, which is why a space stands before
    // the line break.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// QSaveFile writes to a temporary file and renames it on commit, so a half-written file does not
// appear under the final name and an existing file is replaced. Any failure throws, which also
// makes seedDemo's transaction roll back.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

} // namespace

// The directory filesDir must already exist, since writeFile does not create it. Failures leave as
// exceptions, which populate() in main turns into an error text.
void seedDemo(Database& db, const QString& filesDir)
{
    // The immediate transaction takes the write lock before the checks below, so two processes
    // cannot both find the database empty and seed it.
    Transaction tx(db, true);
    // Tested before the member count, otherwise a second run with --demo would be refused because
    // of the demo's own members. Returning here leaves the transaction uncommitted, and its
    // destructor ends it with nothing changed.
    if (metaValue(db, QStringLiteral("demo_seeded")) == QLatin1String("1"))
        return;
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM users")).toInt() > 0)
        throw std::runtime_error("--demo needs an empty data directory; this one already has members");
    Seeder seed(db);
    // A fixed seed makes the mix of script and filler the same on every run with the same tables.
    QRandomGenerator rng(4242);
    const qint64 now = nowMs();
    // Six days, or 518,400,000 ms, before now; message times are spread from here.
    const qint64 start = now - qint64(6) * 24 * 3600 * 1000;

    // Maps member keys to the ids returned by the seeder. everyone holds the same ids in table
    // order, which the hash does not keep.
    QHash<QString, QString> ids;
    QStringList everyone;
    for (const Member& m : kMembers) {
        // The flag goes to seed.user and marks the member whose name was not self-chosen.
        const bool madeUp = QLatin1String(m.key) == QLatin1String("jun");
        const QString id =
            seed.user(m.email, QString::fromUtf8(m.display), QString::fromUtf8(m.real), madeUp);
        // Sets the columns that seed.user is not given. everyone does not contain this member yet,
        // so its size counts from 0: the first member's number ends in 0100, the second's in 0101.
        db.exec(
            QStringLiteral("UPDATE users SET title = ?, pronouns = ?, timezone = ?, presence = ?, phone = ?"
                           " WHERE id = ?"),
            {m.title, m.pronouns, m.timezone, m.presence,
             QStringLiteral("+353 1 555 01%1").arg(everyone.size(), 2, 10, QLatin1Char('0')), id});
        // Members without a photo keep the column's default value.
        if (m.photoFrom != 0)
            db.exec(QStringLiteral("UPDATE users SET photo = ? WHERE id = ?"),
                    {avatarPng(192, m.photoFrom, m.photoTo), id});
        ids.insert(m.key, id);
        everyone.append(id);
    }
    // An unknown key gives an empty id rather than an error, so a typing mistake in a table does
    // not show up here.
    const auto who = [&](const char* key) { return ids.value(QLatin1String(key)); };
    // Takes its text by value and changes the copy. The braces are part of the search, so "{ben}"
    // is replaced while a plain "ben" is left alone, and the hash's order does not matter.
    const auto mentions = [&](QString text) {
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'),
                         QStringLiteral("<@%1>").arg(it.value()));
        return text;
    };

    for (const Conv& c : kConversations) {
        QStringList members;
        if (QLatin1String(c.members) == QLatin1String("*")) {
            members = everyone;
        } else {
            // Splits at every single space, so a doubled space in the table would add an empty
            // member id.
            for (const QString& key : QString::fromLatin1(c.members).split(QLatin1Char(' ')))
                members.append(ids.value(key));
        }
        // The time passed in is one day (86,400,000 ms) before the first possible message, so the
        // room is older than its content.
        seed.conversation(c.id, c.kind, c.name, c.isPrivate, QString::fromUtf8(c.topic),
                          QString::fromUtf8(c.purpose), members, start - 86400000);
    }

    // The timeline: the script in order with filler chatter woven in, then the tail.
    struct Entry
    {
        // Null for filler, which has no label, parent or broadcast flag. Otherwise it points into
        // the static tables, so it stays valid while the timeline grows.
        const Line* line = nullptr;
        QString conv, user, text;
    };
    QList<Entry> timeline;
    qsizetype scriptLeft = std::size(kScript);
    int fillersLeft = kFillerCount;
    const Line* next = kScript;
    while (scriptLeft > 0 || fillersLeft > 0) {
        // Picks filler with a chance equal to its share of what is left, which spreads it evenly
        // through the script: 230 of 285, about 81 percent, at the first draw. Once the script is
        // used up no draw is made and filler follows.
        if (fillersLeft > 0 && (scriptLeft == 0 || rng.bounded(scriptLeft + fillersLeft) < fillersLeft)) {
            QString text = QString::fromUtf8(kFillers[rng.bounded(int(std::size(kFillers)))]);
            // A word is drawn for each placeholder even if the template lacks it, so which
            // template was picked does not change the number of draws.
            text.replace(QLatin1String("{thing}"),
                         QString::fromUtf8(kThings[rng.bounded(int(std::size(kThings)))]));
            text.replace(QLatin1String("{module}"),
                         QString::fromUtf8(kModules[rng.bounded(int(std::size(kModules)))]));
            // Gives numbers from 5 to 94, since the upper bound of bounded() is exclusive.
            text.replace(QLatin1String("{n}"), QString::number(5 + rng.bounded(90)));
            const QString room = kFillerRooms[rng.bounded(int(std::size(kFillerRooms)))];
            QString author = who(kFillerPeople[rng.bounded(int(std::size(kFillerPeople)))]);
            // Only members speak in a room; everyone is in general, random and releases.
            if (room == QLatin1String("C03ENGINEERING") && author == who("chloe"))
                author = who("hugo");
            // Together with the check above this covers the two members who are not in
            // C03ENGINEERING, chloe and esme.
            if (room == QLatin1String("C03ENGINEERING") && author == who("esme"))
                author = who("grace");
            // Here ben, dmitri, hugo and jun are outsiders, and chloe speaks in their place.
            if (room == QLatin1String("C04DESIGN") &&
                !QStringList{who("ada"), who("chloe"), who("esme"), who("farid"), who("grace")}.contains(
                    author))
                author = who("chloe");
            timeline.append({nullptr, room, author, text});
            --fillersLeft;
        } else {
            // Script lines are taken strictly in order, so replies stay behind the message they
            // answer.
            timeline.append({next, next->conv, who(next->who), mentions(QString::fromUtf8(next->text))});
            ++next;
            --scriptLeft;
        }
    }
    // Index of the first tail message. Entries from here on do not move Ada's read marker, which
    // leaves them unread for her.
    const qsizetype tailStart = timeline.size();
    for (const Line& l : kTail)
        timeline.append({&l, l.conv, who(l.who), mentions(QString::fromUtf8(l.text))});

    // Spread over the days, minutes apart near the end so that the tail is recent.
    const qint64 span = now - 20 * 60 * 1000 - start;
    // Filled while messages are posted and read again for later replies, reactions, pins and the
    // edit.
    QHash<QString, Seeder::Posted> labelled;
    QHash<QString, QString> readUpTo; // Ada's read marker: everything before the tail
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        const Entry& e = timeline[i];
        // An even share of the span plus up to a minute of jitter. 290 entries over 517,200,000 ms
        // lie about 30 minutes apart, so the jitter cannot change their order. The last one lands
        // roughly 50 minutes before now.
        const qint64 at = start + span * i / timeline.size() + rng.bounded(60000);
        // Timestamps count microseconds; adding i gives each entry its own fraction and leaves the
        // numbers just after it for the extra messages below.
        const QString ts = tsFromMicros(at * 1000 + i);
        const Line* l = e.line;
        // Empty for filler and for top-level lines. For a reply it is the timestamp of the
        // labelled message, which has been posted by now.
        const QString parent = l && l->replyTo ? labelled.value(QLatin1String(l->replyTo)).ts : QString();
        const Seeder::Posted posted = seed.message(e.conv, e.user, e.text, ts, parent, l && l->broadcast);
        if (l && l->label)
            labelled.insert(QLatin1String(l->label), posted);
        // Later messages overwrite earlier ones, so each conversation ends up with its newest
        // entry before the tail. Plain replies are skipped, because they live in a thread and not
        // in the conversation's own flow.
        if (i < tailStart && (parent.isEmpty() || (l && l->broadcast)))
            readUpTo.insert(e.conv, ts);
        // Runs once, at entry 145 of 290. The extra messages follow that entry within
        // microseconds, long before the next one.
        if (i == timeline.size() / 2) {
            // Mid-week: the release bot, a design image, the leads' plan and a screen clip.
            const QString rts = tsFromMicros(at * 1000 + i + 1);
            seed.message("C05RELEASES", kBotId, QStringLiteral("Release 4.2.0 shipped"), rts, {}, false, {},
                         releaseBlocks(who("grace")));
            // The marker has to move with the bot's message, or it would count as unread for Ada
            // until later chatter in that room passes it.
            readUpTo.insert("C05RELEASES", rts);
            // One file per row with the message that carries it. user is a member key, while conv
            // is already a conversation id.
            const struct
            {
                const char* id;
                const char* conv;
                const char* user;
                const char* text;
                const char* name;
                const char* mime;
                QByteArray bytes;
                // 0 for files that are not clips; clipKind is empty for those as well.
                int durationMs;
                const char* clipKind;
                bool previewable;
            } files[] = {
                {"F01WHITEBOARD", "C04DESIGN", "chloe", "First pass at the new onboarding flow :art:",
                 "onboarding-whiteboard.png", "image/png", whiteboardPng(), 0, "", true},
                {"F02ROADMAP", "C06LEADS", "ada", "Draft plan for the second rotation:", "q3-roadmap.pdf",
                 "application/pdf", roadmapPdf(), 0, "", true},
                // Clip bytes are a placeholder: the card, duration and transcript are what the demo shows.
                {"F03CLIP", "C03ENGINEERING", "ben", "Screen recording of the checkout bug :movie_camera:",
                 "checkout-bug.webm", "video/webm", QByteArray(4096, '\0'), 42000, "screen", false},
            };
            // Starts at 2 because i + 1 went to the release message. With i = 145 the three files
            // get 147, 148 and 149 microseconds, so no timestamp occurs twice.
            int k = 2;
            for (const auto& f : files) {
                // Ties the message and the files row together: the same value is the message's
                // timestamp and the row's message_ts.
                const QString fts = tsFromMicros(at * 1000 + i + k++);
                seed.message(f.conv, who(f.user), QString::fromUtf8(f.text), fts, {}, false,
                             QStringLiteral("file_share"));
                // On disk the file is named by its id, without extension; the readable name is
                // kept in the row. Disk writes are not undone by a rollback, but a new run
                // replaces the same three files.
                writeFile(filesDir + QLatin1Char('/') + f.id, f.bytes);
                // When no picture size can be read the result is invalid, and the row stores 0 by
                // 0.
                const QSize pixels = imageSize(f.bytes);
                db.exec(
                    QStringLiteral(
                        "INSERT INTO files(id, conversation_id, user_id, name, mimetype, size, message_ts,"
                        " duration_ms, clip_kind, previewable, created_at, image_width, image_height)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {f.id, f.conv, who(f.user), f.name, f.mime, f.bytes.size(), fts, f.durationMs, f.clipKind,
                     f.previewable ? 1 : 0, at, pixels.isValid() ? pixels.width() : 0,
                     pixels.isValid() ? pixels.height() : 0});
                readUpTo.insert(f.conv, fts);
            }
        }
    }

    // Reactions, an edit, a deletion, pins and a save.
    const auto react = [&](const char* label, const char* name, std::initializer_list<const char*> people) {
        // Turns member keys into ids; the message is found through its label, so reactions can be
        // added only after the timeline has been posted.
        QStringList users;
        for (const char* p : people)
            users.append(who(p));
        seed.react(labelled.value(QLatin1String(label)).id, QLatin1String(name), users);
    };
    react("welcome", "wave", {"ben", "chloe", "hugo", "jun"});
    react("welcome", "heart", {"esme"});
    // Everyone except jun reacts here, eight people on one emoji.
    react("jun", "wave", {"ada", "ben", "chloe", "dmitri", "esme", "farid", "grace", "hugo"});
    react("jun", "tada", {"ada", "esme"});
    react("lunch", "ramen", {"ben", "chloe", "ada"});
    react("colours", "art", {"esme", "farid"});
    react("fix", "white_check_mark", {"ada", "grace"});
    react("fix", "eyes", {"dmitri"});
    react("checklist", "+1", {"ada", "ben", "hugo"});
    react("books", "books", {"hugo", "dmitri", "esme"});
    react("thanks", "+1", {"ada"});
    react("oncall", "100", {"ada", "esme"});

    // An edited message has two parts: message_edits keeps the earlier text and messages holds the
    // present one. Both get the same time, the middle of the span.
    const Seeder::Posted tokens = labelled.value(QStringLiteral("tokens"));
    db.exec(QStringLiteral("INSERT INTO message_edits(message_id, edited_at, prev_text) VALUES (?, ?, ?)"),
            {tokens.id, isoTime(start + span / 2),
             QStringLiteral("Updated the spacing tokens: `space-4` is now 14px.")});
    db.exec(QStringLiteral("UPDATE messages SET edited_at = ? WHERE id = ?"),
            {isoTime(start + span / 2), tokens.id});
    // The v1 proposal was withdrawn; its thread stays under the deleted message.
    db.exec(QStringLiteral("UPDATE messages SET text = '', deleted_at = ? WHERE id = ?"),
            {isoTime(start + span * 3 / 4), labelled.value(QStringLiteral("proposal")).id});
    // Pin times are set apart on purpose of order: the checklist was pinned one hour ago and the
    // planning note two hours ago.
    db.exec(QStringLiteral("INSERT INTO pins(message_id, pinned_by, pinned_at) VALUES (?, ?, ?)"),
            {labelled.value(QStringLiteral("checklist")).id, who("grace"), now - 3600000});
    db.exec(QStringLiteral("INSERT INTO pins(message_id, pinned_by, pinned_at) VALUES (?, ?, ?)"),
            {labelled.value(QStringLiteral("q3")).id, who("esme"), now - 7200000});
    db.exec(QStringLiteral("INSERT INTO saved(user_id, message_id, saved_at) VALUES (?, ?, ?)"),
            {who("ada"), labelled.value(QStringLiteral("fix")).id, now});

    // Read state: everyone is caught up except Ada, who has the tail to read.
    db.exec(QStringLiteral("UPDATE members SET last_read = COALESCE((SELECT MAX(ts) FROM messages g"
                           " WHERE g.conversation_id = members.conversation_id AND g.counted = 1), '')"));
    // Must come after the update above, which also marks Ada as caught up everywhere. This sets
    // her markers back to before the tail. Conversations she does not belong to, such as
    // D03BENGRACE, match no row and are left unchanged.
    for (auto it = readUpTo.cbegin(); it != readUpTo.cend(); ++it) {
        db.exec(QStringLiteral("UPDATE members SET last_read = ? WHERE conversation_id = ? AND user_id = ?"),
                {it.value(), it.key(), who("ada")});
    }
    // An empty marker sorts before any timestamp, so all replies in this thread count as later
    // than what Ada has read.
    db.exec(QStringLiteral("UPDATE thread_follows SET last_read = '' WHERE user_id = ? AND message_id = ?"),
            {who("ada"), labelled.value(QStringLiteral("devsetup")).id});
    // The tail has a message in this room, so Ada sees a muted conversation that also holds
    // something unread.
    db.exec(
        QStringLiteral("UPDATE members SET is_muted = 1 WHERE conversation_id = 'C02RANDOM' AND user_id = ?"),
        {who("ada")});

    // Around the conversations.
    db.exec(
        QStringLiteral(
            "INSERT INTO canvases(id, conversation_id, title, body) VALUES ('CV01RUNBOOK', 'C03ENGINEERING',"
            " 'Incident runbook', ?)"),
        {QStringLiteral(
            "1. Acknowledge the page within 5 minutes.\n2. Post the alert name in #engineering.\n"
            "3. Check error rates on the dashboard.\n4. Escalate to the service owner after 30 minutes.\n\n"
            "Links: dashboard, status page and the postmortem template below.")});
    // Columns are address, title, description and picture address; the last may be empty.
    const char* const unfurls[][4] = {
        {"https://dash.vennick.example", "Service dashboard",
         "Error rates, latency and saturation per service.", "https://images.vennick.example/dashboard.png"},
        {"https://status.vennick.example", "Vennick status", "Public status page and incident history.", ""},
        {"https://wiki.vennick.example/postmortem", "Postmortem template",
         "Blameless, with a timeline and actions.", ""},
    };
    int seq = 0;
    for (const auto& u : unfurls) {
        // Counts from 1 and gives both the id and the position, UF1 to UF3.
        ++seq;
        db.exec(QStringLiteral(
                    "INSERT INTO canvas_unfurls(id, canvas_id, url, title, description, image_url, seq)"
                    " VALUES (?, 'CV01RUNBOOK', ?, ?, ?, ?, ?)"),
                {QStringLiteral("UF%1").arg(seq), u[0], u[1], u[2], u[3], seq});
    }
    // Columns are conversation, title, link and emoji name.
    const char* const bookmarks[][4] = {
        {"C03ENGINEERING", "Runbook", "https://wiki.vennick.example/runbook", "memo"},
        {"C03ENGINEERING", "CI dashboard", "https://ci.vennick.example", "computer"},
        {"C03ENGINEERING", "On-call rota", "https://oncall.vennick.example", "calendar"},
        {"C01GENERAL", "Handbook", "https://handbook.vennick.example", "books"},
    };
    // Restarted for the bookmarks. It runs on across conversations, so the one in C01GENERAL gets
    // Bk4 and position 4.
    seq = 0;
    for (const auto& b : bookmarks) {
        ++seq;
        db.exec(
            QStringLiteral("INSERT INTO bookmarks(id, conversation_id, title, link, emoji, created_by, seq)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("Bk%1").arg(seq), b[0], b[1], b[2], b[3], who("ada"), seq});
    }
    // Belongs to the clip inserted with the files above. The three captions follow each other
    // without gaps, and the last ends at 42,000 ms, the clip's stored duration; change both
    // together.
    db.exec(
        QStringLiteral(
            "INSERT INTO transcripts(file_id, status, text, captions) VALUES ('F03CLIP', 'complete', ?, ?)"),
        {QStringLiteral("So here's the checkout page. I add two items, apply the coupon, and the total goes "
                        "negative. Refreshing fixes it, so it's probably the cached price."),
         QStringLiteral(
             "[{\"start_ms\":0,\"end_ms\":9000,\"text\":\"So here's the checkout page.\"},"
             "{\"start_ms\":9000,\"end_ms\":24000,\"text\":\"I add two items, apply the coupon, and the "
             "total goes negative.\"},{\"start_ms\":24000,\"end_ms\":42000,\"text\":\"Refreshing fixes it, "
             "so it's probably the cached price.\"}]")});
    db.exec(QStringLiteral(
        "INSERT INTO apps(id, name, icon_emoji, seq) VALUES ('A01RELEASE', 'Release Bot', 'rocket', 1),"
        " ('A02STANDUP', 'Standup', 'spiral_calendar_pad', 2)"));
    db.exec(
        QStringLiteral(
            "INSERT INTO announcements(id, text, level, created_at) VALUES ('AN01OFFSITE', ?, 'info', ?)"),
        {QStringLiteral("The office is closed on Friday for the team offsite. Details in #general."), now});
    // The placeholders alternate between member and expiry. ben's status ends in three days and
    // dmitri's in eight hours, while chloe's has NULL and takes no parameter for it.
    db.exec(QStringLiteral("INSERT INTO statuses(user_id, emoji, text, expires_at) VALUES (?, 'palm_tree',"
                           " 'On holiday until Monday', ?), (?, 'headphones', 'Deep work', NULL),"
                           " (?, 'rotating_light', 'On call', ?)"),
            {who("ben"), now + qint64(3) * 86400000, who("chloe"), who("dmitri"), now + 8 * 3600000});
    // Started 20 minutes ago by ben. The participants below refer to this id, and foreign keys are
    // on, so the huddle is inserted first.
    db.exec(QStringLiteral("INSERT INTO huddles(id, conversation_id, topic, started_by, started_at) VALUES"
                           " ('H01DEBUG', 'C03ENGINEERING', 'Debugging the checkout total', ?, ?)"),
            {who("ben"), now - 20 * 60000});
    // joined_seq records the order of joining: ben first, then dmitri, who is muted.
    db.exec(QStringLiteral("INSERT INTO huddle_participants(huddle_id, user_id, is_muted, joined_seq) VALUES"
                           " ('H01DEBUG', ?, 0, 1), ('H01DEBUG', ?, 1, 2)"),
            {who("ben"), who("dmitri")});
    // starred_at gets the plain numbers 1 and 2 here instead of real times, which is enough to put
    // C03ENGINEERING before D01ADABEN.
    db.exec(QStringLiteral(
                "INSERT INTO stars(user_id, conversation_id, starred_at) VALUES (?, 'C03ENGINEERING', 1),"
                " (?, 'D01ADABEN', 2)"),
            {who("ada"), who("ada")});
    db.exec(
        QStringLiteral(
            "INSERT INTO drafts(user_id, conversation_id, text, updated_at) VALUES (?, 'C04DESIGN', ?, ?)"),
        {who("ada"), QStringLiteral("Thinking about the onboarding flow: what if the first step is "), now});
    // Each entry stands for one use. The first inserts a row with 1 and repeats raise it, so
    // "tada" ends at 3 and the other names at 1.
    for (const char* e : {"tada", "eyes", "white_check_mark", "tada", "+1", "tada"}) {
        db.exec(QStringLiteral("INSERT INTO emoji_use(user_id, name, uses, last_used) VALUES (?, ?, 1, ?)"
                               " ON CONFLICT(user_id, name) DO UPDATE SET uses = uses + 1"),
                {who("ada"), e, now});
    }

    // Written in the same transaction as the data, so the marker exists exactly when the demo rows
    // do.
    setMetaValue(db, QStringLiteral("demo_seeded"), QStringLiteral("1"));
    tx.commit();
}

} // namespace kavro
