#pragma once
// One upload in progress, shown above the composer's box once it has run for a second: the file's
// name, a progress bar and a cancel button. It watches the upload through its UploadProgress.

#include <QWidget>

class QProgressBar;
class QTimer;

namespace ostrel {

class UploadProgress;

class UploadStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 1000;

    // Hidden at first; shows itself after kShowAfterMs unless done() came first.
    UploadStrip(const QString& fileName, UploadProgress* progress, QWidget* parent = nullptr);

    // The upload has ended, one way or the other.
    void done();
    // Every byte has been sent (the server may still be taking the file in).
    [[nodiscard]] bool isFinished() const;
    // Out of view for good, though the upload is still followed until done().
    void close();

private:
    QProgressBar* m_bar;
    QTimer* m_showTimer;
    bool m_closed = false;
};

} // namespace ostrel
