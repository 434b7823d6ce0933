#include "content/file_download.h"

#include "common/choice_dialog.h"
#include "common/element_keys.h"
#include "common/notices.h"
#include "common/ui_log.h"
#include "detached.h"
#include "kavro_api.h"
#include "kavro_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace ostrel {
namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

// The paths downloads are writing to now, with how many write there ("Replace" over one still
// arriving): taken, though nothing is there until they end.
QHash<QString, int>& pathsInFlight()
{
    static QHash<QString, int> paths;
    return paths;
}

void releasePath(const QString& path)
{
    auto& paths = pathsInFlight();
    if (const auto it = paths.find(path); it != paths.end() && --*it <= 0)
        paths.erase(it);
}

bool isTaken(const QString& path)
{
    return QFileInfo::exists(path) || pathsInFlight().contains(path);
}

// The save file that tells the downloads list how far it has come.
class ReportingSaveFile : public QSaveFile
{
public:
    ReportingSaveFile(const QString& path, QString fileId, qint64 size)
        : QSaveFile(path)
        , m_fileId(std::move(fileId))
        , m_size(size)
    {}

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 written = QSaveFile::writeData(data, length);
        if (written > 0) {
            m_written += written;
            if (m_size > 0)
                DownloadsInProgress::instance().set(m_fileId,
                                                    std::min(1.0, qreal(m_written) / qreal(m_size)));
        }
        return written;
    }

private:
    QString m_fileId;
    qint64 m_size;
    qint64 m_written = 0;
};

QCoro::Task<> download(QPointer<QWidget> window, KavroApi* api, KavroFile file, QString path)
{
    auto out = std::make_unique<ReportingSaveFile>(path, file.id(), file.size());
    if (!out->open(QIODevice::WriteOnly))
        throw std::runtime_error("the file could not be opened for writing");
    co_await api->downloadFile(file.id(), out.get());
    if (!out->commit())
        throw std::runtime_error("the file could not be written");
    releasePath(path);
    DownloadsInProgress::instance().finish(file.id());
    if (!window)
        co_return;
    const QString folder = QFileInfo(path).absolutePath();
    Notices::show(window, QStringLiteral("Downloaded ") + QFileInfo(path).fileName(),
                  QStringLiteral("Show in folder"),
                  [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
}

void run(QWidget* view, KavroApi* api, const KavroFile& file, const QString& path)
{
    // The notice goes to the window: the view that asked may be replaced before the file arrives.
    QPointer<QWidget> window(view ? view->window() : nullptr);
    const QString id = file.id();
    DownloadsInProgress::instance().set(id, 0);
    ++pathsInFlight()[path];
    startDetached(download(window, api, file, path), [window, id, path](std::exception_ptr failure) {
        releasePath(path);
        DownloadsInProgress::instance().finish(id);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            // The error's own words never hold the address: the token does not travel in it.
            qCDebug(lcUi, "download failed: %s", e.what());
        } catch (...) {
            qCDebug(lcUi, "download failed");
        }
        if (window)
            Notices::show(window, QStringLiteral("Download failed"));
    });
}

} // namespace

DownloadsInProgress& DownloadsInProgress::instance()
{
    static DownloadsInProgress* downloads = new DownloadsInProgress;
    return *downloads;
}

void DownloadsInProgress::set(const QString& fileId, qreal fraction)
{
    const auto it = m_progress.constFind(fileId);
    if (it != m_progress.cend() && *it == fraction)
        return;
    m_progress.insert(fileId, fraction);
    emit changed(fileId);
}

void DownloadsInProgress::finish(const QString& fileId)
{
    if (m_progress.remove(fileId))
        emit changed(fileId);
}

QString FileDownload::folder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

void FileDownload::setFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString FileDownload::safeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\')
            out.clear(); // keep only the last path part
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            out.append(c);
    }
    // Trimming comes before the dot checks, so "a/ .. " becomes ".." and then "download"; "docs/"
    // is emptied by its separator and ends the same way.
    out = out.trimmed();
    if (out.isEmpty() || out == u"." || out == u"..")
        return QStringLiteral("download");
    return out;
}

QString FileDownload::freeName(const QString& folder, const QString& name)
{
    // "report.pdf" gives "report (1).pdf"; a name without a stem (".env") or an extension keeps
    // the number at its end.
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!isTaken(dir.filePath(candidate)))
            return candidate;
    }
}

void FileDownload::start(QWidget* view, KavroApi* api, const KavroFile& file)
{
    if (!api || DownloadsInProgress::instance().contains(file.id()))
        return;
    const QString folder = FileDownload::folder();
    QDir().mkpath(folder);
    const QString name = safeFileName(file.name());
    const QString path = QDir(folder).filePath(name);
    if (!isTaken(path)) {
        run(view, api, file, path);
        return;
    }
    // The api lives as long as the store; the question is answered while the view may be gone.
    QPointer<KavroApi> client(api);
    QPointer<QWidget> asker(view ? view->window() : nullptr);
    ChoiceDialog::ask(
        view ? view->window() : nullptr, keys::downloadExistsDialog,
        QStringLiteral("Replace \"%1\"?").arg(name),
        QStringLiteral("A file with this name is already in %1.").arg(QDir::toNativeSeparators(folder)),
        {{keys::downloadReplace, QStringLiteral("Replace")},
         {keys::downloadKeepBoth, QStringLiteral("Keep both"), ChoiceDialog::Tone::confirm}},
        [client, asker, file, folder, name, path](const QString& answer) {
            if (!client || DownloadsInProgress::instance().contains(file.id()))
                return;
            const QString target =
                answer == keys::downloadReplace ? path : QDir(folder).filePath(freeName(folder, name));
            run(asker, client, file, target);
        });
}

} // namespace ostrel
