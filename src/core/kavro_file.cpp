#include "kavro_file.h"

#include "json_read.h"

KavroFile KavroFile::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    KavroFile f;
    f.m_id = in.requireText("id");
    f.m_name = in.optText("name", QStringLiteral("file"));
    f.m_mimetype = in.optText("mimetype");
    f.m_size = in.optInt("size");
    f.m_messageTs = in.optText("message_ts");
    f.m_durationMs = in.optInt("duration_ms");
    f.m_clipKind = in.optText("clip_kind");
    f.m_hasTranscript = in.optBool("has_transcript");
    f.m_previewable = in.optBool("previewable");
    return f;
}
