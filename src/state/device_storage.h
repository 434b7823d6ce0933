#pragma once
// Where per-device settings live and how their small JSON files are read and replaced.
//
// Writes run in the background, strictly one after another (so a later change always lands
// after an earlier one), and each replaces its file atomically through QSaveFile: a crash mid-way
// leaves the old file, never a torn one. A read first waits for writes still queued, so it always
// sees the latest change.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace ostrel {

// OSTREL_DEVICE_DIR when set and not empty; else $HOME/Library/Application Support/OSTREL when
// HOME is set and not empty; else ".". Reading never creates it.
[[nodiscard]] QString deviceStorageDir();

namespace device {

// The JSON object stored in path; nothing when the file is missing, unreadable, not JSON or not
// an object. Waits for queued writes first.
[[nodiscard]] std::optional<QJsonObject> readJsonObject(const QString& path);

// The same read, for use inside a queued write (no waiting: the queue is already serial).
[[nodiscard]] std::optional<QJsonObject> readJsonObjectNow(const QString& path);

// Creates the file's directory with its parents and replaces the file with bytes atomically.
// Returns false on any failure; the old file then stays as it was.
bool replaceFile(const QString& path, const QByteArray& bytes);

// Queues a write; writes run one at a time, in the order they were queued.
void enqueueWrite(std::function<void()> job);

// Blocks until every queued write has finished.
void waitForWrites();

} // namespace device
} // namespace ostrel
