// What one peer can make the server hold: bodies are refused on their declared or counted size
// before they are read, socket frames and messages are capped, a socket that never reads is cut
// off, stalled connections are closed, and connections past the cap are turned away.

#include "kavro_test_client.h"
#include "raw_connection.h"
#include "support/test_main.h"

#include "hub.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace kavro::test;

namespace {

// Bytes the process has allocated and not freed, whatever the allocator keeps for reuse.
qint64 heapInUse()
{
    // Large blocks are mapped separately and counted only in hblkhd, so both figures are needed to
    // see a big body being held. The server runs inside the test process, which means the test's
    // own buffers are counted too.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// A plain blocking connection to the server on loopback, for a sender on its own thread.
int connectBlocking(quint16 port)
{
    // On success the caller owns the descriptor and closes it; on failure it is closed here and -1
    // is returned.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    // On a blocking socket send() returns once the whole buffer is taken, so a short count or -1
    // means that the connection failed. MSG_NOSIGNAL turns a write to a closed connection into an
    // error instead of a SIGPIPE that would end the test process.
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// The head and the form around a file of `size` bytes, for an upload to `conversation`.
struct UploadForm
{
    QByteArray head;
    QByteArray before;
    // The line break before the closing boundary belongs to the boundary, not to the file, so it
    // adds nothing to the stored size.
    QByteArray after = "\r\n--b--\r\n";
};

UploadForm uploadForm(const QString& conversation, const QString& token, qint64 size)
{
    UploadForm f;
    f.before = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
               "Content-Type: application/octet-stream\r\n\r\n";
    // The declared length is `before`, the file and `after` together. A caller must send exactly
    // `size` bytes between the two parts, or the server goes on waiting for the rest.
    f.head = "POST /kavro/conversations/" + conversation.toUtf8() +
             "/files HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8() +
             "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
             QByteArray::number(f.before.size() + size + f.after.size()) + "\r\n\r\n";
    return f;
}

// What the process holds open inside `dir`, named or not (a file without a name yet shows as its
// folder's path followed by a number).
QStringList filesOpenIn(const QString& dir)
{
    QStringList open;
    // Links under /proc/self/fd show resolved paths, so the folder is resolved as well. The final
    // slash keeps a sibling such as "data2" from matching "data".
    const QString prefix = QFileInfo(dir).canonicalFilePath() + QLatin1Char('/');
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed for links whose target is no ordinary file, such as sockets, pipes
    // and files without a name, which would otherwise be left out of the listing.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        // readlink() adds no terminating zero, so the length comes from its result. A descriptor
        // closed since the listing was made gives -1 and an empty target, which the prefix check
        // drops.
        const ssize_t n = ::readlink(qPrintable(fds.filePath(fd)), link, sizeof(link));
        const QString target = n > 0 ? QString::fromLocal8Bit(link, n) : QString();
        if (target.startsWith(prefix))
            open.append(target);
    }
    // Sorted so that two snapshots compare equal whatever numbers the descriptors happen to have.
    open.sort();
    return open;
}

// Everything in the data folder but the store's own files.
QStringList filesBesideTheStore(const QString& dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Matching by prefix also leaves out the companion files SQLite keeps next to a database,
        // whose names add a suffix to its own.
        if (!QFileInfo(path).fileName().startsWith(QLatin1String("kavro.sqlite3")))
            found.append(path);
    }
    return found;
}

} // namespace

// There is no shared init(): each test builds its own server, because many of them lower a limit
// through ServerOptions before it starts. The server lives in the test process, which is what lets
// heapInUse() and filesOpenIn() observe it.
class TstServerLimits : public QObject
{
    Q_OBJECT

private slots:
    void bodiesPastTheCapAreRefusedBeforeTheyArrive_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("firstBytes");
        QTest::addColumn<int>("status");
        const QByteArray host = "Host: 127.0.0.1\r\n";
        const QByteArray some(64 * 1024, 'x');
        QTest::newRow("JSON route, declared length")
            << QByteArray("POST /auth/sso-exchange HTTP/1.1\r\n" + host +
                          "Content-Type: application/json\r\nContent-Length: 300000000\r\n\r\n")
            << some << 413;
        QTest::newRow("sign-on form, just past its cap")
            << QByteArray("POST /desktop-auth HTTP/1.1\r\n" + host + "Content-Length: 4097\r\n\r\n") << some
            << 413;
        // No token is sent, yet 413 is expected and not 401: a length past the cap is refused
        // before the sender is looked at.
        QTest::newRow("upload, declared length")
            << QByteArray(
                   "POST /kavro/conversations/C1/files HTTP/1.1\r\n" + host +
                   "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 2000000000\r\n\r\n")
            << some << 413;
        // Without a declared length the server has to add up the chunks. The first brings 0x8000
        // (32768) bytes in full; the second announces 0x200000 (2097152) but only 65536 of them
        // are sent, so the refusal must not wait for the chunk to be complete.
        QTest::newRow("chunked, counted so far")
            << QByteArray("POST /auth/sso-exchange HTTP/1.1\r\n" + host +
                          "Transfer-Encoding: chunked\r\n\r\n")
            << QByteArray("8000\r\n" + QByteArray(0x8000, 'x') + "\r\n" + "200000\r\n" + some) << 413;
        // The filler makes the header block alone exceed 20000 bytes. That has its own status,
        // 431, as no body is involved.
        QTest::newRow("head past its cap") << QByteArray("GET /desktop-auth HTTP/1.1\r\n" + host +
                                                         "X-Filler: " + QByteArray(20000, 'a') + "\r\n\r\n")
                                           << QByteArray() << 431;
    }

    void bodiesPastTheCapAreRefusedBeforeTheyArrive()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, firstBytes);
        QFETCH(int, status);
        TestServer server;
        QVERIFY(server.started());
        RawConnection raw;
        QVERIFY(raw.open(server.server.port()));
        // Far less than the declared length is sent and the connection then stays open, so a
        // server that waited for the whole body would never answer and the status check would time
        // out.
        raw.send(head + firstBytes);
        QCOMPARE(raw.waitForStatus(), status);
        QVERIFY(raw.received.contains("Connection: close"));
        QVERIFY(raw.waitClosed());
    }

    void uploadsAreRefusedFromTheirHeadAlone_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("no token") << ""
                                  << "general" << 401 << "not_authed";
        QTest::newRow("unknown token") << "forged"
                                       << "general" << 401 << "invalid_auth";
        // A private channel gives an outsider the same answer as the unknown id in the next row,
        // so the reply does not reveal that the channel exists.
        QTest::newRow("private, not a member") << "cat"
                                               << "secret" << 404 << "channel_not_found";
        QTest::newRow("no such conversation") << "cat"
                                              << "C404" << 404 << "channel_not_found";
        QTest::newRow("archived") << "ada"
                                  << "archived" << 403 << "is_archived";
    }

    void uploadsAreRefusedFromTheirHeadAlone()
    {
        // A 50 MB upload declared, a sliver of it sent: the answer must not wait for the rest.
        QFETCH(QString, who);
        QFETCH(QString, conversation);
        QFETCH(int, status);
        QFETCH(QString, error);
        Workspace w;
        QVERIFY(w.ready());
        const QString archived = w.a->post(QStringLiteral("/kavro/conversations"), {{"name", "old"}})
                                     .object("conversation")
                                     .value("id")
                                     .toString();
        // The channel is made through the API, but the archived flag is written straight into the
        // database, so the test depends on this column and not on an archive route.
        w.server.server.db().exec(QStringLiteral("UPDATE conversations SET is_archived = 1 WHERE id = ?"),
                                  {archived});
        const QMap<QString, QString> ids{
            {"general", w.general}, {"secret", w.secret}, {"archived", archived}};
        const QMap<QString, QString> tokens{{"ada", w.a->token}, {"cat", w.c->token}, {"forged", "x"}};
        // A name missing from the map is used as the id itself, which is how "C404" reaches the
        // server as a conversation that does not exist.
        QByteArray head = "POST /kavro/conversations/" + ids.value(conversation, conversation).toUtf8() +
                          "/files HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 52428800\r\n";
        if (!who.isEmpty())
            head += "Authorization: Bearer " + tokens.value(who).toUtf8() + "\r\n";
        RawConnection raw;
        QVERIFY(raw.open(w.server.server.port()));
        raw.send(head + "\r\n" + QByteArray(64 * 1024, 'x'));
        QCOMPARE(raw.waitForStatus(), status);
        // The JSON body starts four bytes past the start of the blank line that ends the head.
        QCOMPARE(QJsonDocument::fromJson(raw.received.mid(raw.received.indexOf("\r\n\r\n") + 4))
                     .object()
                     .value("error")
                     .toString(),
                 error);
        QVERIFY(raw.received.contains("Connection: close"));
        QVERIFY(raw.waitClosed());
    }

    void refusedBodiesAreNotKept_data()
    {
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<int>("status");
        // Two ways to be refused: 52428800 bytes are within the upload cap, so the missing token
        // decides; 2000000000 are past it, so the length does.
        QTest::newRow("refused by its head") << QByteArray("52428800") << 401;
        QTest::newRow("refused by its length") << QByteArray("2000000000") << 413;
    }

    void refusedBodiesAreNotKept()
    {
        // What the peer goes on sending after the refusal is read and forgotten, not piled up.
        // A plain blocking socket on its own thread sends, so that no client buffer is counted.
        QFETCH(QByteArray, length);
        QFETCH(int, status);
        TestServer server;
        QVERIFY(server.started());
        const QByteArray head = "POST /kavro/conversations/C1/files HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                                length + "\r\n\r\n";
        // Allocated before the baseline is taken below, so the sender's buffer is not mistaken for
        // memory held by the server.
        const QByteArray megabyte(1024 * 1024, 'x');
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.server.port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
        const qint64 before = heapInUse();
        std::atomic<int> sent = 0;
        std::atomic<bool> done = false;
        // The blocking sends need a thread of their own; this one has to keep its event loop
        // running in qWaitFor(), which also takes the heap samples.
        std::thread sender([&] {
            (void)::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            for (int i = 0; i < 32; ++i) {
                // A short or failed send means the server has closed the connection. `sent` then
                // stays at the last whole megabyte, and the check further down decides whether
                // that was enough.
                if (::send(fd, megabyte.constData(), size_t(megabyte.size()), MSG_NOSIGNAL) !=
                    megabyte.size())
                    break;
                sent = i + 1;
            }
            done = true;
        });
        qint64 most = 0;
        (void)QTest::qWaitFor(
            [&] {
                // The peak is kept, not the final figure, as memory piled up during the transfer
                // could be freed again before the end.
                most = std::max(most, heapInUse() - before);
                return done.load();
            },
            20000);
        sender.join();
        char answer[16] = {};
        (void)::recv(fd, answer, sizeof(answer) - 1, 0);
        ::close(fd);
        // The status follows the nine characters of "HTTP/1.1 ", so it is found at positions 9 to
        // 11. The buffer starts zeroed and one byte is held back, which keeps it terminated.
        QCOMPARE(QByteArray(answer).mid(9, 3).toInt(), status);
        // Low memory use proves something only if plenty was sent. With at least 16 MB through, a
        // server that kept the body would go well past the 8 MB allowed next.
        QVERIFY2(sent >= 16, "the refused connection was cut before the test could send much");
        QVERIFY2(
            most < 8 * 1024 * 1024,
            qPrintable(QStringLiteral("%1 MB held after %2 MB sent").arg(most / (1024 * 1024)).arg(sent)));
    }

    void aMembersUploadGoesToDiskAsItArrives()
    {
        // 50 MB sent a megabyte at a time: the server's heap stays small, and the stored file is
        // exactly what was sent, across every slice the server read and copied it in.
        Workspace w;
        QVERIFY(w.ready());
        constexpr int kMegabytes = 50;
        const UploadForm form = uploadForm(w.general, w.a->token, qint64(kMegabytes) * 1024 * 1024);
        const int fd = connectBlocking(w.server.server.port());
        QVERIFY(fd >= 0);
        const qint64 before = heapInUse();
        QCryptographicHash sentHash(QCryptographicHash::Sha256);
        QByteArray answer;
        std::atomic<bool> done = false;
        std::thread sender([&] {
            bool ok = sendAll(fd, form.head) && sendAll(fd, form.before);
            QByteArray megabyte(1024 * 1024, Qt::Uninitialized);
            for (int i = 0; ok && i < kMegabytes; ++i) {
                // The value depends on the place in the megabyte and on which megabyte it is: byte
                // 0 is 0 in the first and 13 in the second. The period of 251 does not line up
                // with power-of-two buffers, so a lost, repeated or swapped slice changes the
                // hash.
                for (qsizetype j = 0; j < megabyte.size(); ++j)
                    megabyte[j] = char((j * 7 + i * 13) % 251);
                sentHash.addData(megabyte);
                ok = sendAll(fd, megabyte);
            }
            ok = ok && sendAll(fd, form.after);
            char buf[4096];
            // Reads until the server closes the connection, so the thread finishes only after the
            // whole answer is in. `answer` and `sentHash` belong to this thread until the join.
            for (ssize_t n = 1; ok && n > 0;) {
                n = ::recv(fd, buf, sizeof(buf), 0);
                if (n > 0)
                    answer.append(buf, n);
            }
            done = true;
        });
        qint64 most = 0;
        const bool finished = QTest::qWaitFor(
            [&] {
                most = std::max(most, heapInUse() - before);
                return done.load();
            },
            60000);
        // Wakes a sender still blocked in send() or recv(); without it the join below could hang
        // after the timeout instead of reporting a failure.
        if (!finished)
            ::shutdown(fd, SHUT_RDWR);
        sender.join();
        ::close(fd);
        QVERIFY2(finished, "no answer to the upload within 60 s");
        QCOMPARE(answer.mid(9, 3).toInt(), 200);
        QVERIFY2(most < 8 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 MB held during a 50 MB upload").arg(most / (1024 * 1024))));
        const QJsonObject file = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4))
                                     .object()
                                     .value("file")
                                     .toObject();
        QCOMPARE(file.value("size").toInteger(), qint64(kMegabytes) * 1024 * 1024);
        QFile stored(w.server.dataDir() + "/files/" + file.value("id").toString());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCryptographicHash storedHash(QCryptographicHash::Sha256);
        QVERIFY(storedHash.addData(&stored));
        QCOMPARE(storedHash.result().toHex(), sentHash.result().toHex());
        // Only the stored upload may remain beside the database. The check is retried, to allow
        // for a working file that goes away shortly after the answer.
        QTRY_COMPARE(filesBesideTheStore(w.server.dataDir()), QStringList{stored.fileName()});
    }

    void anUploadCutShortLeavesNoFile()
    {
        // While the body arrives the server holds one more file open in its data folder; once
        // the sender goes away, neither that file nor anything else of the upload is left.
        Workspace w;
        QVERIFY(w.ready());
        const UploadForm form = uploadForm(w.general, w.a->token, 20 * 1024 * 1024);
        // Taken as a baseline because the workspace's own clients may be holding connections open.
        // The test later waits for this number, not for zero.
        const int open = w.server.server.openConnections();
        const QStringList openBefore = filesOpenIn(w.server.dataDir());
        const int fd = connectBlocking(w.server.server.port());
        QVERIFY(fd >= 0);
        std::atomic<bool> sent = false;
        // The head promises 20 MB, but only 4 MB follow, so the server is left in the middle of
        // the body.
        std::thread sender([&] {
            (void)(sendAll(fd, form.head) && sendAll(fd, form.before) &&
                   sendAll(fd, QByteArray(4 * 1024 * 1024, 'x')));
            sent = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(sent.load(), 20000);
        sender.join();
        // Counted through open descriptors, as a file that has no name yet would not show up in a
        // directory listing.
        QTRY_COMPARE(filesOpenIn(w.server.dataDir()).size(), openBefore.size() + 1);
        ::close(fd);
        // Waiting until the server has noticed the lost connection comes first, since the file is
        // let go only as a result of that.
        QTRY_COMPARE(w.server.server.openConnections(), open);
        QTRY_COMPARE(filesOpenIn(w.server.dataDir()), openBefore);
        // Three traces are ruled out in turn: a descriptor still open, a file left on disk and an
        // entry in the conversation's file list.
        QCOMPARE(filesBesideTheStore(w.server.dataDir()), QStringList());
        QVERIFY(w.a->get("/kavro/conversations/" + w.general + "/files").list("files").isEmpty());
    }

    void bodiesWithinTheCapStillPass()
    {
        // Two requests on one connection, the second chunked: the guard follows where each ends.
        Workspace w;
        QVERIFY(w.ready());
        RawConnection raw;
        QVERIFY(raw.open(w.server.server.port()));
        const QByteArray json = "{\"text\":\"first\"}";
        const QByteArray auth = "Authorization: Bearer " + w.a->token.toUtf8() + "\r\n";
        const QByteArray path = "/kavro/conversations/" + w.general.toUtf8() + "/messages";
        raw.send("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth +
                 "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) +
                 "\r\n\r\n" + json);
        QCOMPARE(raw.waitForStatus(), 200);
        // Emptied so that the next waitForStatus() reads the second answer and does not find the
        // first one again.
        raw.received.clear();
        const QByteArray second = "{\"text\":\"second\"}";
        // Chunk sizes are hexadecimal: the 17 bytes of the second body are announced as "11".
        // Written in decimal, "17" would mean 23 bytes and the server would wait for more.
        raw.send("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth +
                 "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 QByteArray::number(second.size(), 16) + "\r\n" + second + "\r\n0\r\n\r\n");
        QCOMPARE(raw.waitForStatus(), 200);
        const QJsonArray history =
            w.a->get(QStringLiteral("/kavro/conversations/%1/history").arg(w.general)).list("messages");
        QStringList texts;
        for (const QJsonValue m : history)
            texts.append(m.toObject().value("text").toString());
        QVERIFY2(texts.contains("first") && texts.contains("second"), qPrintable(texts.join(',')));
    }

    void oversizedSocketFramesCloseWith1009_data()
    {
        QTest::addColumn<int>("frameSize");
        // Zero stands for leaving the socket's outgoing frame size at its default.
        QTest::newRow("one large frame") << 0;
        // 128 KB in frames of 1024 bytes makes 128 fragments, each small in itself, so only a
        // limit on the assembled message can catch this one.
        QTest::newRow("a large message in small fragments") << 1024;
    }

    void oversizedSocketFramesCloseWith1009()
    {
        QFETCH(int, frameSize);
        Workspace w;
        QVERIFY(w.ready());
        Socket s;
        QVERIFY(s.open(w.server.socketUrl(w.a->token)));
        if (frameSize > 0)
            s.ws.setOutgoingFrameSize(quint64(frameSize));
        // Set up before sending, so that a quick disconnect is not missed.
        QSignalSpy closed(&s.ws, &QWebSocket::disconnected);
        s.ws.sendTextMessage(QString(128 * 1024, QLatin1Char('a')));
        QVERIFY(closed.wait(20000));
        QCOMPARE(s.ws.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    }

    void aSocketThatNeverReadsIsCutOff()
    {
        Workspace w([](kavro::ServerOptions& o) { o.maxPendingOutputBytes = 256 * 1024; });
        QVERIFY(w.ready());
        Socket reader;
        QVERIFY(reader.open(w.server.socketUrl(w.c->token)));
        RawConnection stalled(false);
        QVERIFY(stalled.open(w.server.server.port()));
        QVERIFY(stalled.upgrade(w.b->token));
        // The two sockets are cat's reader and ben's stalled one; ada posts over HTTP and has
        // none. Posting starts once the hub knows both, otherwise the loop below would end at
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(w.server.server.hub().socketCount(), 2, 10000);
        const QString text(30000, QLatin1Char('m'));
        int posts = 0;
        // The system's socket buffers fill before the server's own 256 KB queue starts to grow, so
        // the number of posts needed is not fixed. The loop stops when the hub drops a socket, or
        // after 1000 posts of 30000 characters, about 30 MB.
        while (posts < 1000 && w.server.server.hub().socketCount() == 2) {
            w.say(*w.a, w.general, text);
            ++posts;
        }
        QTRY_COMPARE_WITH_TIMEOUT(w.server.server.hub().socketCount(), 1, 10000);
        // The count alone does not say which socket went; this shows that it was ben's.
        QVERIFY(!w.server.server.hub().isOnline(w.ben));
        // The member who reads keeps up with all of it.
        QVERIFY(reader.ws.state() == QAbstractSocket::ConnectedState);
        QTRY_COMPARE_WITH_TIMEOUT(reader.all("message").size(), posts, 30000);
    }

    void stalledConnectionsAreClosed_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nothing sent") << QByteArray();
        QTest::newRow("half a head") << QByteArray("GET /desktop-auth HTTP/1.1\r\nHost: 12");
        // Four of the hundred declared bytes arrive, so the head is complete and it is the body
        // that stalls.
        QTest::newRow("body stops") << QByteArray(
            "POST /auth/sso-exchange HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"co");
        // A complete request that gets its answer; the timeout then has to close the connection
        // left open afterwards.
        QTest::newRow("idle after an answer")
            << QByteArray("GET /desktop-auth HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    void stalledConnectionsAreClosed()
    {
        QFETCH(QByteArray, sent);
        Workspace w([](kavro::ServerOptions& o) { o.requestTimeoutMs = 300; });
        QVERIFY(w.ready());
        // Opened before the stalled connection, so by the time that one has timed out this socket
        // has been open for longer than the same 300 ms.
        Socket live;
        QVERIFY(live.open(w.server.socketUrl(w.a->token)));
        RawConnection raw;
        QVERIFY(raw.open(w.server.server.port()));
        raw.send(sent);
        QVERIFY(raw.waitClosed());
        // An open websocket is the hub's to keep alive, not the request timeout's.
        QCOMPARE(live.ws.state(), QAbstractSocket::ConnectedState);
    }

    void oneSourceExhaustsOnlyItsOwnShare()
    {
        Workspace w([](kavro::ServerOptions& o) {
            // The three limits are spaced so that each can be told apart: 5 connections without a
            // head, 10 open ones for a source, and 30 overall, which one source at its limit
            // leaves mostly free.
            o.maxConnections = 30;
            o.maxConnectionsPerSource = 10;
            o.maxPendingHeadsPerSource = 5;
        });
        QVERIFY(w.ready());
        const quint16 port = w.server.server.port();
        const QByteArray get = "GET /desktop-auth HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // Connections that never send a head: past five of them the source is turned away.
        std::vector<std::unique_ptr<RawConnection>> silent;
        for (int i = 0; i < 30; ++i) {
            silent.push_back(std::make_unique<RawConnection>());
            QVERIFY(silent.back()->open(port, QStringLiteral("127.0.0.2")));
        }
        const auto refused = [](const auto& list) {
            return std::count_if(list.begin(), list.end(), [](const auto& c) { return c->isClosed(); });
        };
        // Of the 30 silent connections 5 are kept and 25 closed.
        QTRY_COMPARE_WITH_TIMEOUT(refused(silent), 25, 10000);
        // Once those are gone, connections that do send requests count against its share of
        // open connections.
        silent.clear();
        // The server learns of the closed connections only through its event loop. Starting
        // earlier would count leftovers against the source and serve fewer than ten.
        QTRY_VERIFY_WITH_TIMEOUT(w.server.server.openConnections() < 10, 10000);
        std::vector<std::unique_ptr<RawConnection>> busy;
        int served = 0;
        for (int i = 0; i < 12; ++i) {
            // Each connection is kept in the list after its answer, so it goes on using up the
            // source's share. Of the twelve, ten get 200 and the last two 503.
            busy.push_back(std::make_unique<RawConnection>());
            QVERIFY(busy.back()->open(port, QStringLiteral("127.0.0.2")));
            busy.back()->send(get);
            const int status = busy.back()->waitForStatus();
            QVERIFY(status == 200 || status == 503);
            served += status == 200 ? 1 : 0;
        }
        QCOMPARE(served, 10);

        // Everyone else is still served: another source, and a member on the usual one.
        RawConnection canary;
        QVERIFY(canary.open(port, QStringLiteral("127.0.0.3")));
        canary.send(get);
        QCOMPARE(canary.waitForStatus(), 200);
        QVERIFY(!w.say(*w.b, w.general, QStringLiteral("still here")).isEmpty());
    }

    void oneMemberHoldsOnlyItsShareOfSockets()
    {
        Workspace w([](kavro::ServerOptions& o) { o.maxSocketsPerMember = 8; });
        QVERIFY(w.ready());
        std::vector<std::unique_ptr<RawConnection>> sockets;
        int opened = 0;
        for (int i = 0; i < 12; ++i) {
            sockets.push_back(std::make_unique<RawConnection>());
            QVERIFY(sockets.back()->open(w.server.server.port(), QStringLiteral("127.0.0.%1").arg(10 + i)));
            if (sockets.back()->upgrade(w.a->token))
                ++opened;
            else
                QVERIFY(sockets.back()->upgradeAnswer.startsWith("HTTP/1.1 429"));
        }
        // Eight of the twelve upgrades succeed and the other four are answered with 429. Another
        // member can still connect, so the limit is not one for the whole server.
        QCOMPARE(opened, 8);
        Socket other;
        QVERIFY(other.open(w.server.socketUrl(w.b->token)));
    }

    void connectionsPastTheCapAreTurnedAway()
    {
        TestServer server([](kavro::ServerOptions& o) { o.maxConnections = 4; });
        QVERIFY(server.started());
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<RawConnection>());
            QVERIFY(held.back()->open(server.server.port()));
        }
        // A client can be connected before the server has accepted it, so the test waits until all
        // four are counted before trying a fifth.
        QTRY_COMPARE_WITH_TIMEOUT(server.server.openConnections(), 4, 10000);
        const QByteArray get = "GET /desktop-auth HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        RawConnection extra;
        QVERIFY(extra.open(server.server.port()));
        extra.send(get);
        QCOMPARE(extra.waitForStatus(), 503);
        QVERIFY(extra.waitClosed());

        held.pop_back();
        // Three, not four: the refused connection is no longer counted either, and the freed place
        // is open to the next client.
        QTRY_COMPARE_WITH_TIMEOUT(server.server.openConnections(), 3, 10000);
        RawConnection again;
        QVERIFY(again.open(server.server.port()));
        again.send(get);
        QCOMPARE(again.waitForStatus(), 200);
    }
};

OSTREL_TEST_MAIN(TstServerLimits)
#include "tst_server_limits.moc"
