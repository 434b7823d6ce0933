#pragma once
// StreamGuard: follows the bytes a peer sends on one connection, before anything else reads
// them, and finds what must be refused while it is still cheap to refuse: a request head past
// its size, a body past its route's cap (by Content-Length, or by chunks counted so far), and
// once the connection is a websocket, an unmasked client frame or a frame or message past the cap.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <functional>

namespace kavro {

class StreamGuard
{
public:
    enum class Verdict {
        ok,
        badRequest,    // 400: a head or chunk line that cannot be read
        headTooLarge,  // 431
        bodyTooLarge,  // 413
        unmaskedFrame, // websocket close 1002
        frameTooLarge, // websocket close 1009
        refusedByHead, // the head check's own answer, see refusal()
    };

    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Limits
    {
        qsizetype headBytes = 16 * 1024;
        qint64 frameBytes = 16 * 1024; // one frame, and one message across its fragments
        // The body cap of the route a request names; the default cap when none is given.
        std::function<qint64(QByteArrayView method, QByteArrayView path)> bodyLimit;
        qint64 defaultBodyLimit = 1024 * 1024;
        // Asked once the head of a request that carries a body is complete, with the request
        // target as sent (query included): the whole answer to give instead of reading the body,
        // or empty to let the request go on.
        std::function<QByteArray(QByteArrayView method, QByteArrayView target, const Headers& headers)>
            headCheck;
        // Whether the body of a request to this route, once its head passed, is handed to a
        // reader of its own instead of the HTTP code (only a body of declared length).
        std::function<bool(QByteArrayView method, QByteArrayView path)> handsOverBody;
    };

    // The head of the request whose body was handed over.
    struct Head
    {
        QByteArray method;
        QByteArray target;
        Headers headers;
        qint64 contentLength = 0;
    };

    explicit StreamGuard(Limits limits);

    // Follows the next bytes read from the peer. Returns how many of them may be passed on:
    // all of them, or, once something is refused, those before it (and 0 from then on).
    qsizetype feed(QByteArrayView bytes);

    // The connection is a websocket from here on, at the start of a frame.
    void restartFrames()
    {
        m_state = State::frameHeader;
        m_buffer.clear();
        m_messageBytes = 0;
    }

    [[nodiscard]] Verdict verdict() const { return m_verdict; }
    [[nodiscard]] bool isWebSocket() const
    {
        return m_state == State::frameHeader || m_state == State::framePayload;
    }
    // A request has begun (its first byte arrived) and its head is not complete yet.
    // The last head read asked for its body to be handed over: the guard follows nothing after
    // it, and feed() stopped where that body begins.
    [[nodiscard]] bool isHandedOver() const { return m_state == State::handedOver; }
    [[nodiscard]] const Head& handedOverHead() const { return m_head; }
    [[nodiscard]] bool isInHead() const { return m_state == State::head && !m_buffer.isEmpty(); }
    // Between requests or inside a head: the next bytes must be a request head.
    [[nodiscard]] bool isAwaitingHead() const { return m_state == State::head; }
    [[nodiscard]] qint64 bodyBytesSeen() const { return m_bodySeen; }
    // Whole request heads read so far on the connection.
    [[nodiscard]] int headsSeen() const { return m_headsSeen; }
    // The answer the head check gave, when the verdict is refusedByHead.
    [[nodiscard]] const QByteArray& refusal() const { return m_refusal; }

    // HTTP status and reason for a refused request, for the answer written before closing.
    [[nodiscard]] static int httpStatus(Verdict v);

private:
    enum class State {
        head,
        body,
        chunkLine,
        chunkData,
        chunkDataEnd,
        trailer,
        frameHeader,
        framePayload,
        handedOver,
    };

    // Each returns how many bytes of `in` it took; a refusal sets m_verdict.
    qsizetype takeHead(QByteArrayView in);
    qsizetype takeLine(QByteArrayView in, qsizetype cap, bool* complete);
    qsizetype takeChunkLine(QByteArrayView in);
    qsizetype takeTrailer(QByteArrayView in);
    qsizetype takeFrameHeader(QByteArrayView in);
    void startRequest(QByteArrayView head);
    void refuse(Verdict v) { m_verdict = v; }

    Limits m_limits;
    State m_state = State::head;
    Verdict m_verdict = Verdict::ok;
    QByteArray m_buffer; // the head, chunk line or frame header read so far
    qint64 m_remaining = 0;
    qint64 m_bodyLimit = 0;
    qint64 m_bodySeen = 0;
    int m_headsSeen = 0;
    qint64 m_messageBytes = 0;
    QByteArray m_refusal;
    Head m_head;
};

} // namespace kavro
