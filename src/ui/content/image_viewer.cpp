/*
 * Shows one picture in a scroll area whose canvas is resized to the zoom, so scrolling and
 * painting need no zoom arithmetic of their own. The constructor builds the widgets, puts up a
 * cached thumbnail if one is ready and then starts load(), which swaps in the whole picture.
 * Pictures enter through showPicture(), and picture, zoom and window changes meet in apply(),
 * which derives the canvas size from m_image, m_imageScale and m_zoom. While m_fitted is set, the
 * zoom is worked out again on every apply(); zoomBy() clears the flag and fit() sets it.
 */
#include "content/image_viewer.h"

#include "common/dialog_frame.h"
#include "common/element_keys.h"
#include "content/file_download.h"
#include "content/file_images.h"
#include "detached.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ostrel {
namespace {

// The painted picture inside the scroll area, sized to the image at the viewer's zoom.
class ImageCanvas : public QWidget
{
public:
    // The pointer refers to the viewer's own m_image, so a new picture is seen at the next paint
    // without telling the canvas.
    explicit ImageCanvas(const QImage* image)
        : m_image(image)
    {
        setObjectName(keys::imageViewerPicture);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image->isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image is stretched over the whole widget, which makes the widget's size the zoom.
        p.drawImage(rect(), *m_image);
    }

private:
    const QImage* m_image;
};

QPushButton* toolButton(const QString& text, QLatin1StringView key)
{
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    // Without focus on the buttons, a click on one does not take the keyboard away from the
    // viewer's zoom keys.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ImageViewer::ImageViewer(KavroApi* api, const KavroFile& file, QWidget* parent)
    : QDialog(parent)
    , m_file(file)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    setObjectName(keys::imageViewer(file.id()));
    QVBoxLayout* layout = frameDialog(this, file.name(), metrics::dialogGapWide);

    auto* bar = new QHBoxLayout;
    QLabel* name = plainLabel(file.name(), TextStyle::bodyStrong.font(), theme.text);
    name->setWordWrap(false);
    bar->addWidget(name, 1);
    auto* zoomOut = toolButton(QStringLiteral("\u2212"), keys::imageViewerZoomOut);
    zoomOut->setToolTip(QStringLiteral("Zoom out"));
    auto* fitButton = toolButton(QStringLiteral("Fit"), keys::imageViewerFit);
    auto* zoomIn = toolButton(QStringLiteral("+"), keys::imageViewerZoomIn);
    zoomIn->setToolTip(QStringLiteral("Zoom in"));
    auto* download = toolButton(QStringLiteral("Download"), keys::imageViewerDownload);
    for (QPushButton* b : {zoomOut, fitButton, zoomIn, download})
        bar->addWidget(b);
    layout->addLayout(bar);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAlignment(Qt::AlignCenter);
    // The scroll area must not size the canvas itself, since apply() does that.
    m_scroll->setWidgetResizable(false);
    m_canvas = new ImageCanvas(&m_image);
    m_scroll->setWidget(m_canvas);
    // Wheel events arrive at the viewport, so they have to be caught there before the scroll area
    // scrolls.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);
    m_status = plainLabel(QString(), TextStyle::small.font(), theme.textMuted);
    m_status->hide();
    layout->addWidget(m_status);

    // Dividing by the same step makes one zoom out undo one zoom in, as long as neither limit is
    // reached: 1 to 1.25 and back to 1.
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoomBy(1 / kZoomStep); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { zoomBy(kZoomStep); });
    connect(fitButton, &QPushButton::clicked, this, &ImageViewer::fit);
    // The parent may be destroyed while the viewer's button still exists, so it is tracked, and
    // the viewer itself stands in when it is gone.
    QPointer<QWidget> owner(parent);
    connect(download, &QPushButton::clicked, this, [this, api, owner] {
        // Progress and the outcome go to the window the viewer was opened from.
        FileDownload::start(owner ? owner.data() : this, api, m_file);
    });

    // Most of the screen the parent is on, never more than the picture needs at a zoom of 1.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * 0.85 : QSize(1024, 768);
    // The upper bound is applied first, then the lower: a 1920 by 1040 screen area gives 1632 by
    // 884, which becomes 1280 by 884.
    resize(room.boundedTo(QSize(1280, 900)).expandedTo(QSize(480, 360)));

    FileImages& images = FileImages::instance();
    if (images.state(file.id()) == FileImages::State::ready) {
        // Shown at the picture's own size (when the record gives it) until the whole one arrives.
        const QImage thumbnail = images.image(file.id());
        // The scale must be set before showPicture(), which divides by it. A 720 pixel wide
        // thumbnail of a 3600 pixel wide picture gets 0.2, so its natural width is 720 / 0.2 =
        // 3600. With no recorded size, 720 pixels at a thumbnailScale() of 2 count as 360.
        m_imageScale = file.imageSize().isValid() ? qreal(thumbnail.width()) / file.imageSize().width()
                                                  : FileImages::thumbnailScale();
        showPicture(thumbnail);
    }
    QPointer<ImageViewer> self(this);
    // Started last because load() and its failure handler use the widgets made above. The handler
    // may run after the viewer is gone, hence the guarded pointer. If a thumbnail is already
    // showing, it stays and no message appears; loaded() is emitted either way.
    startDetached(this, load(api, file), [self](std::exception_ptr) {
        if (!self)
            return;
        self->m_loading = false;
        if (self->m_image.isNull()) {
            self->m_status->setText(QStringLiteral("The picture could not be shown"));
            self->m_status->show();
        }
        emit self->loaded();
    });
}

ImageViewer* ImageViewer::openFor(KavroApi* api, const KavroFile& file, QWidget* parent)
{
    auto* viewer = new ImageViewer(api, file, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so a caller that keeps the returned pointer must allow for the
    // viewer deleting itself on close.
    viewer->open();
    return viewer;
}

QCoro::Task<> ImageViewer::load(KavroApi* api, KavroFile file)
{
    QPointer<ImageViewer> self(this);
    QImage whole = co_await FileImages::fetchWhole(api, std::move(file));
    // The viewer can be closed during the await, and no member may be touched after that.
    if (!self)
        co_return;
    // Throwing sends an undecodable picture down the same path as a failed fetch: the handler
    // given in the constructor.
    if (whole.isNull())
        throw std::runtime_error("the picture could not be decoded");
    m_loading = false;
    // The whole picture is measured in its own pixels. m_zoom and m_fitted are left as they are,
    // so a zoom chosen over the thumbnail carries over.
    m_imageScale = 1;
    showPicture(std::move(whole));
    emit loaded();
}

void ImageViewer::showPicture(QImage image)
{
    m_image = std::move(image);
    apply();
}

qreal ImageViewer::fittedZoom() const
{
    if (m_image.isNull())
        return 1;
    const QSizeF natural = QSizeF(m_image.size()) / m_imageScale;
    // This is the viewport's size as if no scroll bars were shown, so the result does not depend
    // on whether they are visible now. Natural 2400 by 1200 in a room of 1200 by 800 gives min(1,
    // 0.5, 0.67) = 0.5.
    const QSizeF room = m_scroll->maximumViewportSize();
    if (natural.isEmpty() || room.isEmpty())
        return 1;
    // Fitting never enlarges a picture smaller than the window.
    return std::min({1.0, room.width() / natural.width(), room.height() / natural.height()});
}

void ImageViewer::apply()
{
    if (m_fitted)
        m_zoom = fittedZoom();
    const QSizeF natural = QSizeF(m_image.size()) / m_imageScale;
    // With no picture yet the natural size is empty and the canvas becomes 1 by 1.
    m_canvas->resize((natural * m_zoom).toSize().expandedTo(QSize(1, 1)));
    // A replaced picture can leave the canvas size unchanged, and then resize() alone would not
    // repaint it.
    m_canvas->update();
}

void ImageViewer::zoomBy(qreal factor)
{
    // Leaving fitted mode first keeps apply() from overwriting the new zoom with the fitted one.
    m_fitted = false;
    m_zoom = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom);
    apply();
}

void ImageViewer::fit()
{
    m_fitted = true;
    apply();
}

void ImageViewer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(kZoomStep);
        return;
    case Qt::Key_Minus:
        zoomBy(1 / kZoomStep);
        return;
    case Qt::Key_0:
        fit();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event); // Escape closes
}

void ImageViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A zoom the member chose survives a change of window size.
    if (m_fitted)
        apply();
}

bool ImageViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A usual wheel notch reports 120, so 240 gives two steps and a factor of 1.25
            // squared, 1.5625; turning back gives negative steps and a factor below 1.
            const int steps = wheel->angleDelta().y() / 120;
            if (steps != 0)
                zoomBy(std::pow(kZoomStep, steps));
            // With Ctrl held the event is consumed even when the zoom did not change, so the
            // picture does not scroll as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ostrel
