/*
 * Runs a state machine over the bytes of one connection. feed() gives the unread rest to the step
 * for m_state, which says how many bytes it took, until the input ends, something is refused or a
 * body is handed over. Heads, chunk lines, trailers and frame headers collect in m_buffer, so they
 * can arrive split over calls; body and payload bytes are only counted down in m_remaining. Each
 * complete head goes to startRequest(), which picks the next state. A refusal is final: nothing
 * here sets the verdict back to ok.
 */
#include "stream_guard.h"

#include <QList>

namespace kavro {

namespace {

constexpr qsizetype kChunkLineCap = 256;

QByteArrayView trimmedView(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.chop(1);
    return v;
}

bool equalsNoCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() &&
           QLatin1StringView(a).compare(QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

// Where the head ends (just past its empty line), or -1. Lines may end in CRLF or LF alone.
qsizetype headEnd(const QByteArray& buf, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 1); i < buf.size(); ++i) {
        if (buf[i] != '\n')
            continue;
        if (buf[i - 1] == '\n')
            return i + 1;
        // In a head of "GET / HTTP/1.1" and two CRLFs, the last LF is at index 17 with CR at 16
        // and LF at 15, so the result is 18.
        if (i >= 2 && buf[i - 1] == '\r' && buf[i - 2] == '\n')
            return i + 1;
    }
    return -1;
}

// A non-negative decimal number that fits; -1 otherwise.
qint64 parseDecimal(QByteArrayView v)
{
    // Eighteen digits stay below 2^63, so the sum cannot overflow; a sign, a space or an empty
    // value gives -1.
    if (v.isEmpty() || v.size() > 18)
        return -1;
    qint64 n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Like parseDecimal() but in base 16: "1a" gives 1 * 16 + 10 = 26. Fifteen digits are 60 bits,
// which fit in qint64.
qint64 parseHex(QByteArrayView v)
{
    if (v.isEmpty() || v.size() > 15)
        return -1;
    qint64 n = 0;
    for (char c : v) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return -1;
        n = n * 16 + d;
    }
    return n;
}

} // namespace

StreamGuard::StreamGuard(Limits limits)
    : m_limits(std::move(limits))
{}

// Only the two size verdicts have a code of their own. refusedByHead also lands on 400 here, but
// its full answer is in refusal().
int StreamGuard::httpStatus(Verdict v)
{
    switch (v) {
    case Verdict::headTooLarge:
        return 431;
    case Verdict::bodyTooLarge:
        return 413;
    default:
        return 400;
    }
}

qsizetype StreamGuard::feed(QByteArrayView bytes)
{
    qsizetype pos = 0;
    while (pos < bytes.size() && m_verdict == Verdict::ok && m_state != State::handedOver) {
        const QByteArrayView in = bytes.sliced(pos);
        qsizetype took = 0;
        switch (m_state) {
        case State::head:
            took = takeHead(in);
            break;
        case State::body: {
            const qint64 n = std::min<qint64>(m_remaining, in.size());
            m_remaining -= n;
            m_bodySeen += n;
            took = qsizetype(n);
            if (m_remaining == 0)
                m_state = State::head;
            break;
        }
        case State::chunkLine:
            took = takeChunkLine(in);
            break;
        case State::chunkData: {
            const qint64 n = std::min<qint64>(m_remaining, in.size());
            m_remaining -= n;
            took = qsizetype(n);
            if (m_remaining == 0)
                m_state = State::chunkDataEnd;
            break;
        }
        case State::chunkDataEnd: {
            bool complete = false;
            took = takeLine(in, 2, &complete);
            if (complete) {
                if (!trimmedView(m_buffer).isEmpty())
                    refuse(Verdict::badRequest);
                m_buffer.clear();
                m_state = State::chunkLine;
            }
            break;
        }
        case State::trailer:
            took = takeTrailer(in);
            break;
        case State::frameHeader:
            took = takeFrameHeader(in);
            break;
        case State::handedOver:
            break;
        case State::framePayload: {
            const qint64 n = std::min<qint64>(m_remaining, in.size());
            m_remaining -= n;
            took = qsizetype(n);
            if (m_remaining == 0)
                m_state = State::frameHeader;
            break;
        }
        }
        // pos still stands before the step that refused, so the bytes of that step are not passed
        // on.
        if (m_verdict != Verdict::ok)
            return pos;
        pos += took;
    }
    return m_verdict == Verdict::ok ? pos : 0;
}

// Takes the LF but does not store it; without one, the whole input is kept and the line stays
// incomplete. complete can be true even when the cap refuses the line, so takeChunkLine() and
// takeTrailer() test m_verdict too.
qsizetype StreamGuard::takeLine(QByteArrayView in, qsizetype cap, bool* complete)
{
    const qsizetype nl = in.indexOf('\n');
    const qsizetype took = nl < 0 ? in.size() : nl + 1;
    *complete = nl >= 0;
    // The extra 1 pays for the LF: with a cap of 256, a line of 256 bytes and its LF come to 257
    // and pass.
    if (m_buffer.size() + took > cap + 1) {
        refuse(Verdict::badRequest);
        return 0;
    }
    m_buffer.append(in.first(nl < 0 ? took : nl));
    return took;
}

qsizetype StreamGuard::takeHead(QByteArrayView in)
{
    // Empty lines between requests are allowed and skipped.
    if (m_buffer.isEmpty() && (in.front() == '\r' || in.front() == '\n'))
        return 1;
    const qsizetype before = m_buffer.size();
    const qsizetype room = m_limits.headBytes - before;
    const qsizetype took = std::min<qsizetype>(in.size(), room);
    m_buffer.append(in.first(took));
    const qsizetype end = headEnd(m_buffer, before - 2);
    if (end < 0) {
        // A head that ends exactly at headBytes passes; one that fills the buffer without ending
        // is too large.
        if (m_buffer.size() >= m_limits.headBytes)
            refuse(Verdict::headTooLarge);
        return took;
    }
    const QByteArray head = m_buffer.first(end);
    m_buffer.clear();
    startRequest(head);
    // Counts this call's share only: with 10 bytes buffered before and a head of 50, 40 are taken,
    // and feed() goes on with the rest in the new state.
    return end - before;
}

// A request without a body leaves m_state at State::head, ready for the next request. The order of
// the checks matters: the declared size is tested before headCheck is asked, and headCheck before
// any body byte is taken or handed over.
void StreamGuard::startRequest(QByteArrayView head)
{
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    const QList<QByteArray> requestLine = trimmedView(lines.value(0)).toByteArray().split(' ');
    if (requestLine.size() != 3) {
        refuse(Verdict::badRequest);
        return;
    }
    const QByteArray& method = requestLine[0];
    const QByteArrayView target = requestLine[1];
    QByteArrayView path = target;
    if (const qsizetype q = path.indexOf('?'); q >= 0)
        path = path.first(q);

    qint64 contentLength = -1;
    bool chunked = false;
    bool upgrade = false;
    Headers headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView name = trimmedView(line.first(colon));
        const QByteArrayView value = trimmedView(line.sliced(colon + 1));
        headers.append({name.toByteArray(), value.toByteArray()});
        if (equalsNoCase(name, "content-length")) {
            const qint64 n = parseDecimal(value);
            // contentLength is -1 until a length is seen. A repeated header passes while its value
            // is the same: 5 and 5 is accepted, 5 and 6 is refused.
            if (n < 0 || (contentLength >= 0 && n != contentLength)) {
                refuse(Verdict::badRequest);
                return;
            }
            contentLength = n;
        } else if (equalsNoCase(name, "transfer-encoding")) {
            chunked = QLatin1StringView(value).contains(QLatin1StringView("chunked"), Qt::CaseInsensitive);
        } else if (equalsNoCase(name, "upgrade")) {
            upgrade = equalsNoCase(value, "websocket");
        }
    }

    m_bodySeen = 0;
    ++m_headsSeen;
    m_bodyLimit = m_limits.bodyLimit ? m_limits.bodyLimit(method, path) : m_limits.defaultBodyLimit;
    if (upgrade && method == "GET") {
        // Everything after an upgrade request is websocket frames from the client.
        m_state = State::frameHeader;
        m_messageBytes = 0;
        return;
    }
    if (contentLength > m_bodyLimit) {
        refuse(Verdict::bodyTooLarge);
        return;
    }
    if ((chunked || contentLength > 0) && m_limits.headCheck) {
        m_refusal = m_limits.headCheck(method, target, headers);
        if (!m_refusal.isEmpty()) {
            refuse(Verdict::refusedByHead);
            return;
        }
    }
    if (chunked) {
        m_state = State::chunkLine;
    } else if (contentLength > 0 && m_limits.handsOverBody && m_limits.handsOverBody(method, path)) {
        m_head = Head{method, target.toByteArray(), headers, contentLength};
        m_state = State::handedOver;
    } else if (contentLength > 0) {
        m_remaining = contentLength;
        m_state = State::body;
    }
}

qsizetype StreamGuard::takeChunkLine(QByteArrayView in)
{
    bool complete = false;
    const qsizetype took = takeLine(in, kChunkLineCap, &complete);
    if (!complete || m_verdict != Verdict::ok)
        return took;
    QByteArrayView sizeText = m_buffer;
    if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
        sizeText = sizeText.first(semi);
    const qint64 size = parseHex(trimmedView(sizeText));
    m_buffer.clear();
    if (size < 0) {
        refuse(Verdict::badRequest);
        return took;
    }
    if (size == 0) {
        m_state = State::trailer;
        return took;
    }
    // The whole chunk counts as soon as its size is known, so one that breaks the limit is refused
    // before its data: with a limit of 100, chunks of 64 and 48 bytes fail at 112.
    m_bodySeen += size;
    if (m_bodySeen > m_bodyLimit) {
        refuse(Verdict::bodyTooLarge);
        return took;
    }
    m_remaining = size;
    m_state = State::chunkData;
    return took;
}

qsizetype StreamGuard::takeTrailer(QByteArrayView in)
{
    // Trailer lines until an empty one; they share the head's size cap.
    bool complete = false;
    const qsizetype took = takeLine(in, m_limits.headBytes, &complete);
    if (!complete || m_verdict != Verdict::ok)
        return took;
    // Earlier trailer lines stay in the buffer, each closed by the LF added below, so the cap
    // covers them together. The current line is the text after the last LF.
    const bool empty = trimmedView(m_buffer.sliced(m_buffer.lastIndexOf('\n') + 1)).isEmpty();
    if (empty) {
        m_buffer.clear();
        m_state = State::head;
    } else {
        m_buffer.append('\n');
    }
    return took;
}

qsizetype StreamGuard::takeFrameHeader(QByteArrayView in)
{
    const qsizetype before = m_buffer.size();
    // At most the longest header (2 + 8 + 4) is buffered; what follows is payload.
    m_buffer.append(in.first(std::min<qsizetype>(in.size(), 14 - before)));
    const auto* b = reinterpret_cast<const uchar*>(m_buffer.constData());
    if (m_buffer.size() < 2)
        return m_buffer.size() - before;
    if (!(b[1] & 0x80)) {
        // Clients must mask every frame; a server has to close the connection otherwise.
        refuse(Verdict::unmaskedFrame);
        return 0;
    }
    const int len7 = b[1] & 0x7f;
    // Lengths 0 to 125 stand for themselves; 126 announces two length bytes and 127 eight, high
    // byte first. Bytes 01 00 after 126 give 256.
    const qsizetype extra = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
    const qsizetype headerSize = 2 + extra + 4;
    if (m_buffer.size() < headerSize)
        return m_buffer.size() - before;
    quint64 length = quint64(len7);
    if (extra > 0) {
        length = 0;
        for (qsizetype i = 0; i < extra; ++i)
            length = (length << 8) | b[2 + i];
    }
    const bool fin = b[0] & 0x80;
    const bool control = b[0] & 0x08;
    // Compared unsigned, before the cast to qint64, so a length with its top bit set cannot turn
    // negative.
    if (length > quint64(m_limits.frameBytes)) {
        refuse(Verdict::frameTooLarge);
        return 0;
    }
    // Control frames may come between the fragments of a message, so they neither add to its sum
    // nor end it. With the default cap of 16384, fragments of 10000 and 7000 bytes are refused at
    // 17000.
    if (!control) {
        m_messageBytes += qint64(length);
        if (m_messageBytes > m_limits.frameBytes) {
            refuse(Verdict::frameTooLarge);
            return 0;
        }
        if (fin)
            m_messageBytes = 0;
    }
    m_buffer.clear();
    m_remaining = qint64(length);
    m_state = m_remaining > 0 ? State::framePayload : State::frameHeader;
    // Up to 14 bytes were buffered, but only the header is taken: for a 5-byte payload that is 6,
    // and feed() goes over the other 8 again in the next state.
    return headerSize - before;
}

} // namespace kavro
