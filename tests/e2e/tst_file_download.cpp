// The file card's download against a real kavro-server: the bytes saved equal the bytes uploaded,
// the request carries the Authorization header and no token in its address, the server's log never
// sees the token, a failed download leaves the chosen file as it was, and a cancelled dialog sends
// nothing.

#include "common/element_keys.h"
#include "common/notices.h"
#include "content/file_download.h"
#include "content/message_content_view.h"
#include "support/test_main.h"
#include "tst_live_fixture.h"

#include <QFile>
#include <QFileInfo>

using namespace ostrel;
using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");

} // namespace

// One server and one signed-in member serve all the tests here. Qt Test runs the private slots in
// the order they are declared, and what one test leaves in the tap or on disk is still there for
// the next, so each test clears the recorded heads before its click.
class TstFileDownload : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Apart from the server's own data directory, so a listing shows just what the tests and
    // downloads put there.
    QTemporaryDir m_saves;
    std::unique_ptr<ServerProcess> m_server;
    Member m_ada;

    // The heads of the download requests the client sent.
    [[nodiscard]] QList<QByteArray> downloads() const
    {
        QList<QByteArray> out;
        for (const QByteArray& head : m_ada.tap->requestHeads) {
            // The tap also records the client's other REST requests; the prefix keeps the file
            // fetches only.
            if (head.startsWith("GET /kavro/files/"))
                out.append(head);
        }
        return out;
    }

    // Shows the file's card and clicks its download button.
    void clickDownload(MessageContentView& view, const KavroFile& file)
    {
        ContentSource source;
        source.ts = QStringLiteral("1.0");
        source.files = {file};
        view.setSource(source);
        // The height depends on the content, so the source has to be set before it is asked for.
        view.resize(600, view.heightForWidth(600));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        test::clickElement(view, keys::fileDownload(file.id()));
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(), m_server->log().constData());
        // signIn returns an empty Member when any step fails, which the check on state catches.
        m_ada = signIn(*m_server, "ada@vennick.example", 1);
        QVERIFY(m_ada.state);
        QCOMPARE(outcome(m_ada.state->select(kGeneral)), QStringLiteral("ok"));
    }

    // The prompts capture locals of a test by reference, so none may outlive its test. Qt Test
    // calls this after every test, failed ones included.
    void cleanup() { FileDownload::setSavePathPrompt({}); }

    void cleanupTestCase()
    {
        // The client and its tap go before the server they are connected to.
        m_ada = {};
        m_server.reset();
    }

    void savesTheBytesWithTheHeader()
    {
        QByteArray bytes(300 * 1024, '\0');
        // The fixed seed gives the same bytes on every run, drawn from the whole range 0 to 255.
        QRandomGenerator random(7);
        for (char& c : bytes)
            c = char(random.bounded(256));
        const QString name = QStringLiteral("report <b>1.bin");
        const KavroFile file = run(m_ada.state->api()->uploadFile(kGeneral, name, bytes));
        QCOMPARE(file.name(), name);

        QString suggested;
        const QString path = m_saves.filePath("saved.bin");
        FileDownload::setSavePathPrompt([&](QWidget*, const QString& s) {
            suggested = s;
            return path;
        });
        // Drops the sign-in and upload requests, so the count below is of this click alone.
        m_ada.tap->requestHeads.clear();
        MessageContentView view(m_ada.state.get());
        clickDownload(view, file);
        QTRY_COMPARE_WITH_TIMEOUT(Notices::shownIn(&view), QString("Downloaded " + name), 30000);

        QCOMPARE(QFileInfo(suggested).fileName(), name);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == bytes);

        const QByteArray token = m_ada.state->api()->token().toUtf8();
        // An empty token would be found in any text, and the header check would then pass on the
        // scheme alone.
        QVERIFY(!token.isEmpty());
        const QList<QByteArray> heads = downloads();
        QCOMPARE(heads.size(), 1);
        const QByteArray requestLine = heads.first().left(heads.first().indexOf("\r\n"));
        // The recorded head keeps the query, so comparing the whole line fails if anything is
        // added to the address.
        QCOMPARE(requestLine, "GET /kavro/files/" + file.id().toUtf8() + " HTTP/1.1");
        QVERIFY(heads.first().contains("\r\nAuthorization: Bearer " + token));
        QVERIFY(!m_server->log().contains(token));
        // Shows that the log does record this request, which gives the token's absence from it a
        // meaning.
        QVERIFY(m_server->log().contains("GET /kavro/files/" + file.id().toUtf8() + " 200"));
    }

    void failedDownloadKeepsTheFile()
    {
        const QString path = m_saves.filePath("keep.bin");
        {
            // The inner scope closes the file, so "old" is on disk before the download starts.
            QFile keep(path);
            QVERIFY(keep.open(QIODevice::WriteOnly));
            keep.write("old");
        }
        FileDownload::setSavePathPrompt([&](QWidget*, const QString&) { return path; });
        m_ada.tap->requestHeads.clear();
        MessageContentView view(m_ada.state.get());
        clickDownload(view, KavroFile::fromJson({{"id", "F0MISSING"}, {"name", "gone.txt"}}));
        QTRY_COMPARE_WITH_TIMEOUT(Notices::shownIn(&view), QString("Download failed"), 30000);
        // The request did go out, so the failure came after sending.
        QCOMPARE(downloads().size(), 1);
        QFile keep(path);
        QVERIFY(keep.open(QIODevice::ReadOnly));
        QCOMPARE(keep.readAll(), QByteArray("old"));
        // Hidden files are listed too, so a leftover partial file would show. saved.bin comes from
        // savesTheBytesWithTheHeader, which has to run first.
        QCOMPARE(QDir(m_saves.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"keep.bin", "saved.bin"}));
    }

    void cancelledDialogSendsNothing()
    {
        int asked = 0;
        FileDownload::setSavePathPrompt([&](QWidget*, const QString&) {
            ++asked;
            // An empty path stands for a cancelled dialog.
            return QString();
        });
        m_ada.tap->requestHeads.clear();
        MessageContentView view(m_ada.state.get());
        clickDownload(view, KavroFile::fromJson({{"id", "F1"}, {"name", "a.txt"}}));
        // Nothing waits here: the prompt must have been called by the time clickDownload returns.
        QCOMPARE(asked, 1);
        // Another request after the click would have gone out first: none did.
        QCOMPARE(outcome(m_ada.state->loadStarred()), QStringLiteral("ok"));
        QCOMPARE(downloads().size(), 0);
        // Cancelling counts as neither success nor failure, so no notice appears.
        QVERIFY(Notices::shownIn(&view).isEmpty());
    }
};

OSTREL_GUI_TEST_MAIN(TstFileDownload)
#include "tst_file_download.moc"
