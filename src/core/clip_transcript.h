#pragma once
// The transcript of a clip with its timed captions.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace ostrel {

// A position in a clip as "m:ss": minutes unpadded, seconds two digits; negative counts as 0.
[[nodiscard]] QString clipClockLabel(qint64 seconds);

class Caption
{
public:
    Caption() = default;

    // Throws DecodeError when a key is present with the wrong type.
    [[nodiscard]] static Caption fromJson(const QJsonObject& obj);

    // Where the caption starts in the clip.
    [[nodiscard]] qint64 startMs() const { return m_startMs; }
    [[nodiscard]] const QString& text() const { return m_text; }
    // The start as "m:ss" (whole seconds, rounded down; minutes unpadded).
    [[nodiscard]] QString startLabel() const;

    bool operator==(const Caption&) const = default;

private:
    qint64 m_startMs = 0;
    QString m_text;
};

class ClipTranscript
{
public:
    ClipTranscript() = default;

    // Throws DecodeError when a key, or a key inside "transcription", has the wrong type.
    [[nodiscard]] static ClipTranscript fromJson(const QJsonObject& obj);

    // The transcription state as the server reports it; "none" when it sent none.
    [[nodiscard]] const QString& status() const { return m_status; }
    [[nodiscard]] const QString& text() const { return m_text; }
    // In the server's order.
    [[nodiscard]] const QList<Caption>& captions() const { return m_captions; }

    // Finished and not empty: only then is there anything to show.
    [[nodiscard]] bool hasTranscript() const;
    // "No transcript", "Transcript", or "Transcript - {n} caption(s)".
    [[nodiscard]] QString summary() const;

    bool operator==(const ClipTranscript&) const = default;

private:
    QString m_status = QStringLiteral("none");
    QString m_text;
    QList<Caption> m_captions;
};

} // namespace ostrel
