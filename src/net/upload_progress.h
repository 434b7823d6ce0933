#pragma once
// Watches one upload and can stop it: the bytes sent so far, and cancel(), which aborts the request
// (the upload then fails with OperationCanceledError). Made by whoever shows the upload; the upload
// only reports to it while it exists.

#include <QObject>

namespace ostrel {

class UploadProgress : public QObject
{
    Q_OBJECT
public:
    explicit UploadProgress(QObject* parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] qint64 sent() const { return m_sent; }
    [[nodiscard]] qint64 total() const { return m_total; }
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

    // Stops the upload; a second call does nothing.
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        emit cancelRequested();
    }

    // Called by the upload as its body goes out.
    void report(qint64 sent, qint64 total)
    {
        m_sent = sent;
        m_total = total;
        emit progressed(sent, total);
    }

signals:
    void progressed(qint64 sent, qint64 total);
    void cancelRequested();

private:
    qint64 m_sent = 0;
    qint64 m_total = 0;
    bool m_cancelled = false;
};

} // namespace ostrel
