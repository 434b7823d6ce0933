// The event path: socket frames (one object, or an array of them in order) folded into the store's
// workspace data, as the realtime connection hands them over.

#include "core/event_fold.h"
#include "core/workspace_data.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    QList<QJsonObject> frames;
    if (doc.isObject())
        frames.append(doc.object());
    for (const QJsonValue v : doc.array())
        frames.append(v.toObject());
    ostrel::WorkspaceData workspace;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    for (const QJsonObject& frame : frames) {
        try {
            (void)ostrel::foldEvent(workspace, frame, QStringLiteral("U1"), now);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
