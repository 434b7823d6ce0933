#pragma once
// The file card's download: the file goes to the member's Downloads folder under its own name,
// fetched inside the app with the member's Authorization header and streamed to a temporary file
// that takes the name only when every byte has arrived. When a file of that name is already there,
// the member is asked first: "Replace" it, or "Keep both" (the new one gets the first free
// "name (n).ext"). While it runs, every card of the file shows its progress; at the end the window
// of the view that asked shows "Downloaded {name}" with "Show in folder", or "Download failed". No
// address that carries the token is built, shown, copied or logged.

#include <QHash>
#include <QObject>
#include <QString>

class QWidget;

namespace ostrel {

class KavroApi;
class KavroFile;

class FileDownload
{
public:
    // Starts the download of `file` for `view`. A file already on its way is not fetched twice.
    static void start(QWidget* view, KavroApi* api, const KavroFile& file);

    // The folder downloads go to: the member's Downloads folder (their home when there is none),
    // or the one a test gave; an empty folder puts the member's back.
    [[nodiscard]] static QString folder();
    static void setFolder(const QString& folder);

    // The file's name as a safe default: its last path part only, without control characters or
    // separators, never "." or ".." ("download" when nothing is left).
    [[nodiscard]] static QString safeFileName(const QString& name);
    // The first of "name (1).ext", "name (2).ext", ... that neither exists in `folder` nor is being
    // downloaded to.
    [[nodiscard]] static QString freeName(const QString& folder, const QString& name);
};

// The downloads under way, by file id, for every card that shows one of their files.
class DownloadsInProgress : public QObject
{
    Q_OBJECT
public:
    [[nodiscard]] static DownloadsInProgress& instance();

    // File id to the part that has arrived, 0 to 1.
    [[nodiscard]] const QHash<QString, qreal>& all() const { return m_progress; }
    [[nodiscard]] bool contains(const QString& fileId) const { return m_progress.contains(fileId); }

    void set(const QString& fileId, qreal fraction);
    void finish(const QString& fileId);

signals:
    // A download started, moved on or ended.
    void changed(const QString& fileId);

private:
    using QObject::QObject;
    QHash<QString, qreal> m_progress;
};

} // namespace ostrel
