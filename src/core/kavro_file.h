#pragma once
// A file attached to a message; clips are files with a duration and a clip kind.

#include <QJsonObject>
#include <QSize>
#include <QString>

namespace ostrel {

class KavroFile
{
public:
    KavroFile() = default;

    // Throws DecodeError when "id" is missing or any key has the wrong type.
    [[nodiscard]] static KavroFile fromJson(const QJsonObject& obj);

    // Also the id in download and transcript paths.
    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& mimetype() const { return m_mimetype; }
    // In bytes.
    [[nodiscard]] qint64 size() const { return m_size; }
    [[nodiscard]] const QString& messageTs() const { return m_messageTs; }
    [[nodiscard]] qint64 durationMs() const { return m_durationMs; }
    // For instance "screen" for a screen recording; empty for ordinary files.
    [[nodiscard]] const QString& clipKind() const { return m_clipKind; }
    [[nodiscard]] bool hasTranscript() const { return m_hasTranscript; }
    [[nodiscard]] bool previewable() const { return m_previewable; }
    // The pixel size the server read from an image's header; invalid when it gave none.
    [[nodiscard]] QSize imageSize() const { return m_imageSize; }

    // The picture of the kind icon on the file's card.
    enum class Icon { videoCamera, screenShare, soundWave, image, document };

    // A recording: it has a clip kind or a positive duration.
    [[nodiscard]] bool isClip() const;
    // The mime type starts with "image/".
    [[nodiscard]] bool isImage() const;
    // A PNG, JPEG, GIF or WebP picture, shown as a thumbnail instead of a card.
    [[nodiscard]] bool hasThumbnail() const;
    // The thumbnail's box: the image's size fitted into kThumbnailBox with its aspect kept (never
    // enlarged, at least one pixel a side), or the whole box when the size is unknown.
    [[nodiscard]] QSize thumbnailSize() const;
    static constexpr QSize kThumbnailBox{360, 240};
    // The name ends in "." and doc, docx, xls, xlsx, ppt, pptx or pdf, in any case.
    [[nodiscard]] bool isOfficeDoc() const;
    // A document that is not a clip and that the server will not preview: the card says so.
    [[nodiscard]] bool isTooLargeToPreview() const;
    [[nodiscard]] Icon icon() const;
    // "1023 B", "2 KB" (rounded), "1.0 MB" (one decimal).
    [[nodiscard]] QString sizeLabel() const;
    // "m:ss", the duration rounded to the nearest second.
    [[nodiscard]] QString durationLabel() const;
    // "Camera clip - 0:05", "Screen recording - 0:05" or "Audio clip - 0:05".
    [[nodiscard]] QString clipLabel() const;
    // The card's second line: the clip label for a clip, else "{mime type} - {size}" ("file" for no
    // mime type).
    [[nodiscard]] QString detailLabel() const;

    bool operator==(const KavroFile&) const = default;

private:
    QString m_id;
    QString m_name = QStringLiteral("file");
    QString m_mimetype;
    qint64 m_size = 0;
    QString m_messageTs;
    qint64 m_durationMs = 0;
    QString m_clipKind;
    bool m_hasTranscript = false;
    bool m_previewable = false;
    QSize m_imageSize;
};

} // namespace ostrel
