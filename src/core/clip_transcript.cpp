/*
 * Decodes a clip's transcript with its captions and words the short labels shown for them.
 * ClipTranscript::fromJson reads the status and text from the nested "transcription" object but
 * the captions from the outer one, and summary mentions captions only once hasTranscript holds.
 */
#include "clip_transcript.h"

#include "json_read.h"

#include <algorithm>

namespace ostrel {

// The end time is read but not kept; reading it still makes a wrong type there throw.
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
        // The inner reader starts at the nested object, so the outer key is added to its error
        // here.
        throw e.nestedIn(QStringLiteral("transcription"));
    }
    t.m_captions = in.optRecordList<Caption>("captions");
    return t;
}

QString clipClockLabel(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    // There is no hour part: 65 gives "1:05" and 3600 gives "60:00".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Caption::startLabel() const
{
    // Rounded down, so a caption never shows a second it has not reached.
    return clipClockLabel(m_startMs / 1000);
}

bool ClipTranscript::hasTranscript() const
{
    return m_status == u"complete" && !m_text.isEmpty();
}

QString ClipTranscript::summary() const
{
    if (!hasTranscript())
        return QStringLiteral("No transcript");
    if (m_captions.isEmpty())
        return QStringLiteral("Transcript");
    if (m_captions.size() == 1)
        return QStringLiteral("Transcript - 1 caption");
    return QStringLiteral("Transcript - %1 captions").arg(m_captions.size());
}

} // namespace ostrel
