/*
 * Builds a file record from server JSON and derives from it what the file's card shows: icon, size
 * and duration text, thumbnail box and preview state. fromJson fills the fields once; the other
 * methods here are const and work their answer out from those fields at each call. isClip is the
 * switch they share: a clip gets a clip icon and label, and no thumbnail or too-large state,
 * whatever its mime type or name.
 */
#include "kavro_file.h"

#include "clip_transcript.h"
#include "json_read.h"

#include <algorithm>

namespace ostrel {
namespace {

// Sides beyond what any image header can hold are a broken record.
constexpr qint64 kMaxImageSide = 65535;

} // namespace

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
    // Both or neither: a size with a side missing or not positive is no size.
    const qint64 width = in.optInt("image_width");
    const qint64 height = in.optInt("image_height");
    // The cap is tested on the 64-bit values before the casts, so a huge number cannot shrink into
    // a plausible int. When the test fails, m_imageSize keeps QSize's invalid default, which
    // thumbnailSize checks for.
    if (width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide)
        f.m_imageSize = QSize(int(width), int(height));
    return f;
}

bool KavroFile::isClip() const
{
    return !m_clipKind.isEmpty() || m_durationMs > 0;
}

bool KavroFile::isImage() const
{
    return m_mimetype.startsWith(u"image/");
}

bool KavroFile::hasThumbnail() const
{
    // Exact types, narrower than isImage: "image/svg+xml" gets the image icon but no thumbnail.
    return !isClip() && (m_mimetype == u"image/png" || m_mimetype == u"image/jpeg" ||
                         m_mimetype == u"image/gif" || m_mimetype == u"image/webp");
}

QSize KavroFile::thumbnailSize() const
{
    if (!m_imageSize.isValid())
        return kThumbnailBox;
    if (m_imageSize.width() <= kThumbnailBox.width() && m_imageSize.height() <= kThumbnailBox.height())
        return m_imageSize;
    const QSize fitted = m_imageSize.scaled(kThumbnailBox, Qt::KeepAspectRatio);
    // A very flat picture can scale to nothing: 10000x10 fits as 360x0, raised here to 360x1.
    return QSize(std::max(1, fitted.width()), std::max(1, fitted.height()));
}

bool KavroFile::isOfficeDoc() const
{
    const qsizetype dot = m_name.lastIndexOf(u'.');
    // Without this exit sliced(0) would return the whole name, and a file called just "pdf" would
    // count as a document.
    if (dot < 0)
        return false;
    const QString ext = m_name.sliced(dot + 1).toLower();
    for (const char16_t* known : {u"doc", u"docx", u"xls", u"xlsx", u"ppt", u"pptx", u"pdf"}) {
        if (ext == QStringView(known))
            return true;
    }
    return false;
}

bool KavroFile::isTooLargeToPreview() const
{
    return !isClip() && isOfficeDoc() && !m_previewable;
}

KavroFile::Icon KavroFile::icon() const
{
    if (isClip()) {
        if (m_clipKind == u"camera")
            return Icon::videoCamera;
        if (m_clipKind == u"screen")
            return Icon::screenShare;
        // Any other kind, or a duration without a kind, counts as sound.
        return Icon::soundWave;
    }
    return isImage() ? Icon::image : Icon::document;
}

QString KavroFile::sizeLabel() const
{
    const qint64 size = std::max<qint64>(m_size, 0);
    if (size < 1024)
        return QStringLiteral("%1 B").arg(size);
    if (size >= 1048576)
        return QStringLiteral("%1 MB").arg(double(size) / 1048576.0, 0, 'f', 1);
    // 1536 bytes give 2048 / 1024 = 2 KB, 1535 bytes give 1 KB.
    return QStringLiteral("%1 KB").arg((size + 512) / 1024); // halves round up
}

QString KavroFile::durationLabel() const
{
    return clipClockLabel((std::max<qint64>(m_durationMs, 0) + 500) / 1000); // halves round up
}

QString KavroFile::clipLabel() const
{
    if (m_clipKind == u"camera")
        return QStringLiteral("Camera clip - ") + durationLabel();
    if (m_clipKind == u"screen")
        return QStringLiteral("Screen recording - ") + durationLabel();
    return QStringLiteral("Audio clip - ") + durationLabel();
}

QString KavroFile::detailLabel() const
{
    if (isClip())
        return clipLabel();
    return (m_mimetype.isEmpty() ? QStringLiteral("file") : m_mimetype) + QStringLiteral(" - ") + sizeLabel();
}

} // namespace ostrel
