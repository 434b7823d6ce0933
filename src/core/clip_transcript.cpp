#include "clip_transcript.h"

#include "json_read.h"

Caption Caption::fromJson(const QJsonObject& obj)
{
    Caption c;
    c.m_startMs = optInt(obj, "start_ms");
    c.m_text = optText(obj, "text");
    (void)optInt(obj, "end_ms");
    return c;
}

ClipTranscript ClipTranscript::fromJson(const QJsonObject& obj)
{
    ClipTranscript t;
    const QJsonObject transcription = optObject(obj, "transcription");
    try {
        t.m_status = optText(transcription, "status", QStringLiteral("none"));
        t.m_text = optText(transcription, "text");
    } catch (const DecodeError& e) {
        throw e.nestedIn(QStringLiteral("transcription"));
    }
    t.m_captions = optRecordList<Caption>(obj, "captions");
    return t;
}
