#include "one_shot_body.h"

#include <QNetworkRequest>

#include <cstring>

namespace ostrel {

namespace http {

OneShotBody::OneShotBody(QByteArray head, QIODevice* content, qint64 contentSize, QByteArray tail,
                         QObject* parent)
    : QIODevice(parent)
    , m_head(std::move(head))
    , m_content(content)
    , m_contentLeft(content ? contentSize : 0)
    , m_tail(std::move(tail))
    , m_size(m_head.size() + m_contentLeft + m_tail.size())
    , m_left(m_size)
{
    if (m_content)
        m_content->setParent(this);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

OneShotBody::OneShotBody(QByteArray bytes, QObject* parent)
    : OneShotBody(std::move(bytes), nullptr, 0, {}, parent)
{}

void OneShotBody::prepare(QNetworkRequest& request) const
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, m_size);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
}

qint64 OneShotBody::bytesAvailable() const
{
    return m_left + QIODevice::bytesAvailable();
}

qint64 OneShotBody::readData(char* data, qint64 maxSize)
{
    // Copies what is left of `from` past `at` into the caller's buffer.
    const auto take = [data, maxSize](const QByteArray& from, qint64& at, qint64 done) {
        const qint64 n = qMin(maxSize - done, from.size() - at);
        if (n <= 0)
            return qint64(0);
        std::memcpy(data + done, from.constData() + at, size_t(n));
        at += n;
        return n;
    };

    qint64 done = take(m_head, m_headAt, 0);
    if (done < maxSize && m_contentLeft > 0) {
        const qint64 got = m_content->read(data + done, qMin(maxSize - done, m_contentLeft));
        if (got <= 0) {
            // The content ended or failed before its announced size: the read fails once what was
            // already copied has gone out, and the request with it.
            setErrorString(QStringLiteral("the content ended before its announced size"));
            m_left -= done;
            return done > 0 ? done : -1;
        }
        done += got;
        m_contentLeft -= got;
    }
    if (m_contentLeft == 0)
        done += take(m_tail, m_tailAt, done);
    m_left -= done;
    return done > 0 ? done : -1;
}

} // namespace http

} // namespace ostrel
