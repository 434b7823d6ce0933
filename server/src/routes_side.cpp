// Around the conversation: huddles, canvases and their previews, bookmarks, files (upload,
// listing, download, clip transcripts) and message search.

#include "image_size.h"
#include "search.h"
#include "server.h"
#include "views.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace kavro {

namespace {

// The limit for the file part itself, 52428800 bytes, which upload checks once the form has been
// parsed. The route accepts 1 MiB more than this, so that the boundaries, part headers and thread
// field still fit around a file of full size.
constexpr qint64 kMaxFileBytes = 50LL * 1024 * 1024;
constexpr int kMaxBookmarks = 100;

// --- huddles ---

QJsonValue huddleValue(Ctx& ctx, const QString& conversationId)
{
    // An empty object means there is no huddle and goes out as JSON null, so replies carry the
    // "huddle" key either way.
    const QJsonObject h = huddleJson(ctx.db, conversationId);
    return h.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(h);
}

// Call this after the database has been changed. It reads the huddle back once and uses that value
// for both the members' event and the caller's reply, so the two cannot differ.
Response huddleChanged(Ctx& ctx, const QString& conversationId)
{
    const QJsonValue h = huddleValue(ctx, conversationId);
    ctx.sendToMembers(conversationId, {{"type", "huddle"}, {"channel", conversationId}, {"huddle", h}});
    return Response::json({{"ok", true}, {"huddle", h}});
}

// Empty when the conversation has no huddle. The schema makes huddles.conversation_id UNIQUE, so
// there is at most one row to find.
QString huddleId(Ctx& ctx, const QString& conversationId)
{
    return ctx.db.value(QStringLiteral("SELECT id FROM huddles WHERE conversation_id = ?"), {conversationId})
        .toString();
}

bool inHuddle(Ctx& ctx, const QString& id)
{
    return ctx.db
               .value(QStringLiteral(
                          "SELECT COUNT(*) FROM huddle_participants WHERE huddle_id = ? AND user_id = ?"),
                      {id, ctx.me})
               .toInt() > 0;
}

Response getHuddle(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    return Response::json({{"huddle", huddleValue(ctx, c.id)}});
}

// Starting and joining are the same call: the huddle row is created only if the conversation has
// none, then the caller is added to it. Someone who is already in gets the current huddle back and
// no event is sent, so a repeated call changes nothing.
Response startHuddle(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    QString id = huddleId(ctx, c.id);
    if (id.isEmpty()) {
        id = newId(QStringLiteral("H"));
        ctx.db.exec(
            QStringLiteral(
                "INSERT INTO huddles(id, conversation_id, started_by, started_at) VALUES (?, ?, ?, ?)"),
            {id, c.id, ctx.me, nowMs()});
    }
    if (inHuddle(ctx, id))
        return Response::json({{"ok", true}, {"huddle", huddleValue(ctx, c.id)}});
    // joined_seq is one above the highest still present, so it orders people by when they joined.
    // With 1, 2 and 3 present the next is 4; if 3 has left it is 3 again, which still sorts last.
    // The id is bound twice, for the row and for the subquery.
    ctx.db.exec(
        QStringLiteral(
            "INSERT INTO huddle_participants(huddle_id, user_id, joined_seq) VALUES (?, ?,"
            " (SELECT COALESCE(MAX(joined_seq), 0) + 1 FROM huddle_participants WHERE huddle_id = ?))"),
        {id, ctx.me, id});
    return huddleChanged(ctx, c.id);
}

// Leaving twice, or leaving when there is no huddle, is not an error: the reply shows the current
// state and no event goes out. The participant's row must go before the huddle is looked at,
// because the second DELETE removes the huddle only when it finds no participant left.
Response leaveHuddle(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString id = huddleId(ctx, c.id);
    if (id.isEmpty() || !inHuddle(ctx, id))
        return Response::json({{"ok", true}, {"huddle", huddleValue(ctx, c.id)}});
    ctx.db.exec(QStringLiteral("DELETE FROM huddle_participants WHERE huddle_id = ? AND user_id = ?"),
                {id, ctx.me});
    // The last one out ends it.
    ctx.db.exec(
        QStringLiteral("DELETE FROM huddles WHERE id = ? AND NOT EXISTS(SELECT 1 FROM huddle_participants"
                       " WHERE huddle_id = ?)"),
        {id, id});
    return huddleChanged(ctx, c.id);
}

// This is a toggle, not a setter: 1 - is_muted turns 0 into 1 and 1 into 0, so a request sent
// twice ends where it began. It changes only the caller's own row, and unlike leaving it answers
// 409 to someone who is not in the huddle.
Response muteHuddle(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString id = huddleId(ctx, c.id);
    if (id.isEmpty() || !inHuddle(ctx, id))
        fail(409, QStringLiteral("not_in_huddle"));
    ctx.db.exec(
        QStringLiteral(
            "UPDATE huddle_participants SET is_muted = 1 - is_muted WHERE huddle_id = ? AND user_id = ?"),
        {id, ctx.me});
    return huddleChanged(ctx, c.id);
}

// --- canvases ---

Response canvas(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const auto row =
        ctx.db.row(QStringLiteral("SELECT id, title, body FROM canvases WHERE conversation_id = ?"), {c.id});
    if (!row)
        return Response::json({{"canvas", QJsonValue::Null}});
    return Response::json({{"canvas", QJsonObject{{"id", row->value("id").toString()},
                                                  {"title", row->value("title").toString()},
                                                  {"body", row->value("body").toString()}}}});
}

Response unfurls(Ctx& ctx)
{
    // The path names only the canvas, so its conversation is looked up first and the caller's
    // access is then checked against that. An id that matches no canvas ends in 404 before the
    // access check.
    const QString conversationId =
        ctx.db.value(QStringLiteral("SELECT conversation_id FROM canvases WHERE id = ?"), {ctx.arg(0)})
            .toString();
    if (conversationId.isEmpty())
        fail(404, QStringLiteral("not_found"));
    requireConversation(ctx, conversationId);
    const Rows rows = ctx.db.rows(QStringLiteral("SELECT id, url, title, description, image_url FROM "
                                                 "canvas_unfurls WHERE canvas_id = ? ORDER BY seq"),
                                  {ctx.arg(0)});
    QJsonArray out;
    for (const Row& r : rows) {
        QJsonObject u;
        for (const char* key : {"id", "url", "title", "description", "image_url"})
            u.insert(key, r.value(key).toString());
        out.append(u);
    }
    return Response::json({{"unfurls", out}});
}

// --- bookmarks ---

Response bookmarkList(Ctx& ctx, const QString& conversationId)
{
    const Rows rows = ctx.db.rows(
        QStringLiteral(
            "SELECT id, title, link, emoji FROM bookmarks WHERE conversation_id = ? ORDER BY seq, id"),
        {conversationId});
    QJsonArray out;
    for (const Row& r : rows) {
        out.append(QJsonObject{{"id", r.value("id").toString()},
                               {"title", r.value("title").toString()},
                               {"link", r.value("link").toString()},
                               {"emoji", r.value("emoji").toString()}});
    }
    return Response::json({{"ok", true}, {"bookmarks", out}});
}

Response bookmarks(Ctx& ctx)
{
    return bookmarkList(ctx, requireConversation(ctx, ctx.arg(0)).id);
}

Response addBookmark(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    const QString link = ctx.body().string(QStringLiteral("link")).trimmed();
    QString title = ctx.body().optString(QStringLiteral("title")).trimmed();
    const QString emoji = ctx.body().optString(QStringLiteral("emoji")).trimmed();
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (link.size() > 2000 || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        fail(400, QStringLiteral("invalid_link"), QStringLiteral("an http or https address"));
    if (title.isEmpty())
        title = link;
    if (title.size() > 200 || emoji.size() > 64)
        fail(400, QStringLiteral("invalid_arguments"), QStringLiteral("title: at most 200 characters"));
    // The count is taken before the insert: with 99 bookmarks one more goes in, with 100 the
    // answer is 409.
    if (ctx.db.value(QStringLiteral("SELECT COUNT(*) FROM bookmarks WHERE conversation_id = ?"), {c.id})
            .toInt() >= kMaxBookmarks)
        fail(409, QStringLiteral("too_many_bookmarks"));
    // seq is numbered within the conversation, one above its highest, so a new bookmark lands at
    // the end of the list. That is why c.id is bound twice, once for the row and once for the
    // subquery.
    ctx.db.exec(
        QStringLiteral("INSERT INTO bookmarks(id, conversation_id, title, link, emoji, created_by, seq)"
                       " VALUES (?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM bookmarks"
                       " WHERE conversation_id = ?))"),
        {newId(QStringLiteral("Bk")), c.id, title, link, emoji, ctx.me, c.id});
    return bookmarkList(ctx, c.id);
}

Response removeBookmark(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    // Both ids must match. A bookmark of another conversation therefore deletes nothing and gives
    // the same 404 as an unknown id, although the caller may have access to the conversation in
    // the path.
    if (ctx.db.exec(QStringLiteral("DELETE FROM bookmarks WHERE id = ? AND conversation_id = ?"),
                    {ctx.arg(1), c.id}) == 0)
        fail(404, QStringLiteral("not_found"));
    return bookmarkList(ctx, c.id);
}

// --- files ---

const QString kFileSelect = QStringLiteral("SELECT f.*, EXISTS(SELECT 1 FROM transcripts t WHERE t.file_id = "
                                           "f.id AND t.status <> 'none') AS has_transcript"
                                           " FROM files f");

Response files(Ctx& ctx)
{
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    // The select text ends at the table alias, so what is appended must start with a space and use
    // the alias f. The rowid settles the order of files that share a created_at.
    const Rows rows = ctx.db.rows(
        kFileSelect + QStringLiteral(" WHERE f.conversation_id = ? ORDER BY f.created_at, f.rowid"), {c.id});
    QJsonArray out;
    for (const Row& r : rows)
        out.append(fileJson(r));
    return Response::json({{"files", out}});
}

// What filePart found in a form. It holds a position and not the bytes, so a large upload need not
// be in memory; offset and size mean something only together with the body device they were
// measured on.
struct FilePart
{
    QString name;
    qint64 offset = 0; // where the file's bytes are in the body, and how many
    qint64 size = 0;
    bool found = false;
    QString threadTs; // the text of a field "thread_ts", when the form has one
};

// The body as a device: the file it was streamed to, or the bytes it came in.
std::unique_ptr<QIODevice> openBody(const Request& req)
{
    std::unique_ptr<QIODevice> device;
    if (!req.bodyFile.isEmpty()) {
        device = std::make_unique<QFile>(req.bodyFile);
    } else {
        // The buffer is built under its own type because setData belongs to QBuffer, not to
        // QIODevice. Both kinds of device can seek, which readAt depends on.
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(req.body);
        device = std::move(buffer);
    }
    if (!device->open(QIODevice::ReadOnly))
        fail(500, QStringLiteral("storage_failed"));
    return device;
}

// May return fewer bytes than asked for near the end of the body, and nothing for a length of zero
// or less. filePart relies on the latter when a part turns out to have a negative length.
QByteArray readAt(QIODevice& body, qint64 pos, qint64 length)
{
    if (length <= 0 || !body.seek(pos))
        return {};
    return body.read(length);
}

// Where `needle` first occurs in the body at or after `from`, or -1; read a window at a time.
qint64 findIn(QIODevice& body, const QByteArray& needle, qint64 from)
{
    constexpr qint64 kWindow = 1024 * 1024;
    for (qint64 at = std::max<qint64>(from, 0); at < body.size(); at += kWindow) {
        // Windows overlap by one byte less than the needle, so a match across the border is still
        // seen whole. For a needle of 10 bytes the read is 1048576 + 9: a match starting at the
        // window's last byte, 1048575, ends at 1048584, the last byte read.
        const QByteArray window = readAt(body, at, kWindow + needle.size() - 1);
        const qsizetype i = window.indexOf(needle);
        if (i >= 0)
            return at + i;
    }
    return -1;
}

// The file name of a part: the RFC 5987 `filename*` (UTF-8, percent-encoded) when the sender gave
// one, else the quoted `filename` with its backslash escapes undone.
QString partFileName(const QString& headers)
{
    static const QRegularExpression extRe(QStringLiteral("filename\\*=UTF-8''([^;\\s]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fileRe(QStringLiteral("filename=\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression escapeRe(QStringLiteral("\\\\(.)"));
    const QRegularExpressionMatch ext = extRe.match(headers);
    if (ext.hasMatch()) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(ext.captured(1).toLatin1());
        // Stateless makes a sequence cut off at the end count as an error too. The decoding itself
        // happens when the result is turned into a QString, so hasError can be asked only after
        // name has been built.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString name = utf8(bytes);
        if (utf8.hasError())
            fail(400, QStringLiteral("invalid_text"), QStringLiteral("filename* is not valid UTF-8"));
        return name;
    }
    // For example, a\"b.png between the quotes becomes a"b.png. With no filename at all the
    // capture is empty, and cleanFileName later turns that into "file".
    return fileRe.match(headers).captured(1).replace(escapeRe, QStringLiteral("\\1"));
}

// The first part named "file" of a multipart/form-data body, and the field "thread_ts" if any.
FilePart filePart(const Request& req, QIODevice& body)
{
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    // The semicolon or space in front keeps this from matching inside filename="...", which also
    // ends in name=.
    static const QRegularExpression nameRe(QStringLiteral("[; ]name=\"([^\"]*)\""));
    // More than any real part's headers or thread field; what lies past it is not read.
    constexpr qint64 kMaxPartHead = 64 * 1024;
    const QString type = QString::fromLatin1(req.header("content-type"));
    const QString boundary = boundaryRe.match(type).captured(1);
    if (!type.startsWith(QLatin1String("multipart/form-data"), Qt::CaseInsensitive) || boundary.isEmpty())
        fail(400, QStringLiteral("invalid_form"),
             QStringLiteral("expected multipart/form-data with a boundary"));
    const QByteArray delimiter = "--" + boundary.toLatin1();
    // The first delimiter may stand at the very start of the body, so it is searched without a
    // line break in front. Later ones are searched with one, since that break belongs to the
    // delimiter and not to the part's content.
    qint64 pos = findIn(body, delimiter, 0);
    FilePart result;
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after a delimiter mark the closing one, so no part follows.
        if (readAt(body, pos, 2) == "--")
            break;
        const qint64 headerEnd = findIn(body, "\r\n\r\n", pos);
        // The search starts at the blank line itself, not after it, so a delimiter that follows at
        // once is still found. A part with no delimiter after it ends the loop without being
        // recorded, so a file cut off in transit is reported as missing instead of being stored
        // short.
        const qint64 next = findIn(body, "\r\n" + delimiter, headerEnd < 0 ? pos : headerEnd);
        if (headerEnd < 0 || next < 0)
            break;
        const QString headers = QString::fromUtf8(readAt(body, pos, std::min(headerEnd - pos, kMaxPartHead)));
        const QString name = nameRe.match(headers).captured(1);
        if (name == QLatin1String("thread_ts"))
            result.threadTs =
                QString::fromUtf8(readAt(body, headerEnd + 4, std::min(next - headerEnd - 4, kMaxPartHead)));
        // Only the first file counts, but the loop goes on, because the thread field may come
        // after it.
        if (name == QLatin1String("file") && !result.found) {
            result.found = true;
            result.name = partFileName(headers);
            // The content starts after the four bytes of the blank line and ends before the next
            // delimiter's line break. With headerEnd at 120 and next at 140 it is 16 bytes from
            // offset 124. When the delimiter shares the blank line's second break the difference
            // is -2, hence the floor of 0.
            result.offset = headerEnd + 4;
            result.size = std::max<qint64>(next - headerEnd - 4, 0);
        }
        // Skips the line break, so pos is on the delimiter's dashes, as the top of the loop
        // expects.
        pos = next + 2;
    }
    return result;
}

// Writes the part's bytes to `out` a slice at a time.
bool copyPart(QIODevice& body, const FilePart& part, QIODevice& out)
{
    constexpr qint64 kSlice = 1024 * 1024;
    // An empty part copies nothing and succeeds. An empty slice before the end means the body
    // could not be read as far as the part claims; stopping there also keeps the loop from running
    // forever.
    for (qint64 done = 0; done < part.size;) {
        const QByteArray slice = readAt(body, part.offset + done, std::min(kSlice, part.size - done));
        if (slice.isEmpty() || out.write(slice) != slice.size())
            return false;
        done += slice.size();
    }
    return true;
}

constexpr qsizetype kMaxFileNameUnits = 200;

// The base name of what the sender called the file, without separators or control characters.
QString cleanFileName(QString name)
{
    // Both separators are cut on any platform: "a/b\c.txt" becomes "b\c.txt" and then "c.txt". A
    // name that ends in a separator becomes empty here and falls back to "file" at the end.
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString out;
    for (const QChar ch : name) {
        // Format characters include the marks that reverse text direction, which can make a name
        // read differently from what it is. Halves of surrogate pairs are in neither category, so
        // emoji pass through.
        if (ch.category() != QChar::Other_Control && ch.category() != QChar::Other_Format)
            out.append(ch);
    }
    out = out.trimmed();
    if (out.size() > kMaxFileNameUnits) {
        // Cut where a character ends, never between the halves of a pair or inside an emoji.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, out);
        // If an emoji takes up units 199 and 200, position 200 lies between its halves, so the cut
        // moves back to 199. A single cluster longer than the limit moves it to 0, and the name
        // becomes "file".
        graphemes.setPosition(kMaxFileNameUnits);
        if (!graphemes.isAtBoundary())
            graphemes.toPreviousBoundary();
        out.truncate(std::max<qsizetype>(graphemes.position(), 0));
    }
    return out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..") ? QStringLiteral("file")
                                                                                    : out;
}

// What an upload is refused for before its bytes are read.
ConversationRef requireUploadTarget(Ctx& ctx)
{
    // uploadHead and upload both go through this check, so the early answer and the final one
    // follow the same rules.
    const ConversationRef c = requireConversation(ctx, ctx.arg(0));
    if (c.isArchived)
        fail(403, QStringLiteral("is_archived"));
    return c;
}

Response uploadHead(Ctx& ctx)
{
    (void)requireUploadTarget(ctx);
    return Response::ok();
}

// Everything that can be refused from the form is refused before anything is written. Then the
// file is stored, the message posted and the row inserted, in that order: the message is not
// posted until the bytes are on disk, and the row needs the message's ts.
Response upload(Ctx& ctx)
{
    const ConversationRef c = requireUploadTarget(ctx);
    const std::unique_ptr<QIODevice> body = openBody(ctx.req);
    const FilePart part = filePart(ctx.req, *body);
    if (!part.found)
        fail(400, QStringLiteral("invalid_form"), QStringLiteral("no part named \"file\""));
    if (part.size > kMaxFileBytes)
        fail(413, QStringLiteral("file_too_large"), QStringLiteral("at most 50 MB"));
    // With a thread the file is shared as a reply in it, checked as a posted reply is.
    if (!part.threadTs.isEmpty()) {
        if (!isTs(part.threadTs))
            fail(400, QStringLiteral("invalid_ts"));
        requireThreadParent(ctx, c.id, part.threadTs);
    }
    // Compared as whole code points, because noncharacters above U+FFFF would show up in UTF-16
    // only as two surrogate halves.
    const QList<uint> nameChars = part.name.toUcs4();
    if (std::any_of(nameChars.begin(), nameChars.end(), [](uint c) { return isNoncharacter(c); }))
        fail(400, QStringLiteral("invalid_text"), QStringLiteral("file names may not hold noncharacters"));
    const QString name = cleanFileName(part.name);
    // The type is told from the name and the first bytes, as far as any content rule looks.
    const QString mime = QMimeDatabase()
                             .mimeTypeForFileNameAndData(
                                 name, readAt(*body, part.offset, std::min<qint64>(part.size, 64 * 1024)))
                             .name();
    const bool previewable =
        mime.startsWith(QLatin1String("image/")) || mime == QLatin1String("application/pdf");

    // The id is ours, never the sender's file name: it is the only thing the path is built from.
    const QString id = newId(QStringLiteral("F"));
    const QString path = ctx.server.filesDir() + QLatin1Char('/') + id;
    // QSaveFile writes to a temporary file and puts it at path only on commit. The conditions run
    // left to right, so a failed copy never reaches commit and leaves nothing at path.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !copyPart(*body, part, out) || !out.commit())
        fail(500, QStringLiteral("storage_failed"));
    // Read back from what was stored, so the record never repeats a size the sender claimed.
    const QSize pixels = mime.startsWith(QLatin1String("image/")) ? storedImageSize(path) : QSize();
    try {
        const QJsonObject message =
            postMessage(ctx, c.id, ctx.me, QString(), QStringLiteral("file_share"), part.threadTs);
        ctx.db.exec(
            QStringLiteral("INSERT INTO files(id, conversation_id, user_id, name, mimetype, size, message_ts,"
                           " previewable, created_at, image_width, image_height)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, c.id, ctx.me, name, mime, part.size, message.value("ts").toString(), previewable ? 1 : 0,
             nowMs(), pixels.isValid() ? pixels.width() : 0, pixels.isValid() ? pixels.height() : 0});
        // Read back through the same select as the listing, so that the reply has the same fields,
        // has_transcript among them.
        const auto row = ctx.db.row(kFileSelect + QStringLiteral(" WHERE f.id = ?"), {id});
        return Response::json({{"ok", true}, {"file", fileJson(*row)}});
    } catch (...) {
        // The file was committed before the database work began, so a failure there would leave it
        // on disk with no row pointing to it. The error then goes on to the caller unchanged.
        QFile::remove(path);
        throw;
    }
}

// Looks the file up by the id in the path, then checks access to the conversation that holds it.
// download and transcript both start here, so neither touches stored data before that check.
Row requireFile(Ctx& ctx)
{
    const auto row = ctx.db.row(kFileSelect + QStringLiteral(" WHERE f.id = ?"), {ctx.arg(0)});
    if (!row)
        fail(404, QStringLiteral("file_not_found"));
    requireConversation(ctx, row->value("conversation_id").toString());
    return *row;
}

Response download(Ctx& ctx)
{
    const Row f = requireFile(ctx);
    QFile file(ctx.server.filesDir() + QLatin1Char('/') + f.value("id").toString());
    if (!file.open(QIODevice::ReadOnly))
        fail(404, QStringLiteral("file_not_found"));
    const QString name = f.value("name").toString();
    // A plain fallback name for clients that do not read filename*. Anything that is not printable
    // ASCII, and the quote and backslash that would break the quoted form, becomes an underscore
    // per UTF-16 unit: "Résumé.pdf" gives "R_sum_.pdf", an emoji outside the basic plane two
    // underscores.
    QByteArray ascii;
    for (const QChar ch : name)
        ascii.append(ch.unicode() >= 0x20 && ch.unicode() < 0x7f && ch != QLatin1Char('"') &&
                             ch != QLatin1Char('\\')
                         ? char(ch.unicode())
                         : '_');
    Response r;
    r.contentType = f.value("mimetype").toByteArray();
    r.headers = {{"Content-Disposition", "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" +
                                             QUrl::toPercentEncoding(name)}};
    r.body = file.readAll();
    return r;
}

Response transcript(Ctx& ctx)
{
    const Row f = requireFile(ctx);
    const auto t = ctx.db.row(
        QStringLiteral("SELECT status, text, captions FROM transcripts WHERE file_id = ?"), {f.value("id")});
    // A file without a transcript row is a normal case and gets the same shape of answer, with
    // status "none". Captions are stored as JSON text; text that does not parse comes out as an
    // empty array.
    if (!t)
        return Response::json(
            {{"transcription", QJsonObject{{"status", "none"}, {"text", ""}}}, {"captions", QJsonArray()}});
    return Response::json(
        {{"transcription",
          QJsonObject{{"status", t->value("status").toString()}, {"text", t->value("text").toString()}}},
         {"captions", QJsonDocument::fromJson(t->value("captions").toByteArray()).array()}});
}

Response searchRoute(Ctx& ctx)
{
    const int limit = ctx.queryInt(QStringLiteral("limit"), 20, 1, 100);
    const QString q = ctx.req.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    if (q.size() > 500)
        fail(400, QStringLiteral("invalid_arguments"), QStringLiteral("q: at most 500 characters"));
    // A query that would run long is stopped rather than left to hold its thread.
    ctx.db.limitTime(ctx.server.options().searchTimeLimitMs);
    try {
        QJsonObject found = searchMessages(ctx.db, ctx.me, q, limit);
        ctx.db.limitTime(0);
        return Response::json(found);
    } catch (const DbError&) {
        // The cause is read before the limit is cleared. The clearing has to happen in this
        // handler, because the catch (...) below does not see what is thrown from here. Each way
        // out clears it, so the limit does not stay on the connection for later queries.
        const bool tooLong = ctx.db.ranOutOfTime();
        ctx.db.limitTime(0);
        if (tooLong)
            fail(400, QStringLiteral("query_too_costly"), QStringLiteral("the search took too long"));
        throw;
    } catch (...) {
        ctx.db.limitTime(0);
        throw;
    }
}

} // namespace

// Handlers read the braces in a path by position: the first is ctx.arg(0) and the second, as in
// removeBookmark, ctx.arg(1). Reordering them in a path changes what the handler gets.
void addSideRoutes(Router& r)
{
    r.get("/kavro/conversations/{id}/huddle", getHuddle);
    r.post("/kavro/conversations/{id}/huddle/start", startHuddle);
    r.post("/kavro/conversations/{id}/huddle/leave", leaveHuddle);
    r.post("/kavro/conversations/{id}/huddle/mute", muteHuddle);
    r.get("/kavro/conversations/{id}/canvas", canvas);
    r.get("/kavro/canvas/{canvas}/unfurls", unfurls);
    r.get("/kavro/conversations/{id}/bookmarks", bookmarks);
    r.post("/kavro/conversations/{id}/bookmarks", addBookmark);
    r.del("/kavro/conversations/{id}/bookmarks/{bookmark}", removeBookmark);
    r.get("/kavro/conversations/{id}/files", files);
    r.add("POST", "/kavro/conversations/{id}/files", upload, Access::token, kMaxFileBytes + 1024 * 1024,
          uploadHead);
    // Takes no route, so it must stay directly after the upload route it is meant for. openBody
    // handles a body in a file as well as one in memory.
    r.streamLastBody();
    r.get("/kavro/files/{file}", download, Access::tokenOrQuery);
    r.get("/kavro/files/{file}/transcript", transcript);
    r.getOffThread("/kavro/search", searchRoute);
}

} // namespace kavro
