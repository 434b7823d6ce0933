#pragma once
// The pieces of the request frame that do not need a client: encoding ids into URLs, decoding an
// answer's body by its charset, the redirect rule and the multipart file header.

#include <QByteArray>
#include <QString>

#include <optional>

class QNetworkReply;
class QUrl;

namespace ostrel {

namespace http {

// One path segment, percent-encoded: letters, digits and "-._~" stay as they are, so plain ids and
// timestamps come out unchanged. "." and ".." throw std::invalid_argument: URL handling always
// resolves them as dot-segments (even percent-encoded), which would send the call to another path.
[[nodiscard]] QString segment(const QString& value);
[[nodiscard]] bool isDotSegment(const QString& value);
// One query value, percent-encoded the same way ("&", "=", "#", "+" and spaces included).
[[nodiscard]] QString queryValue(const QString& value);

// The body as text by the answer's Content-Type: a known charset (UTF-8, US-ASCII, Latin-1 under any
// of their standard names) is used; no charset with application/json means UTF-8; anything else
// Latin-1. Nothing when the bytes are invalid for the chosen charset.
[[nodiscard]] std::optional<QString> decodeBody(const QByteArray& bytes, const QByteArray& contentType);
// The same, with invalid bytes replaced: for error bodies, which must not hide the status.
[[nodiscard]] QString decodeBodyLenient(const QByteArray& bytes, const QByteArray& contentType);
// Whether decodeBody reads a body of this Content-Type as UTF-8.
[[nodiscard]] bool bodyIsUtf8(const QByteArray& contentType);

// Same scheme, host and port (default ports filled in).
[[nodiscard]] bool sameOrigin(const QUrl& a, const QUrl& b);
// Lets `reply` follow redirects to its own origin only; any other redirect aborts it, and
// redirectRefused() then says so. The request must use QNetworkRequest::UserVerifiedRedirectPolicy.
void guardRedirects(QNetworkReply* reply);
[[nodiscard]] bool redirectRefused(const QNetworkReply* reply);

// The Content-Disposition of a multipart form field "file" carrying `fileName`. Ordinary names go
// out unchanged inside quotes; quotes and backslashes are backslash-escaped, control characters
// (CR, LF, ...) percent-encoded, and a name with non-ASCII characters also gets an RFC 5987
// filename* with its exact UTF-8 form.
[[nodiscard]] QByteArray fileDisposition(const QString& fileName);

// The frame of a multipart/form-data body with a field "thread_ts" (only when `threadTs` is not
// empty) and a field "file": the request's Content-Type (with a fresh random boundary), the bytes
// before the file's content and the bytes after it.
struct FileFormData
{
    QByteArray contentType;
    QByteArray head;
    QByteArray tail;
};
[[nodiscard]] FileFormData fileFormData(const QString& fileName, const QString& threadTs = {});

} // namespace http

} // namespace ostrel
