// Files against a real kavro-server, clicked where a member meets them: the download button of a
// file card in the conversation's message list and in the thread panel, a row of the Files tab, and
// a clip's "View transcript". A download saves the bytes uploaded to the Downloads folder, with the
// Authorization header and no token in its address or the server's log, shows its progress on the
// card, ends in "Downloaded {name}" with "Show in folder"; a name already there asks first
// ("Replace", "Keep both", "Cancel"); a failed download leaves the file there as it was.

#include "common/choice_dialog.h"
#include "common/element_keys.h"
#include "common/notices.h"
#include "content/file_download.h"
#include "content/message_content_view.h"
#include "content/transcript_dialog.h"
#include "conversation/async_tab.h"
#include "conversation/tab_bodies.h"
#include "conversation/thread_panel.h"
#include "support/test_main.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"
#include "tst_live_fixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using namespace ostrel;
using namespace e2e;

namespace {

const QString kGeneral = QStringLiteral("C01GENERAL");
const QString kEngineering = QStringLiteral("C03ENGINEERING");

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Receives what the app hands the desktop to open ("Show in folder").
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class TstFileDownload : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_uploads;
    QTemporaryDir m_saves;
    std::unique_ptr<ServerProcess> m_server;
    Member m_ada;
    std::unique_ptr<QWidget> m_window;
    MessagePane* m_pane = nullptr;

    // The heads of the download requests the client sent.
    [[nodiscard]] QList<QByteArray> downloads() const
    {
        QList<QByteArray> out;
        for (const QByteArray& head : m_ada.tap->requestHeads) {
            if (head.startsWith("GET /kavro/files/") && !head.contains("/transcript"))
                out.append(head);
        }
        return out;
    }

    // Shares a file of these bytes in #general (in a thread when `threadTs` is given) and opens
    // #general again so its message and card are in the list; the file as the store lists it.
    KavroFile share(const QString& name, const QByteArray& bytes, const QString& threadTs = {})
    {
        const QString local = m_uploads.filePath(name);
        write(local, bytes);
        if (outcome(m_ada.state->uploadFile(kGeneral, local, threadTs)) != u"ok")
            return {};
        if (outcome(m_ada.state->select(kGeneral)) != u"ok")
            return {};
        // The newest file of that name: an earlier test may have shared one before.
        const auto newest = [&](const QList<Message>& messages) {
            KavroFile found;
            for (const Message& m : messages) {
                for (const KavroFile& f : m_ada.state->filesFor(kGeneral, m.ts()))
                    if (f.name() == name)
                        found = f;
            }
            return found;
        };
        if (threadTs.isEmpty())
            return newest(m_ada.state->currentMessages());
        if (outcome(m_ada.state->openThread(threadTs)) != u"ok")
            return {};
        return newest(m_ada.state->threadMessages());
    }

    // The list's painted element with this key, once it is laid out near the end of the list.
    static bool shows(MessageList* list, const QString& key)
    {
        if (!list)
            return false;
        list->snapToBottom();
        return !list->elementRect(key).isEmpty();
    }

    [[nodiscard]] ChoiceDialog* question() const
    {
        return m_window->findChild<ChoiceDialog*>(QStringLiteral("download-exists"));
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(), m_server->log().constData());
        m_ada = signIn(*m_server, "ada@vennick.example", 1);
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

    void cleanup()
    {
        if (ChoiceDialog* open = question())
            delete open;
        QTRY_VERIFY(DownloadsInProgress::instance().all().isEmpty());
    }

    void cleanupTestCase()
    {
        FileDownload::setFolder({});
        m_window.reset();
        m_ada = {};
        m_server.reset();
    }

    // The card's button in the conversation's list: the bytes, the header, the progress on the
    // card, the notice and its "Show in folder".
    void downloadsFromTheMessageList()
    {
        const QByteArray bytes = randomBytes(300 * 1024, 7);
        const QString name = QStringLiteral("report <b>1.bin");
        const KavroFile file = share(name, bytes);
        QVERIFY(!file.id().isEmpty());
        const QString button = keys::fileDownload(file.id());
        QTRY_VERIFY(shows(m_pane->list(), button));
        MessageList* list = m_pane->list();
        const QRect rect = list->elementRect(button);
        const QImage idle = list->viewport()->grab(rect).toImage();

        // What the card looks like the moment the download starts.
        QImage started;
        QList<qreal> fractions;
        auto watch = connect(&DownloadsInProgress::instance(), &DownloadsInProgress::changed, this,
                             [&](const QString& id) {
                                 if (id != file.id())
                                     return;
                                 const auto& all = DownloadsInProgress::instance().all();
                                 if (all.contains(id))
                                     fractions.append(all.value(id));
                                 if (started.isNull())
                                     started = list->viewport()->grab(rect).toImage();
                             });
        m_ada.tap->requestHeads.clear();
        test::clickElement(list, button);
        const QString saved = m_saves.filePath(name);
        QTRY_COMPARE_WITH_TIMEOUT(Notices::shownIn(list), QString("Downloaded " + name), 30000);
        disconnect(watch);

        QCOMPARE(readAll(saved), bytes);
        QVERIFY(!fractions.isEmpty());
        QCOMPARE(fractions.first(), 0.0);
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY2(started != idle, "the card shows no progress while its file downloads");
        QVERIFY(!DownloadsInProgress::instance().contains(file.id()));
        QTRY_COMPARE(list->viewport()->grab(rect).toImage(), idle);

        const QByteArray token = m_ada.state->api()->token().toUtf8();
        QVERIFY(!token.isEmpty());
        const QList<QByteArray> heads = downloads();
        QCOMPARE(heads.size(), 1);
        const QByteArray requestLine = heads.first().left(heads.first().indexOf("\r\n"));
        QCOMPARE(requestLine, "GET /kavro/files/" + file.id().toUtf8() + " HTTP/1.1");
        QVERIFY(heads.first().contains("\r\nAuthorization: Bearer " + token));
        QVERIFY(!m_server->log().contains(token));

        FolderOpener opener;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        auto* action = Notices::of(list).actionButton();
        QVERIFY(action->isVisible());
        QCOMPARE(action->text(), QStringLiteral("Show in folder"));
        QTest::mouseClick(action, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(m_saves.path())});
        QVERIFY(Notices::shownIn(list).isEmpty());
    }

    // A name already in the folder: the member chooses before anything is fetched.
    void anExistingNameAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("savedAs"); // where the new bytes land; empty when nowhere
        QTest::addColumn<QStringList>("folder");
        QTest::newRow("replace") << "download-replace"
                                 << "notes.txt" << QStringList{"notes (1).txt", "notes.txt"};
        QTest::newRow("keep both") << "download-keep-both"
                                   << "notes (2).txt"
                                   << QStringList{"notes (1).txt", "notes (2).txt", "notes.txt"};
        QTest::newRow("cancel") << "download-exists-cancel"
                                << "" << QStringList{"notes (1).txt", "notes.txt"};
    }
    void anExistingNameAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(QString, savedAs);
        QFETCH(QStringList, folder);
        const QString sub = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString dir = m_saves.filePath(sub);
        QVERIFY(QDir().mkpath(dir));
        FileDownload::setFolder(dir);
        write(QDir(dir).filePath("notes.txt"), "old");
        write(QDir(dir).filePath("notes (1).txt"), "older");

        const QByteArray bytes = "new notes " + sub.toUtf8();
        const KavroFile file = share(QStringLiteral("notes.txt"), bytes);
        QVERIFY(!file.id().isEmpty());
        QTRY_VERIFY(shows(m_pane->list(), keys::fileDownload(file.id())));
        m_ada.tap->requestHeads.clear();
        test::clickElement(m_pane->list(), keys::fileDownload(file.id()));
        ChoiceDialog* dialog = question();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QPushButton*>("download-replace")->text(), QStringLiteral("Replace"));
        QCOMPARE(dialog->findChild<QPushButton*>("download-keep-both")->text(), QStringLiteral("Keep both"));
        QCOMPARE(downloads().size(), 0);

        QTest::mouseClick(dialog->findChild<QPushButton*>(answer), Qt::LeftButton);
        if (savedAs.isEmpty()) {
            // Another request after the answer would have gone out first: none did.
            QCOMPARE(outcome(m_ada.state->loadStarred()), QStringLiteral("ok"));
            QCOMPARE(downloads().size(), 0);
            QCOMPARE(readAll(QDir(dir).filePath("notes.txt")), QByteArray("old"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(Notices::shownIn(m_pane), "Downloaded " + savedAs, 30000);
            QCOMPARE(readAll(QDir(dir).filePath(savedAs)), bytes);
            if (savedAs != u"notes.txt")
                QCOMPARE(readAll(QDir(dir).filePath("notes.txt")), QByteArray("old"));
        }
        QCOMPARE(readAll(QDir(dir).filePath("notes (1).txt")), QByteArray("older"));
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), folder);
        FileDownload::setFolder(m_saves.path());
    }

    // A second file of the same name clicked while the first is still arriving asks too: the name
    // is taken from the moment its download starts, and "Keep both" gives it the next free one.
    void aNameBeingDownloadedIsTaken()
    {
        const QString dir = m_saves.filePath("twins");
        QVERIFY(QDir().mkpath(dir));
        FileDownload::setFolder(dir);
        const QByteArray first = randomBytes(4 * 1024 * 1024, 21);
        const QByteArray second = randomBytes(1024, 22);
        const KavroFile a = share(QStringLiteral("twin.bin"), first);
        const KavroFile b = share(QStringLiteral("twin.bin"), second);
        QVERIFY(!a.id().isEmpty() && !b.id().isEmpty() && a.id() != b.id());
        QTRY_VERIFY(shows(m_pane->list(), keys::fileDownload(b.id())));
        QTRY_VERIFY(!m_pane->list()->elementRect(keys::fileDownload(a.id())).isEmpty() ||
                    (m_pane->list()->snapToBottom(), false));
        test::clickElement(m_pane->list(), keys::fileDownload(a.id()));
        QVERIFY(DownloadsInProgress::instance().contains(a.id()));
        test::clickElement(m_pane->list(), keys::fileDownload(b.id()));
        ChoiceDialog* dialog = question();
        QVERIFY2(dialog, "a name being downloaded to was offered again");
        QTest::mouseClick(dialog->findChild<QPushButton*>("download-keep-both"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(DownloadsInProgress::instance().all().isEmpty(), 30000);
        QCOMPARE(readAll(QDir(dir).filePath("twin.bin")), first);
        QCOMPARE(readAll(QDir(dir).filePath("twin (1).bin")), second);
        FileDownload::setFolder(m_saves.path());
    }

    // Replacing a file with one the server cannot give keeps the file there as it was, and leaves
    // nothing half-written beside it.
    void failedDownloadKeepsTheFile()
    {
        const QString dir = m_saves.filePath("failed");
        QVERIFY(QDir().mkpath(dir));
        FileDownload::setFolder(dir);
        write(QDir(dir).filePath("gone.txt"), "old");
        MessageContentView view(m_ada.state.get());
        ContentSource source;
        source.ts = QStringLiteral("1.0");
        source.files = {KavroFile::fromJson({{"id", "F0MISSING"}, {"name", "gone.txt"}})};
        view.setSource(source);
        view.resize(600, view.heightForWidth(600));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        m_ada.tap->requestHeads.clear();
        test::clickElement(view, keys::fileDownload("F0MISSING"));
        auto* dialog = view.findChild<ChoiceDialog*>(QStringLiteral("download-exists"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("download-replace"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Notices::shownIn(&view), QString("Download failed"), 30000);
        QCOMPARE(downloads().size(), 1);
        QCOMPARE(readAll(QDir(dir).filePath("gone.txt")), QByteArray("old"));
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"gone.txt"});
        FileDownload::setFolder(m_saves.path());
    }

    // A file shared in a thread downloads from the thread panel's list.
    void downloadsFromTheThreadPanel()
    {
        QString parent;
        for (const Message& m : m_ada.state->currentMessages()) {
            if (m.threadTs().isEmpty() && m.subtype().isEmpty())
                parent = m.ts();
        }
        QVERIFY(!parent.isEmpty());
        const QByteArray bytes = randomBytes(40 * 1024, 11);
        const KavroFile file = share(QStringLiteral("reply.bin"), bytes, parent);
        QVERIFY(!file.id().isEmpty());
        QCOMPARE(outcome(m_ada.state->openThread(parent)), QStringLiteral("ok"));
        ThreadPanel panel(m_ada.state.get());
        panel.resize(420, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_VERIFY(shows(panel.list(), keys::fileDownload(file.id())));
        test::clickElement(panel.list(), keys::fileDownload(file.id()));
        QTRY_COMPARE_WITH_TIMEOUT(Notices::shownIn(&panel), QStringLiteral("Downloaded reply.bin"), 30000);
        QCOMPARE(readAll(m_saves.filePath("reply.bin")), bytes);
    }

    // A row of the Files tab downloads its file.
    void downloadsFromTheFilesTab()
    {
        QWidget host;
        host.resize(600, 400);
        AsyncTab* tab = makeFilesTab(m_ada.state.get(), kGeneral, &host);
        tab->setGeometry(host.rect());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE(tab->phase(), AsyncTab::Phase::loaded);
        QString id;
        for (const DenseRow& row : tab->list()->rows()) {
            if (row.title == u"report <b>1.bin")
                id = row.key.mid(QStringLiteral("file-row-").size());
        }
        QVERIFY(!id.isEmpty());
        QFile::remove(m_saves.filePath("report <b>1.bin"));
        m_ada.tap->requestHeads.clear();
        test::clickElement(tab->list(), keys::fileRow(id));
        QTRY_COMPARE_WITH_TIMEOUT(Notices::shownIn(&host), QStringLiteral("Downloaded report <b>1.bin"),
                                  30000);
        QCOMPARE(readAll(m_saves.filePath("report <b>1.bin")), randomBytes(300 * 1024, 7));
        QCOMPARE(downloads().size(), 1);
        QVERIFY(downloads().first().startsWith("GET /kavro/files/" + id.toUtf8() + " "));
    }

    // "View transcript" on a clip's card in the list opens its transcript.
    void viewTranscriptOpensTheDialog()
    {
        QCOMPARE(outcome(m_ada.state->select(kEngineering)), QStringLiteral("ok"));
        const QString line = keys::clipTranscript(QStringLiteral("F03CLIP"));
        QTRY_VERIFY(m_pane->list() && m_pane->list()->identity() == u"msglist-C03ENGINEERING");
        MessageList* list = m_pane->list();
        QString clipTs;
        for (const Message& m : m_ada.state->currentMessages()) {
            for (const KavroFile& f : m_ada.state->filesFor(kEngineering, m.ts()))
                if (f.id() == u"F03CLIP")
                    clipTs = m.ts();
        }
        QVERIFY(!clipTs.isEmpty());
        QTRY_VERIFY(list->scrollToRow(clipTs) && !list->elementRect(line).isEmpty());
        test::clickElement(list, line);
        auto* dialog = list->findChild<TranscriptDialog*>(keys::clipTranscriptDialog("F03CLIP"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible() && !dialog->isLoading());
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY2(!texts.contains(QStringLiteral("No transcript")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.join(u' ').contains(QStringLiteral("Transcript - ")));
        dialog->close();
        QCOMPARE(outcome(m_ada.state->select(kGeneral)), QStringLiteral("ok"));
    }
};

OSTREL_GUI_TEST_MAIN(TstFileDownload)
#include "tst_file_download.moc"
