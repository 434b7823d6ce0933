/*
 * Holds the rules for the text around HTTP calls: encoding ids and values for URLs, picking a
 * charset and decoding a body, keeping redirects on one origin, and framing a file upload. The
 * strict and the lenient decoder choose the charset the same way and differ only in what they do
 * with bad bytes. Refusing a redirect leaves a mark on the reply itself, which redirectRefused
 * reads later.
 */
#include "http_frame.h"

#include <QNetworkReply>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

#include <stdexcept>

namespace ostrel {

namespace http {

namespace {

enum class Charset { utf8, usAscii, latin1 };

constexpr const char* kRedirectRefused = "ostrelRedirectRefused";

// The registered names and aliases of the three charsets the client reads.
std::optional<Charset> charsetNamed(const QByteArray& rawName)
{
    static const QList<QByteArray> utf8Names = {"utf-8", "utf8", "csutf8", "unicode-1-1-utf-8"};
    static const QList<QByteArray> asciiNames = {"us-ascii",         "ascii",   "iso-ir-6", "ansi_x3.4-1968",
                                                 "ansi_x3.4-1986",   "us",      "ibm367",   "cp367",
                                                 "iso_646.irv:1991", "csascii", "iso646-us"};
    static const QList<QByteArray> latin1Names = {"iso-8859-1", "iso_8859-1", "iso_8859-1:1987",
                                                  "iso-ir-100", "latin1",     "l1",
                                                  "ibm819",     "cp819",      "csisolatin1"};
    // Names are compared in lower case, so entries added to the lists must be lower case too.
    const QByteArray name = rawName.trimmed().toLower();
    if (utf8Names.contains(name))
        return Charset::utf8;
    if (asciiNames.contains(name))
        return Charset::usAscii;
    if (latin1Names.contains(name))
        return Charset::latin1;
    return std::nullopt;
}

// The first charset parameter wins over the media type, and an unknown name means Latin-1 even for
// JSON. So "application/json" gives UTF-8, "application/json; charset=foo" gives Latin-1, and so
// does "text/plain".
Charset charsetFor(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts.at(i).trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return charsetNamed(value).value_or(Charset::latin1);
    }
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    return mediaType == "application/json" ? Charset::utf8 : Charset::latin1;
}

int defaultPort(const QString& scheme)
{
    const QString s = scheme.toLower();
    if (s == QLatin1StringView("http") || s == QLatin1StringView("ws"))
        return 80;
    if (s == QLatin1StringView("https") || s == QLatin1StringView("wss"))
        return 443;
    // For other schemes an absent port stays -1, so two such URLs without a port still compare
    // equal.
    return -1;
}

} // namespace

bool isDotSegment(const QString& value)
{
    return value == QLatin1StringView(".") || value == QLatin1StringView("..");
}

// Percent-encoding turns "a/b" into "a%2Fb", which stays one segment, but leaves dots alone. "."
// and ".." would therefore act as path steps, so they throw.
QString segment(const QString& value)
{
    if (isDotSegment(value))
        throw std::invalid_argument("an id of only dots cannot be a path segment");
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<QString> decodeBody(const QByteArray& bytes, const QByteArray& contentType)
{
    switch (charsetFor(contentType)) {
    case Charset::utf8: {
        // Stateless makes a sequence cut off at the end of the body an error instead of input
        // saved for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion runs when the result becomes a QString; with auto it would be put off and
        // hasError() would be asked too early.
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    case Charset::usAscii:
        for (const char c : bytes) {
            if (static_cast<uchar>(c) > 0x7f)
                return std::nullopt;
        }
        return QString::fromLatin1(bytes);
    case Charset::latin1:
        break;
    }
    return QString::fromLatin1(bytes);
}

bool bodyIsUtf8(const QByteArray& contentType)
{
    return charsetFor(contentType) == Charset::utf8;
}

QString decodeBodyLenient(const QByteArray& bytes, const QByteArray& contentType)
{
    switch (charsetFor(contentType)) {
    case Charset::utf8:
        return QString::fromUtf8(bytes);
    case Charset::usAscii: {
        // Latin-1 gives one character per byte, so each byte above 0x7f becomes one replacement
        // character: a two-byte "é" turns into two.
        QString text = QString::fromLatin1(bytes);
        for (QChar& c : text) {
            if (c.unicode() > 0x7f)
                c = QChar::ReplacementCharacter;
        }
        return text;
    }
    case Charset::latin1:
        break;
    }
    return QString::fromLatin1(bytes);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a.scheme())) == b.port(defaultPort(b.scheme()));
}

// Counts on Qt's user-verified redirect policy, under which a redirect waits for
// redirectAllowed().
void guardRedirects(QNetworkReply* reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        // Each hop is compared with the URL first requested, while a relative target is resolved
        // against the reply's current URL.
        if (sameOrigin(reply->request().url(), reply->url().resolved(target))) {
            emit reply->redirectAllowed();
            return;
        }
        // Marked before the abort, because abort() emits finished() and a handler of it may
        // already ask redirectRefused.
        reply->setProperty(kRedirectRefused, true);
        reply->abort();
    });
}

bool redirectRefused(const QNetworkReply* reply)
{
    return reply->property(kRedirectRefused).toBool();
}

QByteArray fileDisposition(const QString& fileName)
{
    QByteArray out = "form-data; name=\"file\"; filename=\"";
    bool needsExactForm = false;
    for (const char c : fileName.toUtf8()) {
        const auto byte = static_cast<uchar>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            // A line break becomes "%0A", so a name cannot end the header line. A literal "%"
            // passes unchanged, which makes this form ambiguous, hence the exact form below.
            out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
            needsExactForm = true;
        } else {
            out += c; // printable ASCII, or a byte of a UTF-8 sequence
            needsExactForm = needsExactForm || byte >= 0x80;
        }
    }
    out += '"';
    // "é.txt" is sent raw in filename and again as filename*=UTF-8''%C3%A9.txt.
    if (needsExactForm)
        out += "; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
    return out;
}

FileFormData fileFormData(const QString& fileName, const QString& threadTs)
{
    // The file is not searched for the boundary; 16 random bytes, 32 hex digits, make a clash with
    // its content practically impossible.
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray boundary =
        "ostrel-" + QByteArray::fromRawData(reinterpret_cast<const char*>(random), sizeof(random)).toHex();
    QByteArray head;
    if (!threadTs.isEmpty())
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"thread_ts\"\r\n\r\n" +
                threadTs.toUtf8() + "\r\n";
    head += "--" + boundary + "\r\nContent-Disposition: " + fileDisposition(fileName) +
            "\r\nContent-Type: application/octet-stream\r\n\r\n";
    // The body is the head, the file's bytes and then the tail; the tail's first line break
    // belongs to the boundary, not to the file.
    return {"multipart/form-data; boundary=" + boundary, head, "\r\n--" + boundary + "--\r\n"};
}

} // namespace http

} // namespace ostrel
