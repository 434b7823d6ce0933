// The request frame, sign-in and the calls of start-up and conversation opening.

#include "kavro_api.h"

#include "api_error.h"
#include "http_frame.h"
#include "json_bytes.h"
#include "json_read.h"
#include "kavro_api_reading.h"
#include "net_logging.h"
#include "one_shot_body.h"
#include "sso_tokens.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ostrel {

namespace {

// Deletes the reply when the call ends, unless its manager got to it first.
struct ReplyOwner
{
    QPointer<QNetworkReply> reply;
    // The destructor often runs inside the reply's own finished signal, because that signal
    // resumes the awaiting coroutine. Deleting the reply on the spot would pull it from under its
    // emitter, so deletion waits for the event loop.
    ~ReplyOwner()
    {
        if (reply)
            reply->deleteLater();
    }
};

TransportError transportError(QNetworkReply::NetworkError error)
{
    // The enum's name, never errorString(): Qt's texts quote the URL, which may carry the token.
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    // valueToKey gives null for a number the enum does not know; a value of 42 without a name
    // would read "network error 42".
    return {error, name ? QString::fromLatin1(name) : QStringLiteral("network error %1").arg(int(error))};
}

// Stops reading an answer once it passes the cap (by its declared length or by what came so far).
// True once it did.
std::shared_ptr<bool> capAnswer(QNetworkReply* reply)
{
    // The flag is shared because the progress handler and the waiting coroutine both hold it and
    // either may end first.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64 total) {
                         // Qt reports a total of -1 when no length was declared, so the larger of
                         // the two is then the received count. With the cap at 33554432 bytes, a
                         // declared 40000000 stops the answer on the first progress report; an
                         // undeclared one stops once more than the cap has arrived.
                         if (*tooLarge || std::max(received, total) <= KavroApi::kMaxAnswerBytes)
                             return;
                         *tooLarge = true;
                         // The flag must be set before this call: abort() emits finished and can
                         // resume the reader before it returns, and the reader tells an oversized
                         // answer from a cancelled call by the flag alone.
                         reply->abort();
                     });
    return tooLarge;
}

// An answer below 400, its body not yet decoded.
struct CheckedBody
{
    QByteArray bytes;
    // Kept beside the raw bytes because the charset it names decides how they are decoded.
    QByteArray contentType;
};

// Waits for the whole answer and checks it: 400 and above throw ApiError; an answer past
// kMaxAnswerBytes is not read to its end and throws DecodeError.
QCoro::Task<CheckedBody> readCheckedBody(QNetworkReply* started)
{
    // Taken over first, so that every throw below still releases the reply.
    ReplyOwner owner{started};
    // Connected before the first suspension, so no progress report is missed.
    const std::shared_ptr<bool> tooLarge = capAnswer(started);
    co_await started;
    // Read again through the QPointer: the manager may have deleted the reply during the wait, and
    // `started` would then dangle.
    QNetworkReply* reply = owner.reply;
    if (!reply)
        throw transportError(QNetworkReply::OperationCanceledError);
    // Comes before the error checks because the cap's own abort leaves OperationCanceledError on
    // the reply, which would otherwise be reported as a cancelled call. The refused redirect below
    // is tested early for the same reason.
    if (*tooLarge)
        throw DecodeError(QStringLiteral("(body)"), QStringLiteral("answer past the size cap"));
    if (http::redirectRefused(reply))
        throw TransportError(QNetworkReply::InsecureRedirectError,
                             QStringLiteral("redirect to another origin refused"));
    // Stays invalid when no HTTP status line was received, which is how a dead connection is told
    // from a server's refusal.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // A body sent once cannot be sent again (OneShotBody): when the connection closed before any
    // answer, that is what went wrong; a 307/308 redirect would send the body again and is refused.
    if (error == QNetworkReply::ContentReSendError) {
        // Without a status, the resend error only hides the closed connection, so callers get
        // RemoteHostClosedError, the same as for any other connection lost before its answer.
        if (!status.isValid())
            throw TransportError(QNetworkReply::RemoteHostClosedError,
                                 QStringLiteral("connection closed before the answer"));
        throw TransportError(QNetworkReply::ContentReSendError,
                             QStringLiteral("redirect that would send the request body again refused"));
    }
    // Errors below the content range (201) are the connection's own: no usable answer arrived.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        throw transportError(error == QNetworkReply::NoError ? QNetworkReply::ProtocolFailure : error);

    // A 404 carries ContentNotFoundError (203), so it passes the check above and its body can
    // still be read for ApiError. A connection lost after a 200 status carries
    // RemoteHostClosedError (2) and has already thrown, so a body cut short that way is not
    // parsed.
    const QByteArray bytes = reply->readAll();
    const QByteArray contentType = reply->rawHeader("Content-Type");
    if (status.toInt() >= 400)
        throw ApiError(status.toInt(), http::decodeBodyLenient(bytes, contentType));
    co_return CheckedBody{bytes, contentType};
}

// The success rule: the body must be a JSON object (an empty body is one only when `emptyIsObject`).
QJsonObject answerObject(const CheckedBody& body, bool emptyIsObject)
{
    // Strict decoding, unlike the lenient one for error bodies: a success answer with damaged text
    // must fail rather than hand altered data to the caller.
    const std::optional<QString> text = http::decodeBody(body.bytes, body.contentType);
    if (!text)
        throw DecodeError(QStringLiteral("(body)"), QStringLiteral("bytes invalid for the answer's charset"));
    // Tested before parsing, since an empty text is not valid JSON and would fail there even where
    // it is allowed. A body of spaces only is not empty and does fail.
    if (text->isEmpty()) {
        if (emptyIsObject)
            return QJsonObject();
        throw DecodeError(QStringLiteral("(body)"), QStringLiteral("empty answer"));
    }
    QJsonParseError parseError{};
    // QJsonDocument reads UTF-8 only, so text decoded from another charset is encoded anew: a
    // Latin-1 "é" (byte E9) is parsed as C3 A9.
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    // A top-level array parses without error, hence the separate object test.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw DecodeError(QStringLiteral("(body)"), QStringLiteral("not a JSON object"));
    return doc.object();
}

QCoro::Task<QJsonObject> readAnswer(QNetworkReply* started, bool emptyIsObject)
{
    // The object is built only after the status, size and redirect checks have passed.
    co_return answerObject(co_await readCheckedBody(started), emptyIsObject);
}

// The records under `key` of a list answer, and with `hasMore` its "has_more" flag. A UTF-8 body is
// read straight from its bytes; whatever that reader leaves, and any other charset, goes through
// answerObject, so the result, or the error, is the same either way.
template <typename Record>
QList<Record> answerRecords(const CheckedBody& body, const char* key, bool* hasMore = nullptr)
{
    // JsonBytesUnhandled is the only exception swallowed here; it means the slower path has to
    // decide. Anything else the byte reader throws goes straight to the caller.
    if (http::bodyIsUtf8(body.contentType)) {
        try {
            return jsonbytes::answerList<Record>(body.bytes, QByteArrayView(key),
                                                 hasMore ? QByteArrayView("has_more") : QByteArrayView(),
                                                 hasMore);
        } catch (const JsonBytesUnhandled&) {
        }
    }
    // An empty body counts as an error for lists, so it is never mistaken for a list without
    // records.
    const QJsonObject answer = answerObject(body, false);
    // Assigned again even if the byte reader had already stored something before giving up, so the
    // flag and the records come from the same reading.
    if (hasMore)
        *hasMore = optBool(answer, "has_more");
    return requireRecordList<Record>(answer, key);
}

} // namespace

KavroApi::KavroApi(QString baseUrl, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_nam(newManager())
{}

QNetworkAccessManager* KavroApi::newManager()
{
    // The client must be the direct parent: waitingReplies() finds managers, retired ones
    // included, by looking through the client's direct children.
    auto* nam = new QNetworkAccessManager(this);
    // Requests go to one server; a cookie jar would only keep what nobody reads.
    nam->setCookieJar(nullptr);
    return nam;
}

KavroApi::~KavroApi()
{
    // Done here while the members still exist. The aborts resume waiting coroutines, some of which
    // use this client, and the base destructor would delete the managers and their replies too
    // late for that.
    cancelPendingCalls();
}

QList<QPointer<QNetworkReply>> KavroApi::waitingReplies() const
{
    // The entries are QPointers because callers act on the list while replies may disappear:
    // aborting one can run code that deletes another.
    QList<QPointer<QNetworkReply>> waiting;
    // Replies live under their manager: the current one, and any retired one still finishing.
    for (QNetworkAccessManager* nam : findChildren<QNetworkAccessManager*>(Qt::FindDirectChildrenOnly))
        for (QNetworkReply* reply : nam->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
            if (!reply->isFinished())
                waiting.append(reply);
    return waiting;
}

void KavroApi::cancelPendingCalls()
{
    // abort() emits finished, which resumes the waiting call before it returns; a caller that starts
    // another call on failure is answered in the next round. The bound stops a caller that would retry
    // for ever.
    for (int round = 0; round < 8; ++round) {
        // Collected anew each round, since calls started by resumed callers are not in the
        // previous list. If the callers still start new calls after eight rounds, those are left
        // waiting.
        const QList<QPointer<QNetworkReply>> waiting = waitingReplies();
        if (waiting.isEmpty())
            return;
        for (const QPointer<QNetworkReply>& reply : waiting)
            if (reply)
                reply->abort();
    }
}

bool KavroApi::waitForPendingCalls(std::chrono::milliseconds limit)
{
    // One deadline covers all passes of the loop, so calls that start further calls cannot extend
    // the limit.
    const QDeadlineTimer deadline(limit);
    for (;;) {
        const QList<QPointer<QNetworkReply>> waiting = waitingReplies();
        // Tested before the deadline: with a limit of 0 the result is true if nothing waits, and
        // false at once otherwise, without running the event loop.
        if (waiting.isEmpty())
            return true;
        if (deadline.hasExpired())
            return false;
        // Wakes on the first answer (the call it ends may start another) or at the deadline.
        QEventLoop loop;
        // With a limit of 5000 ms and two calls ending after 1000 and 1500 ms, the loop runs twice
        // and the method returns true at about 1500 ms, provided neither starts another call.
        for (const QPointer<QNetworkReply>& reply : waiting)
            if (reply)
                connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The local loop is the timer's context, so a timer still pending when an answer ends the
        // wait cannot reach a loop that is gone.
        QTimer::singleShot(std::chrono::milliseconds(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QCoro::Task<bool> KavroApi::settlePendingCalls(std::chrono::milliseconds limit)
{
    // The client may be destroyed during the wait below. Each pass therefore tests this pointer
    // before it touches any member.
    QPointer<KavroApi> self(this);
    const QDeadlineTimer deadline(limit);
    for (;;) {
        if (!self)
            co_return false;
        const QList<QPointer<QNetworkReply>> waiting = waitingReplies();
        if (waiting.isEmpty())
            co_return true;
        if (deadline.hasExpired())
            co_return false;
        // Wakes on the first answer (the call it ends may start another) or at the deadline.
        QTimer wake;
        // One timer serves both wake-ups: it starts with the remaining time, and an answer
        // restarts it at zero. The coroutine thus resumes from the event loop rather than inside
        // the reply's finished signal, after the handlers of that signal have run.
        wake.setSingleShot(true);
        for (const QPointer<QNetworkReply>& reply : waiting) {
            if (reply)
                connect(reply, &QNetworkReply::finished, &wake, [&wake] { wake.start(0); });
        }
        wake.start(std::chrono::milliseconds(deadline.remainingTime()));
        co_await wake;
    }
}

KavroApi::Headers KavroApi::_headers() const
{
    Headers headers{{"Content-Type", "application/json"}};
    // Adds nothing before sign-in, so such requests go out without an Authorization header.
    headers += imageHeaders();
    return headers;
}

KavroApi::Headers KavroApi::imageHeaders() const
{
    if (!hasToken())
        return {};
    return {{"Authorization", "Bearer " + m_token.toUtf8()}};
}

QString KavroApi::photoUrl(const QString& userId, int size) const
{
    // segment() throws for "." and "..", and this method answers an empty string for them instead.
    // For the user "u1" and size 64 the result is the base URL followed by
    // "/kavro/users/u1/photo/64".
    if (http::isDotSegment(userId))
        return {};
    return m_baseUrl + QStringLiteral("/kavro/users/") + http::segment(userId) + QStringLiteral("/photo/") +
           QString::number(size);
}

QNetworkRequest KavroApi::request(const QString& path, const Headers& headers) const
{
    // The base URL has no trailing slash, so `path` must start with one, and any id in it must
    // already be percent-encoded.
    QNetworkRequest req(QUrl(m_baseUrl + path));
    for (const auto& [name, value] : headers)
        req.setRawHeader(name, value);
    // Under this policy Qt follows a redirect only once it is allowed through the reply, so every
    // reply started from such a request has to be passed to guardRedirects().
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Read when the request is built, so a changed limit does not affect calls already under way.
    req.setTransferTimeout(int(m_transferTimeout.count()));
    return req;
}

void KavroApi::dropIdleConnections()
{
    // A fresh manager opens fresh connections for the calls from now on; the old one keeps the
    // calls it has until they end (by answer or transfer time-out) and goes with the last.
    QNetworkAccessManager* old = m_nam;
    // Replaced before the old manager is examined, so a call started from here on cannot land on
    // the one being retired.
    m_nam = newManager();
    const auto retireWhenIdle = [old] {
        const QList<QNetworkReply*> replies = old->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
        // Also true for an empty list, so a manager without replies is retired right away.
        if (std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }))
            old->deleteLater();
    };
    // Queued so that the check runs after the direct handlers of finished. The waiting call can
    // read its answer there before the manager, and the replies it owns, are scheduled for
    // deletion.
    for (QNetworkReply* reply : old->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        connect(reply, &QNetworkReply::finished, old, retireWhenIdle, Qt::QueuedConnection);
    // Needed for a manager that is already idle: with no unfinished reply, no finished signal
    // would ever trigger the check.
    retireWhenIdle();
}

// The parameters are taken by value because the coroutine outlives the statement that called it;
// references to the caller's temporaries would dangle after the first suspension.
QCoro::Task<QJsonObject> KavroApi::send(QByteArray verb, QString path, std::optional<QJsonObject> body,
                                        Headers headers, bool emptyIsObject)
{
    QNetworkRequest req = request(path, headers);
    QNetworkReply* reply = nullptr;
    // A GET ignores `body`. It is also the only verb that Qt may repeat on its own, which is
    // harmless for a read.
    if (verb == "GET") {
        reply = getReply(std::move(req));
    } else {
        // No body and an empty object differ on the wire: _delete sends zero bytes, while a _post
        // without fields sends "{}".
        const QByteArray bytes = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
        reply = sendOnce(std::move(req), verb, new http::OneShotBody(bytes));
    }
    co_return co_await readAnswer(reply, emptyIsObject);
}

QNetworkReply* KavroApi::getReply(QNetworkRequest req)
{
    QNetworkReply* reply = m_nam->get(req);
    // Attached before control returns to the event loop, so the guard is in place when a redirect
    // arrives.
    http::guardRedirects(reply);
    return reply;
}

QNetworkReply* KavroApi::sendOnce(QNetworkRequest req, const QByteArray& verb, http::OneShotBody* body)
{
    // Must precede the send, since the manager works from the request as it is at that moment.
    body->prepare(req);
    QNetworkReply* reply = m_nam->sendCustomRequest(req, verb, body);
    // Qt does not take ownership of the device it reads from. As a child of the reply, the body
    // lives as long as the transfer needs it and is deleted with it.
    body->setParent(reply);
    http::guardRedirects(reply);
    return reply;
}

QCoro::Task<QJsonObject> KavroApi::_get(QString path)
{
    // Hands on the task from send() instead of awaiting it, so this wrapper needs no coroutine
    // frame of its own. The other verb wrappers do the same.
    return send("GET", std::move(path), std::nullopt, _headers(), false);
}

QCoro::Task<QJsonObject> KavroApi::_post(QString path, QJsonObject body)
{
    return send("POST", std::move(path), std::move(body), _headers(), false);
}

QCoro::Task<QJsonObject> KavroApi::_put(QString path, QJsonObject body)
{
    return send("PUT", std::move(path), std::move(body), _headers(), true);
}

QCoro::Task<QJsonObject> KavroApi::_patch(QJsonObject body)
{
    return send("PATCH", QStringLiteral("/auth/me"), std::move(body), _headers(), true);
}

QCoro::Task<QJsonObject> KavroApi::_delete(QString path)
{
    return send("DELETE", std::move(path), std::nullopt, _headers(), true);
}

QCoro::Task<KavroFile> KavroApi::upload(QString id, QString name, QIODevice* content, qint64 size,
                                        QString threadTs, QPointer<UploadProgress> progress)
{
    // Holds the device from the first line, so a throw before the handover, such as segment()
    // refusing the id "..", still deletes it.
    std::unique_ptr<QIODevice> owned(content);
    // The one request without the JSON content type: the multipart body names its own.
    QNetworkRequest req =
        request(QStringLiteral("/kavro/conversations/%1/files").arg(http::segment(id)), imageHeaders());
    const http::FileFormData form = http::fileFormData(name, threadTs);
    // The header carries the boundary that also separates the parts in form.head and form.tail, so
    // all three must come from the same FileFormData.
    req.setRawHeader("Content-Type", form.contentType);
    // release() passes the device to the body, which sendOnce() in turn ties to the reply.
    QNetworkReply* reply =
        sendOnce(std::move(req), "POST", new http::OneShotBody(form.head, owned.release(), size, form.tail));
    // Null when the caller wants no progress or its object is already gone; the upload then runs
    // without reports.
    if (progress) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, progress.data(), &UploadProgress::report);
        // The abort ends the wait below with a TransportError holding OperationCanceledError, the
        // same error that uploadFile() throws when cancelled beforehand.
        QObject::connect(progress.data(), &UploadProgress::cancelRequested, reply, &QNetworkReply::abort);
    }
    const QJsonObject answer = co_await readAnswer(reply, false);
    co_return requireRecord<KavroFile>(answer, "file");
}

QCoro::Task<KavroFile> KavroApi::uploadFile(QString id, QString name, QString localPath, QString threadTs)
{
    auto file = std::make_unique<QFile>(localPath);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error("the file to upload cannot be read");
    // The size is fixed here, before sending starts; upload() sends that many bytes.
    const qint64 size = file->size();
    co_return co_await upload(std::move(id), std::move(name), file.release(), size, std::move(threadTs));
}

QCoro::Task<KavroFile> KavroApi::uploadFile(QString id, QString name, QString localPath, QString threadTs,
                                            QPointer<UploadProgress> progress)
{
    // Checked before the file is opened. Nothing suspends between this test and the connection of
    // cancelRequested in upload(), so a cancel from the same thread cannot fall between the two.
    if (progress && progress->isCancelled())
        throw transportError(QNetworkReply::OperationCanceledError);
    auto file = std::make_unique<QFile>(localPath);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error("the file to upload cannot be read");
    const qint64 size = file->size();
    co_return co_await upload(std::move(id), std::move(name), file.release(), size, std::move(threadTs),
                              std::move(progress));
}

QCoro::Task<KavroFile> KavroApi::uploadFile(QString id, QString name, QByteArray bytes, QString threadTs)
{
    // A plain pointer because upload() takes the device over. The buffer keeps its own share of
    // the bytes, independent of this coroutine's parameter.
    auto* buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    co_return co_await upload(std::move(id), std::move(name), buffer, bytes.size(), std::move(threadTs));
}

QCoro::Task<qint64> KavroApi::downloadFile(QString file, QIODevice* sink)
{
    // The token goes in the Authorization header, never in the address.
    const QNetworkRequest req =
        request(QStringLiteral("/kavro/files/") + http::segment(file), imageHeaders());
    QNetworkReply* started = m_nam->get(req);
    http::guardRedirects(started);
    ReplyOwner owner{started};
    qint64 written = 0;
    bool sinkFailed = false;
    // Bytes of a successful answer go to `sink` as they arrive; an error's body stays for ApiError.
    const auto drain = [&written, &sinkFailed, sink](QNetworkReply* reply) {
        // A missing status reads as 0 and so falls outside 200 to 299, as do redirects and errors;
        // their bytes stay unread in the reply.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (sinkFailed || status < 200 || status >= 300)
            return;
        const QByteArray chunk = reply->readAll();
        // A short write counts as failure just like -1, since the rest of the chunk would be lost
        // and the file would have a gap.
        if (sink->write(chunk) != chunk.size()) {
            // Set before the abort, which can resume the coroutine at once; the flag is how it
            // knows that the sink failed. After abort() the coroutine may have ended together with
            // the variables captured here, so the handler must return without using them.
            sinkFailed = true;
            reply->abort();
            return;
        }
        written += chunk.size();
    };
    QObject::connect(started, &QNetworkReply::readyRead, started, [started, &drain] { drain(started); });
    co_await started;
    QNetworkReply* reply = owner.reply;
    if (!reply)
        throw transportError(QNetworkReply::OperationCanceledError);
    // Comes before the reply's own error, which after the abort in `drain` would only say that the
    // call was cancelled.
    if (sinkFailed)
        throw std::runtime_error("the download could not be written");
    if (http::redirectRefused(reply))
        throw TransportError(QNetworkReply::InsecureRedirectError,
                             QStringLiteral("redirect to another origin refused"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Precedes the general error test because a 404 also sets an error on the reply, and callers
    // need the status and the server's text.
    if (status.isValid() && status.toInt() >= 400)
        throw ApiError(status.toInt(),
                       http::decodeBodyLenient(reply->readAll(), reply->rawHeader("Content-Type")));
    if (!status.isValid() || reply->error() != QNetworkReply::NoError)
        throw transportError(reply->error() == QNetworkReply::NoError ? QNetworkReply::ProtocolFailure
                                                                      : reply->error());
    // Picks up the bytes still buffered when the reply finished. This last write can fail too,
    // hence the second test of sinkFailed.
    drain(reply);
    if (sinkFailed)
        throw std::runtime_error("the download could not be written");
    co_return written;
}

// ---- Sign-in ----

QCoro::Task<> KavroApi::ssoExchange(QString code)
{
    // The one request sent without the token, even when one is held.
    const Headers jsonOnly{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    const QJsonObject body{{QStringLiteral("code"), code}};
    const QJsonObject answer =
        co_await send(QByteArrayLiteral("POST"), QStringLiteral("/auth/sso-exchange"), body, jsonOnly, false);
    // Parsed completely before any member changes, so a failed exchange leaves the previous token
    // and identity as they were. The assignments that follow have no suspension between them, so
    // no other call sees a new token with an old user id.
    const SsoTokens tokens = parseSsoExchange(answer);
    m_token = tokens.accessToken;
    m_userId = tokens.userId;
    m_tenantId = tokens.tenantId;
    m_displayName = tokens.displayName;
    m_displayNameAuto = tokens.displayNameAuto;
}

QCoro::Task<bool> KavroApi::signOut(std::chrono::milliseconds limit)
{
    // Without a token there is nothing to end, so no request is made.
    if (!hasToken())
        co_return false;
    QNetworkRequest req = request(QStringLiteral("/auth/sign-out"), _headers());
    // No progress for this long ends the call: a server that does not answer cannot hold it up.
    req.setTransferTimeout(int(limit.count()));
    // The token is not cleared here whatever the outcome: hasToken() still answers true
    // afterwards.
    QNetworkReply* reply = sendOnce(std::move(req), QByteArrayLiteral("POST"), new http::OneShotBody("{}"));
    try {
        // An empty success body is accepted as confirmation; a status of 400 or more throws and
        // becomes false below.
        co_await readAnswer(reply, true);
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcNet) << "sign-out not confirmed by the server:" << e.what();
        co_return false;
    }
}

QCoro::Task<QString> KavroApi::updateDisplayName(QString name)
{
    const QJsonObject answer = co_await _patch(api::fields(QStringLiteral("display_name"), name));
    const QString kept = optText(answer, "display_name", name);
    // Reached only after a successful answer, so a failed rename keeps the old name and its
    // made-up flag.
    m_displayName = kept;
    m_displayNameAuto = false;
    co_return kept;
}

// ---- Start-up and opening a conversation ----

QCoro::Task<QList<User>> KavroApi::roster()
{
    // Reads the raw body instead of going through _get(), so answerRecords() can build the records
    // from the bytes without a QJsonObject in between. The conversation and history lists do the
    // same.
    const CheckedBody body =
        co_await readCheckedBody(getReply(request(QStringLiteral("/kavro/users"), _headers())));
    co_return answerRecords<User>(body, "users");
}

QCoro::Task<QHash<QString, QString>> KavroApi::presence()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/presence"));
    const QJsonObject byUser = requireObject(answer, "presence");
    QHash<QString, QString> out;
    out.reserve(byUser.size());
    // The key goes into the field path, so an error about the user "u1" names "presence.u1" rather
    // than just the whole object.
    for (auto it = byUser.begin(); it != byUser.end(); ++it)
        out.insert(it.key(), textValue(it.value(), QStringLiteral("presence.%1").arg(it.key())));
    co_return out;
}

QCoro::Task<QList<Conversation>> KavroApi::conversations()
{
    const CheckedBody body =
        co_await readCheckedBody(getReply(request(QStringLiteral("/kavro/conversations"), _headers())));
    co_return answerRecords<Conversation>(body, "conversations");
}

QCoro::Task<QList<Message>> KavroApi::history(QString id)
{
    const CheckedBody body = co_await readCheckedBody(
        getReply(request(api::conversationPath(id) + QStringLiteral("/history?limit=50"), _headers())));
    bool hasMore = false; // type-checked, not used: no older page is ever asked for
    co_return answerRecords<Message>(body, "messages", &hasMore);
}

QCoro::Task<KavroApi::HistoryPage> KavroApi::historyBefore(QString id, QString before, int limit)
{
    // `limit` is sent as given, without a range check. `before` is encoded as a query value:
    // "1700000000.000100" stays as it is, while "a&b" becomes "a%26b" and cannot add a parameter.
    const CheckedBody body = co_await readCheckedBody(
        getReply(request(api::conversationPath(id) + QStringLiteral("/history?limit=") +
                             QString::number(limit) + QStringLiteral("&before=") + http::queryValue(before),
                         _headers())));
    HistoryPage page;
    page.messages = answerRecords<Message>(body, "messages", &page.hasMore);
    co_return page;
}

QCoro::Task<OpenPlan> KavroApi::openConversation(QString id)
{
    const QJsonObject answer = co_await _post(api::conversationPath(id) + QStringLiteral("/open"));
    co_return api::recordOrEmpty<OpenPlan>(answer, "open");
}

QCoro::Task<QJsonObject> KavroApi::markRead(QString id, QString ts)
{
    co_return co_await _post(api::conversationPath(id) + QStringLiteral("/read"),
                             api::fields(QStringLiteral("ts"), ts));
}

QCoro::Task<QJsonObject> KavroApi::markUnread(QString id, QString ts)
{
    co_return co_await _post(api::conversationPath(id) + QStringLiteral("/unread"),
                             api::fields(QStringLiteral("ts"), ts));
}

QCoro::Task<qint64> KavroApi::markAllRead()
{
    const QJsonObject answer = co_await _post(QStringLiteral("/kavro/read-all"));
    co_return optInt(answer, "cleared");
}

QCoro::Task<DisplayPrefs> KavroApi::displayPrefs()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/settings/prefs"));
    co_return api::recordOrEmpty<DisplayPrefs>(answer, "prefs");
}

QCoro::Task<QString> KavroApi::sidebarSort()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/sidebar-sort"));
    // The last argument is the mode used when the answer names none.
    co_return optText(answer, "mode", QStringLiteral("recent"));
}

QCoro::Task<UserStatus> KavroApi::myStatus()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/status"));
    co_return api::recordOrEmpty<UserStatus>(answer, "status");
}

QCoro::Task<UserStatus> KavroApi::userStatus(QString user)
{
    const QJsonObject answer =
        co_await _get(QStringLiteral("/kavro/users/%1/status").arg(http::segment(user)));
    co_return api::recordOrEmpty<UserStatus>(answer, "status");
}

QCoro::Task<QStringList> KavroApi::starred()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/stars"));
    co_return optTextList(answer, "conversation_ids");
}

QCoro::Task<QStringList> KavroApi::frequentEmoji()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/emoji/frequent?limit=24"));
    co_return api::textForms(optList(answer, "emoji"));
}

QCoro::Task<QList<SavedSearch>> KavroApi::savedSearches()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/searches"));
    co_return optRecordList<SavedSearch>(answer, "searches");
}

QCoro::Task<std::optional<Announcement>> KavroApi::announcement()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/announcement"));
    co_return api::recordOrNothing<Announcement>(answer, "announcement");
}

QCoro::Task<QList<App>> KavroApi::apps()
{
    const QJsonObject answer = co_await _get(QStringLiteral("/kavro/apps"));
    co_return optRecordList<App>(answer, "apps");
}

QCoro::Task<std::optional<Huddle>> KavroApi::huddle(QString id)
{
    // Unlike conversationCanvas(), a 404 is not turned into nothing here; it reaches the caller as
    // ApiError.
    const QJsonObject answer = co_await _get(api::conversationPath(id) + QStringLiteral("/huddle"));
    co_return api::recordOrNothing<Huddle>(answer, "huddle");
}

QCoro::Task<std::optional<Canvas>> KavroApi::conversationCanvas(QString id)
{
    QJsonObject answer;
    try {
        answer = co_await _get(api::conversationPath(id) + QStringLiteral("/canvas"));
    } catch (const ApiError& error) {
        // Only 404 means there is no canvas. A 403 or 500 is thrown on unchanged, so a failure is
        // not shown as an empty result.
        if (error.statusCode() != 404)
            throw;
        co_return std::nullopt;
    }
    co_return api::recordOrNothing<Canvas>(answer, "canvas");
}

QCoro::Task<QList<Bookmark>> KavroApi::listBookmarks(QString id)
{
    const QJsonObject answer = co_await _get(api::conversationPath(id) + QStringLiteral("/bookmarks"));
    co_return optRecordList<Bookmark>(answer, "bookmarks");
}

QCoro::Task<QList<KavroFile>> KavroApi::conversationFiles(QString id)
{
    const QJsonObject answer = co_await _get(api::conversationPath(id) + QStringLiteral("/files"));
    co_return optRecordList<KavroFile>(answer, "files");
}

} // namespace ostrel
