// Image files against a real kavro-server: a shared PNG shows as a thumbnail in the conversation's
// list, in a box of its final size from the first paint (the server's pixel size, fitted into
// 360x240), fetched with the Authorization header and drawn once decoded; a click opens the viewer,
// which zooms, downloads and closes on Escape. A file that only claims to be an image keeps its card.

#include "common/element_keys.h"
#include "common/notices.h"
#include "content/file_download.h"
#include "content/file_images.h"
#include "content/image_viewer.h"
#include "support/test_main.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"
#include "tst_live_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>

using namespace ostrel;
using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");
const QColor kPaint(200, 40, 60);

QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPaint);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, "png");
    return out.data();
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

// Gathers the regions a widget is asked to paint.
class PaintedRects : public QObject
{
public:
    QRegion region;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TstImageFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_uploads;
    QTemporaryDir m_saves;
    std::unique_ptr<ServerProcess> m_server;
    Member m_ada;
    std::unique_ptr<QWidget> m_window;
    MessagePane* m_pane = nullptr;

    // Shares a file of these bytes in #general and opens it again; the file as the store lists it.
    KavroFile share(const QString& name, const QByteArray& bytes)
    {
        const QString local = m_uploads.filePath(name);
        QFile f(local);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        f.close();
        if (outcome(m_ada.state->uploadFile(kGeneral, local)) != u"ok")
            return {};
        if (outcome(m_ada.state->select(kGeneral)) != u"ok")
            return {};
        KavroFile found;
        for (const Message& m : m_ada.state->currentMessages()) {
            for (const KavroFile& file : m_ada.state->filesFor(kGeneral, m.ts()))
                if (file.name() == name)
                    found = file;
        }
        return found;
    }

    [[nodiscard]] QRect rectOf(const QString& key) const
    {
        m_pane->list()->snapToBottom();
        return m_pane->list()->elementRect(key);
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(), m_server->log().constData());
        m_ada = signIn(*m_server, "ada@vennick.example", 3);
        QVERIFY(m_ada.state);
        QCOMPARE(outcome(m_ada.state->select(kGeneral)), QStringLiteral("ok"));
        FileDownload::setFolder(m_saves.path());
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_pane = new MessagePane(m_ada.state.get(), m_window.get());
        m_pane->setGeometry(m_window->rect());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        FileDownload::setFolder({});
        m_window.reset();
        m_ada = {};
        m_server.reset();
    }

    void thumbnailKeepsItsBoxAndOpensTheViewer()
    {
        // Decoding waits for a worker of the decoders' pool, which this test holds until it has looked at the
        // placeholder: were the picture decoded on the UI thread, it would arrive regardless.
        QThreadPool* pool = &FileImages::pool();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore hold;
        pool->start([&hold] { hold.acquire(); });
        const auto release = qScopeGuard([&] {
            hold.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
        });

        const QByteArray bytes = png({600, 300});
        const KavroFile file = share(QStringLiteral("chart.png"), bytes);
        QVERIFY(!file.id().isEmpty());
        QCOMPARE(file.imageSize(), QSize(600, 300));
        const QString key = keys::fileImage(file.id());
        const auto fetched = [&] {
            for (const QByteArray& head : m_ada.tap->requestHeads) {
                if (head.startsWith("GET /kavro/files/" + file.id().toUtf8() + " "))
                    return head;
            }
            return QByteArray();
        };

        // The first layout already holds the final box; the picture is still on its way.
        MessageList* list = m_pane->list();
        QTRY_VERIFY(!rectOf(key).isEmpty());
        const QRect placeholder = rectOf(key);
        QCOMPARE(FileImages::instance().state(file.id()), FileImages::State::loading);
        QCOMPARE(placeholder.size(), QSize(360, 180));
        const QColor before = list->viewport()->grab(placeholder).toImage().pixelColor(180, 90);
        QVERIFY(!near(before, kPaint));
        QVERIFY(rectOf(keys::file(file.id())).isEmpty()); // no card beside it
        QTRY_VERIFY(!fetched().isEmpty());
        QCoreApplication::processEvents(); // the answer is in; only the held decoder stands between
        QCOMPARE(FileImages::instance().state(file.id()), FileImages::State::loading);

        // Its arrival repaints that box alone: nothing else of the list is refreshed.
        PaintedRects painted;
        list->viewport()->installEventFilter(&painted);
        hold.release();
        QTRY_COMPARE_WITH_TIMEOUT(FileImages::instance().state(file.id()), FileImages::State::ready, 30000);
        QTRY_VERIFY(!painted.region.isEmpty());
        list->viewport()->removeEventFilter(&painted);
        QVERIFY2(placeholder.contains(painted.region.boundingRect()),
                 qPrintable(QStringLiteral("repainted %1,%2 %3x%4")
                                .arg(painted.region.boundingRect().x())
                                .arg(painted.region.boundingRect().y())
                                .arg(painted.region.boundingRect().width())
                                .arg(painted.region.boundingRect().height())));
        QTRY_VERIFY(near(list->viewport()->grab(rectOf(key)).toImage().pixelColor(180, 90), kPaint));
        QCOMPARE(rectOf(key), placeholder);

        const QByteArray token = m_ada.state->api()->token().toUtf8();
        QVERIFY(fetched().contains("\r\nAuthorization: Bearer " + token));
        QVERIFY(!fetched().contains("token="));

        // The viewer: the whole picture, fitted, zoomed, downloaded, closed with Escape.
        test::clickElement(list, key);
        QPointer<ImageViewer> viewer = m_window->findChild<ImageViewer*>(keys::imageViewer(file.id()));
        QVERIFY(viewer);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->isLoading(), 30000);
        QCOMPARE(viewer->picture().size(), QSize(600, 300));
        QVERIFY(viewer->isFitted());
        const QWidget* picture = viewer->findChild<QWidget*>(keys::imageViewerPicture);
        QVERIFY(picture);
        const QSize fitted = picture->size();
        QVERIFY2(fitted.width() <= 600 && std::abs(fitted.width() - 2 * fitted.height()) <= 2,
                 qPrintable(QStringLiteral("%1x%2").arg(fitted.width()).arg(fitted.height())));
        QTest::mouseClick(viewer->findChild<QPushButton*>(keys::imageViewerZoomIn), Qt::LeftButton);
        QVERIFY(!viewer->isFitted());
        QVERIFY(picture->width() > fitted.width());
        QTest::keyClick(viewer, Qt::Key_0);
        QCOMPARE(picture->size(), fitted);

        QTest::mouseClick(viewer->findChild<QPushButton*>(keys::imageViewerDownload), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Notices::shownIn(list), QStringLiteral("Downloaded chart.png"), 30000);
        QFile saved(m_saves.filePath(QStringLiteral("chart.png")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);

        QTest::keyClick(viewer, Qt::Key_Escape);
        QTRY_VERIFY(!viewer);
    }

    // Named as an image but not one: no size in its record, and after the failed decode its card.
    void aFalseImageKeepsItsCard()
    {
        const KavroFile file = share(QStringLiteral("notes.png"), "only words, no picture");
        QVERIFY(!file.id().isEmpty());
        QVERIFY(!file.imageSize().isValid());
        QTRY_VERIFY_WITH_TIMEOUT(!rectOf(keys::file(file.id())).isEmpty(), 30000);
        QVERIFY(rectOf(keys::fileImage(file.id())).isEmpty());
        QCOMPARE(FileImages::instance().state(file.id()), FileImages::State::failed);
    }
};

OSTREL_TEST_MAIN_WITH(TstImageFiles, QApplication)
#include "tst_image_files.moc"
