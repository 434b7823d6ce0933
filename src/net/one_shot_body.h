#pragma once
// OneShotBody: a request body that can be sent once and never again.
//
// Qt's HTTP/1 layer sends a request again, on a new connection, when the connection closes before
// any answer arrived; for a POST that means a one-time code spent twice or a message posted twice.
// It only does so after rewinding the body, and this body cannot rewind: it is sequential, reset()
// fails, and Qt is told not to keep a copy (DoNotBufferUploadDataAttribute with a Content-Length).
// The rewind then fails and the request ends with ContentReSendError instead of going out again.
// Requests without a body of their own (a DELETE) carry an empty one-shot body for the same reason.

#include <QByteArray>
#include <QIODevice>

class QNetworkRequest;

namespace ostrel {

namespace http {

class OneShotBody final : public QIODevice
{
public:
    // `head`, then the next `contentSize` bytes of `content` (which the body takes over; it may be
    // null), then `tail`. A content that ends early makes the read fail, so the request fails too.
    OneShotBody(QByteArray head, QIODevice* content, qint64 contentSize, QByteArray tail,
                QObject* parent = nullptr);
    explicit OneShotBody(QByteArray bytes, QObject* parent = nullptr);

    // Sets what Qt needs to send the body as it is, without buffering a copy it could resend:
    // the Content-Length and DoNotBufferUploadDataAttribute.
    void prepare(QNetworkRequest& request) const;

    [[nodiscard]] bool isSequential() const override { return true; }
    bool reset() override { return false; }
    [[nodiscard]] qint64 size() const override { return m_size; }
    [[nodiscard]] qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    QIODevice* m_content = nullptr;
    qint64 m_contentLeft = 0;
    QByteArray m_tail;
    qint64 m_size = 0;
    qint64 m_left = 0;
    qint64 m_headAt = 0;
    qint64 m_tailAt = 0;
};

} // namespace http

} // namespace ostrel
