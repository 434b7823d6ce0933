#include "clip_transcript.h"

#include "json_read.h"

Caption Caption::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    Caption c;
    c.m_startMs = in.optInt("start_ms");
    c.m_text = in.optText("text");
    (void)in.optInt("end_ms");
    return c;
}

ClipTranscript ClipTranscript::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    ClipTranscript t;
    const QJsonObject transcription = in.optObject("transcription");
    try {
        JsonObjectReader inner(transcription);
        t.m_status = inner.optText("status", QStringLiteral("none"));
        t.m_text = inner.optText("text");
    } catch (const DecodeError& e) {
        throw e.nestedIn(QStringLiteral("transcription"));
    }
    t.m_captions = in.optRecordList<Caption>("captions");
    return t;
}
