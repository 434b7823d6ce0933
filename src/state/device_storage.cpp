/*
 * Picks the settings directory and does the file work for the per-device stores. Writers hand jobs
 * to a one-thread pool; readers on other threads drain that pool before opening a file, which is
 * how they see the latest change.
 */
#include "device_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>

namespace ostrel {

QString deviceStorageDir()
{
    const QString configured = qEnvironmentVariable("OSTREL_DEVICE_DIR");
    if (!configured.isEmpty())
        return configured;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home + QStringLiteral("/Library/Application Support/OSTREL");
    return QStringLiteral(".");
}

namespace device {
namespace {

// A single worker thread: queued writes never overlap, and they run in queue order. It is
// destroyed at exit only after the writes still queued have finished.
QThreadPool& writerPool()
{
    static QThreadPool pool;
    // The static initializer runs once, so the limit is set before the pool is first handed out
    // and before any job can start.
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

} // namespace

std::optional<QJsonObject> readJsonObjectNow(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Must not be called from inside a queued job: it would wait for the very job it runs in and never
// return.
std::optional<QJsonObject> readJsonObject(const QString& path)
{
    waitForWrites();
    return readJsonObjectNow(path);
}

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place only at commit(), so the early
    // returns leave the old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void enqueueWrite(std::function<void()> job)
{
    writerPool().start(std::move(job));
}

void waitForWrites()
{
    writerPool().waitForDone();
}

} // namespace device
} // namespace ostrel
