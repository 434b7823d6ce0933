// Content that asks the server on its own: a canvas's link previews (fetched once per canvas id,
// nothing while pending or after a failure, a failing preview image left out) and a clip's
// transcript dialog (spinner, "No transcript" on failure or when empty, else summary, text and
// timed captions), against an in-process server.

#include "app_state.h"
#include "common/element_keys.h"
#include "common/spinner.h"
#include "content/canvas_unfurls_view.h"
#include "content/transcript_dialog.h"
#include "content/untrusted_images.h"
#include "kavro_api.h"
#include "support/http_stub.h"
#include "support/test_main.h"
#include "theme/fonts.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace ostrel;
using ostrel::test::HttpStub;
using ostrel::test::StubRequest;

namespace {

QByteArray png()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int requestsTo(const HttpStub& stub, const QByteArray& path)
{
    int n = 0;
    for (const StubRequest& r : stub.requests())
        n += r.path() == path ? 1 : 0;
    return n;
}

// The texts of the visible labels, in order; a label that might read its text as markup shows as
// "(rich)".
QStringList labelTexts(const QWidget* dialog)
{
    QStringList out;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        out.append(label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("(rich)"));
    return out;
}

} // namespace

class TstContentFetches : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void canvasPreviews();
    void transcript_data();
    void transcript();

private:
    HttpStub m_stub;
    std::unique_ptr<AppState> m_state;
};

void TstContentFetches::initTestCase()
{
    installAppFonts();
    QVERIFY(m_stub.listen());
}

void TstContentFetches::init()
{
    m_stub.clearRoutes();
    m_stub.clearRequests();
    auto* api = new KavroApi(m_stub.baseUrl());
    api->setToken(QStringLiteral("tok"));
    m_state = std::make_unique<AppState>(api);
}

void TstContentFetches::canvasPreviews()
{
    const QByteArray good = m_stub.baseUrl().toUtf8() + "/good.png";
    const QByteArray bad = m_stub.baseUrl().toUtf8() + "/bad.png";
    m_stub.on("GET", "/good.png", HttpStub::raw(200, png(), "image/png"));
    m_stub.on("GET", "/bad.png", HttpStub::raw(404, ""));
    m_stub.on("GET", "/kavro/canvas/CV1/unfurls",
              HttpStub::json(R"({"unfurls":[
                {"id":"u1","url":"https://a.example","title":"<b>A</b>","description":"about a","image_url":")" +
                             good + R"("},
                {"id":"u2","url":"https://b.example","title":"","image_url":")" +
                             bad + R"("}]})"));
    m_stub.on("GET", "/kavro/canvas/CV2/unfurls", HttpStub::json(500, R"({"error":"boom"})"));

    CanvasUnfurlsView view(m_state.get());
    view.resize(600, 10);
    view.setCanvasId("CV1");
    QCOMPARE(view.heightForWidth(600), 0); // nothing while pending
    QTRY_VERIFY(view.contentLayout().keys().contains(keys::canvasUnfurl("u2")));
    // Both images settle; the broken one is left out of its card, the other is drawn.
    QTRY_VERIFY(UntrustedImages::instance().state(QString::fromUtf8(bad)) == UntrustedImages::State::failed &&
                UntrustedImages::instance().state(QString::fromUtf8(good)) == UntrustedImages::State::ready);
    const MessageContentLayout& layout = view.contentLayout();
    QCOMPARE(layout.keys(), QStringList({keys::canvasUnfurl("u1"), keys::canvasUnfurl("u2")}));
    QVERIFY(layout.showsImage(QString::fromUtf8(good)));
    // The title is shown as typed; an empty one gives way to the address.
    QCOMPARE(layout.shownText(),
             QStringLiteral("<b>A</b>\nabout a\nhttps://a.example\nhttps://b.example\nhttps://b.example"));
    QVERIFY(layout.clickableAt(layout.elementRect(keys::canvasUnfurl("u1")).center()) == nullptr);
    const QRectF first = layout.elementRect(keys::canvasUnfurl("u1"));
    QVERIFY(first.height() >= 72 + 16); // the preview image sets the card's height
    QVERIFY(layout.elementRect(keys::canvasUnfurl("u2")).height() < first.height());

    // The same id never fetches again; another id does, and its failure shows nothing.
    view.setCanvasId("CV1");
    QCOMPARE(requestsTo(m_stub, "/kavro/canvas/CV1/unfurls"), 1);
    view.setCanvasId("CV2");
    QTRY_COMPARE(requestsTo(m_stub, "/kavro/canvas/CV2/unfurls"), 1);
    QTRY_COMPARE(view.heightForWidth(600), 0);
    QVERIFY(view.contentLayout().keys().isEmpty());
}

void TstContentFetches::transcript_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("shown"); // the body's texts, after the file name

    QTest::newRow("captions")
        << 200 << QByteArray(R"({"transcription":{"status":"complete","text":"Hello <i>all</i>"},
                                   "captions":[{"start_ms":1999,"text":"Hello"},{"start_ms":61000,"text":"<i>all</i>"}]})")
        << QStringList{"Transcript - 2 captions", "Hello <i>all</i>", "0:01", "Hello", "1:01", "<i>all</i>"};
    QTest::newRow("no captions") << 200
                                 << QByteArray(R"({"transcription":{"status":"complete","text":"Hi"}})")
                                 << QStringList{"Transcript", "Hi"};
    QTest::newRow("complete but empty")
        << 200 << QByteArray(R"({"transcription":{"status":"complete","text":""}})")
        << QStringList{"No transcript"};
    QTest::newRow("pending") << 200 << QByteArray(R"({"transcription":{"status":"processing","text":"x"}})")
                             << QStringList{"No transcript"};
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom"})") << QStringList{"No transcript"};
}

void TstContentFetches::transcript()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, shown);
    m_stub.on("GET", "/kavro/files/F1/transcript", HttpStub::json(status, answer));
    const KavroFile file =
        KavroFile::fromJson({{"id", "F1"}, {"name", "<b>standup</b>.webm"}, {"clip_kind", "camera"}});
    TranscriptDialog dialog(m_state->api(), file);
    QCOMPARE(dialog.objectName(), QStringLiteral("clip-transcript-dialog-F1")); // the exact key text
    QVERIFY(dialog.isLoading());
    dialog.show();
    // The common spinner turns while the answer is on its way, and goes with it.
    auto* spinner = dialog.findChild<Spinner*>(keys::transcriptLoading);
    QVERIFY(spinner && spinner->isSpinning());
    QTRY_VERIFY(!dialog.isLoading());
    QVERIFY(!spinner->isVisible());
    QCOMPARE(labelTexts(&dialog), QStringList{"<b>standup</b>.webm"} + shown);
    QCOMPARE(requestsTo(m_stub, "/kavro/files/F1/transcript"), 1);
}

OSTREL_GUI_TEST_MAIN(TstContentFetches)
#include "tst_content_fetches.moc"
