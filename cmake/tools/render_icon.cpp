// Renders the scalable launcher icon into square PNGs for the fixed-size icon theme folders.
//   render_icon ICON.svg OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE/apps/<name>.png for each SIZE

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Rasterises one SVG at each requested size in turn and stops at the first failure, so PNGs
// written for earlier sizes stay on disk; bad arguments exit with 2, read or write failures with
// 1.
int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fputs("usage: render_icon ICON.svg OUT_DIR SIZE...\n", stderr);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    // Only the last suffix is dropped, so a dotted name survives: a.b.svg becomes a.b.png.
    const QString name = QFileInfo(source).completeBaseName() + QStringLiteral(".png");
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "render_icon: not a size: %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show through wherever the drawing
        // is transparent.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        // %2 is filled in twice, so size 48 gives OUT_DIR/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        if (!QDir().mkpath(dir) || !image.save(dir + u'/' + name, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(dir + u'/' + name));
            return 1;
        }
    }
    return 0;
}
