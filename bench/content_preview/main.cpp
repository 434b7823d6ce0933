// A scratch window for looking at message content: the content fixture in the light and the dark
// palette side by side, with block images served by an in-process server. Not part of the app.
//
// Usage: content_preview [--width PX] [--scroll PX] [--only N]
//   Xvfb :11 -screen 0 1400x900x24 &  DISPLAY=:11 content_preview --scroll 0 &
//   import -display :11 -window root shot.png

#include "content/content_context.h"
#include "content/message_content_view.h"
#include "content/untrusted_images.h"
#include "support/content_fixture.h"
#include "support/http_stub.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QNetworkProxy>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace ostrel;

namespace {

// Paints a 640 by 360 picture in memory, so the preview needs no image file on disk. The label is
// drawn with the app's text font, so the application object and installAppFonts() have to come
// before the call, as they do in main().
QByteArray picture()
{
    QImage image(640, 360, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 360);
    g.setColorAt(0, QColor(0x1264A3));
    g.setColorAt(1, QColor(0x2BAC76));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    p.setFont(textFont(48, QFont::Bold));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("graph"));
    // Painting ends before the image is encoded, so nothing is still drawing on it when save()
    // reads the pixels.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A column of the fixture's messages on one palette's surface.
class Column : public QWidget
{
public:
    // The column keeps a reference to the theme and hands its address to the views' context, so
    // the theme must outlive the column.
    Column(const OstrelTheme& theme, const QList<ContentSource>& messages, int only)
        : m_theme(theme)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(14);
        ContentContext context;
        context.theme = &theme;
        context.roster = test::contentRoster();
        context.conversations = test::contentConversations();
        context.images = &UntrustedImages::instance();
        for (int i = 0; i < messages.size(); ++i) {
            // The index counts from zero: -1 shows every message, 2 shows just the third, and an
            // index past the end leaves the column empty.
            if (only >= 0 && i != only)
                continue;
            auto* view = new MessageContentView(nullptr, this);
            view->setContext(context);
            view->setSource(messages.at(i));
            layout->addWidget(view);
        }
        // The stretch takes up the spare height, so a few short messages stay at the top at their
        // own size.
        layout->addStretch(1);
    }

protected:
    // Fills with the column's own theme, which is how two palettes can stand side by side in one
    // window.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_theme.surface);
    }

private:
    const OstrelTheme& m_theme;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installAppFonts();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

    QCommandLineParser args;
    args.addOption({"width", "column width", "px", "680"});
    args.addOption({"scroll", "scroll position", "px", "0"});
    args.addOption({"only", "show only message N", "n", "-1"});
    args.process(app);

    test::HttpStub stub;
    // Listening comes first because the fixture below is built from the server's base URL.
    if (!stub.listen())
        return 1;
    stub.on("GET", "/ok.png", test::HttpStub::raw(200, picture(), "image/png"));
    // Answers with status 200 but a body that is no image, so the failure comes from decoding and
    // not from the request.
    stub.on("GET", "/broken.png", test::HttpStub::raw(200, "<html>not a picture</html>", "text/html"));
    const QList<ContentSource> messages = test::contentFixture(stub.baseUrl());

    const int width = args.value("width").toInt();
    const int only = args.value("only").toInt();
    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    for (const OstrelPalette palette : {OstrelPalette::aubergineLight, OstrelPalette::dark}) {
        auto* column = new Column(OstrelTheme::forPalette(palette), messages, only);
        column->setFixedWidth(width);
        columns->addWidget(column);
    }
    QScrollArea scroll;
    scroll.setWidget(row);
    scroll.setWidgetResizable(true);
    scroll.setFrameShape(QFrame::NoFrame);
    // Two columns of 680 plus 20 to spare make 1380 pixels, which fits the 1400 pixel screen of
    // the usage above.
    scroll.resize(2 * width + 20, 900);
    scroll.move(0, 0);
    scroll.show();
    const int to = args.value("scroll").toInt();
    // A scroll bar clamps its value to its current range, which stays too small until the contents
    // are laid out, so the position is set a little after show().
    QTimer::singleShot(300, &scroll, [&scroll, to] { scroll.verticalScrollBar()->setValue(to); });
    return QApplication::exec();
}
