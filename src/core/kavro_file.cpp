#include "kavro_file.h"

#include "json_read.h"

KavroFile KavroFile::fromJson(const QJsonObject& obj)
{
    KavroFile f;
    f.m_id = requireText(obj, "id");
    f.m_name = optText(obj, "name", QStringLiteral("file"));
    f.m_mimetype = optText(obj, "mimetype");
    f.m_size = optInt(obj, "size");
    f.m_messageTs = optText(obj, "message_ts");
    f.m_durationMs = optInt(obj, "duration_ms");
    f.m_clipKind = optText(obj, "clip_kind");
    f.m_hasTranscript = optBool(obj, "has_transcript");
    f.m_previewable = optBool(obj, "previewable");
    return f;
}
