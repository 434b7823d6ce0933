/*
 * Saves a message's file to a path the member picks. start() cleans the suggested name, asks for
 * the path through the replaceable prompt or the system dialog, and hands a detached coroutine the
 * rest. That coroutine reports success itself; a failure leaves it as an exception and reaches the
 * handler given to startDetached().
 */
#include "content/file_download.h"

#include "common/notices.h"
#include "common/ui_log.h"
#include "detached.h"
#include "kavro_api.h"
#include "kavro_file.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace ostrel {
namespace {

FileDownload::SavePathPrompt& prompt()
{
    static FileDownload::SavePathPrompt p;
    return p;
}

QString askForPath(QWidget* parent, const QString& suggested)
{
    // An empty std::function tests false, which is how clearing the prompt brings the dialog back.
    if (prompt())
        return prompt()(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Download"), suggested);
}

// Parameters are taken by value because the coroutine frame must own them: start() returns while
// the transfer is still running.
QCoro::Task<> download(QPointer<QWidget> view, KavroApi* api, QString fileId, QString name, QString path)
{
    // If an exception leaves before commit(), QSaveFile's destructor drops the temporary file and
    // whatever was at `path` stays as it was.
    auto out = std::make_unique<QSaveFile>(path);
    if (!out->open(QIODevice::WriteOnly))
        throw std::runtime_error("the file could not be opened for writing");
    co_await api->downloadFile(fileId, out.get());
    if (!out->commit())
        throw std::runtime_error("the file could not be written");
    if (view)
        Notices::show(view, QStringLiteral("Downloaded ") + name);
}

} // namespace

void FileDownload::setSavePathPrompt(SavePathPrompt p)
{
    prompt() = std::move(p);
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

void FileDownload::start(QWidget* view, KavroApi* api, const KavroFile& file)
{
    if (!api)
        return;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString path = askForPath(view, QDir(folder).filePath(safeFileName(file.name())));
    if (path.isEmpty())
        return;
    // The view may be destroyed during the transfer; the QPointer then turns null and the notice
    // is skipped.
    QPointer<QWidget> guard(view);
    startDetached(download(guard, api, file.id(), file.name(), path), [guard](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            // The error's own words never hold the address: the token does not travel in it.
            qCDebug(lcUi, "download failed: %s", e.what());
        } catch (...) {
            qCDebug(lcUi, "download failed");
        }
        if (guard)
            Notices::show(guard, QStringLiteral("Download failed"));
    });
}

} // namespace ostrel
