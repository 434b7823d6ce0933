#pragma once
// The in-app viewer of an image file (key "image-viewer-{id}"): the picture fitted to the window,
// zoomed with the buttons, Ctrl and the wheel, or "+", "-" and "0"; Escape closes; "Download"
// saves the file as its card's download does. The thumbnail stands in while the whole picture is
// fetched and decoded off the UI thread.

#include "kavro_file.h"

#include <QCoroTask>
#include <QDialog>
#include <QImage>

class QLabel;
class QScrollArea;

namespace ostrel {

class KavroApi;

class ImageViewer : public QDialog
{
    Q_OBJECT
public:
    static constexpr qreal kMinZoom = 0.1;
    static constexpr qreal kMaxZoom = 8.0;
    static constexpr qreal kZoomStep = 1.25;

    ImageViewer(KavroApi* api, const KavroFile& file, QWidget* parent = nullptr);

    // Opens a viewer for `file` over `parent`; it deletes itself when closed.
    static ImageViewer* openFor(KavroApi* api, const KavroFile& file, QWidget* parent);

    // The picture shown now (the thumbnail until the whole one arrives), and at what scale.
    [[nodiscard]] const QImage& picture() const { return m_image; }
    [[nodiscard]] qreal zoom() const { return m_zoom; }
    [[nodiscard]] bool isFitted() const { return m_fitted; }
    // While the whole picture is on its way.
    [[nodiscard]] bool isLoading() const { return m_loading; }

    void zoomBy(qreal factor);
    void fit();

signals:
    // The whole picture arrived (or could not be had).
    void loaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> load(KavroApi* api, KavroFile file);
    void showPicture(QImage image);
    void apply();
    [[nodiscard]] qreal fittedZoom() const;

    KavroFile m_file;
    QScrollArea* m_scroll;
    QWidget* m_canvas;
    QLabel* m_status;
    QImage m_image;
    // Device-independent pixels per image pixel of a thumbnail decoded for a denser screen.
    qreal m_imageScale = 1;
    qreal m_zoom = 1;
    bool m_fitted = true;
    bool m_loading = true;
};

} // namespace ostrel
