// The composer: keystroke to painted frame with a 4,000-character draft full of markup (typing at
// the end and in the middle; goal p95 <= 8 ms), and the memory an upload of a 1 GiB file takes above
// idle (goal <= 20 MB), streamed to a loopback sink that discards what it reads.

#include "app_state.h"
#include "composer/composer.h"
#include "composer/composer_field.h"
#include "kavro_api.h"
#include "spell_checker.h"
#include "support/task_runner.h"
#include "theme/fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ostrel;

namespace {

// Sizes shared by the typing runs: markedDraft() cuts its text to kDraftChars, and typeAt() sends
// kKeystrokes keys into one field at the end, then in the middle, then at the end again with
// spelling on. The field is not reset between runs, so what one run types is still there for the
// next.
constexpr int kDraftChars = 4000;
constexpr int kKeystrokes = 400;
// 1 GiB unless OSTREL_BENCH_UPLOAD_MB names another size.
qint64 uploadBytes()
{
    // An unset or unparsable variable reads as 0, so it falls back to 1 GiB, as a negative value
    // does. The shift turns MiB into bytes: 512 gives 536,870,912. Widening to qint64 first keeps
    // sizes of 2 GiB and more from overflowing an int.
    const int mb = qEnvironmentVariableIntValue("OSTREL_BENCH_UPLOAD_MB");
    return mb > 0 ? qint64(mb) << 20 : qint64(1) << 30;
}

QString markedDraft()
{
    // The fixed seed gives the same draft on each run, so figures from different runs can be
    // compared.
    QRandomGenerator random(20261215);
    const QStringList pieces{QStringLiteral("plain words here "),
                             QStringLiteral("*bold bit* "),
                             QStringLiteral("_italic bit_ "),
                             QStringLiteral("~struck~ "),
                             QStringLiteral("`code x*y` "),
                             QStringLiteral("<https://x.example/a_b_c> "),
                             QStringLiteral("#fff "),
                             QStringLiteral("snake_case_name "),
                             QStringLiteral("\n")};
    QString out;
    // The last piece may overshoot the target, so the text is cut back to exactly kDraftChars. The
    // cut can fall inside a piece and leave a marker such as an opening asterisk without its
    // partner.
    while (out.size() < kDraftChars)
        out += pieces[int(random.bounded(pieces.size()))];
    return out.left(kDraftChars);
}

// Milliseconds per keystroke over one run of typeAt().
struct Figures
{
    double p50 = 0;
    double p95 = 0;
    double max = 0;
};

// Takes the samples by value because it sorts them. The list must not be empty, since the figures
// are read by index: for 400 samples, p50 is entry 200 of the sorted list, p95 is entry 380 and
// max is the last.
Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[size_t(double(ms.size()) * 0.95)], ms.back()};
}

// Types `count` characters at `position` (-1: the end), each followed by a synchronous repaint of
// the field, and times each from the key press to the end of the paint.
Figures typeAt(ComposerField* field, int position, int count)
{
    QTextCursor caret = field->textCursor();
    // characterCount() includes the document's final paragraph separator, so the last valid caret
    // position is one less: 4,000 characters of text count as 4,001 and the caret goes to 4000.
    caret.setPosition(position < 0 ? field->document()->characterCount() - 1 : position);
    field->setTextCursor(caret);
    // Mixes letters with markup characters and spaces, so that spans open and close while typing.
    // The loop cycles through the string by index modulo its length.
    const QString keys = QStringLiteral("ab*c_d ~e` ");
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        timer.start();
        QTest::keyClick(field, keys[i % keys.size()].toLatin1());
        // repaint() paints before it returns, whereas update() would leave the paint to the event
        // loop, outside the timed stretch. It is called on the viewport because that is the widget
        // a scroll area draws its contents on.
        field->viewport()->repaint();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Queued restyling (a span across lines changed) counts against the next keystroke.
        QCoreApplication::processEvents();
    }
    return summarise(ms);
}

// Resident memory of this process in kB, from Linux's proc file system; 0 if the file can't be
// read or has no such line. A line "VmRSS:   51200 kB" loses its six-character label, is trimmed
// and split at the space, and yields 51200.
qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// A loopback server that reads an upload to its end, keeps none of it, and answers with a file.
class UploadSink : public QObject
{
public:
    UploadSink()
    {
        // No port is given, so the system picks a free one. base() reads it back, which is why
        // listening has to come first.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    [[nodiscard]] QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

private:
    void accept()
    {
        QTcpSocket* socket = m_server.nextPendingConnection();
        // State of one connection, shared with the lambda and released with it. A remaining of -1
        // means the header is still being collected in head; from 0 up it is the number of body
        // bytes still to come.
        auto head = std::make_shared<QByteArray>();
        auto remaining = std::make_shared<qint64>(-1);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, head, remaining] {
            // One readyRead can deliver the end of the header and part of the body together, so
            // the loop drains what is there and may switch from one state to the other on the way.
            while (socket->bytesAvailable() > 0) {
                if (*remaining < 0) {
                    head->append(socket->read(4096));
                    const qsizetype end = head->indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    // Header names are case-insensitive, so the search runs on a lowercased copy.
                    // The read that completed the header may also have taken body bytes, and these
                    // are subtracted: with a length of 100, the blank line found at 200 and 254
                    // bytes read, 50 belong to the body and 50 remain.
                    const QByteArray headers = head->left(end).toLower();
                    const qsizetype at = headers.indexOf("content-length:");
                    const qsizetype eol = headers.indexOf("\r\n", at);
                    *remaining =
                        headers.mid(at + 15, eol - at - 15).trimmed().toLongLong() - (head->size() - end - 4);
                    head->clear();
                } else {
                    *remaining -= socket->read(1 << 16).size();
                }
                // Checked after both branches, because a small body can arrive whole with the
                // header.
                if (*remaining == 0) {
                    const QByteArray body = R"({"file":{"id":"F1","name":"big.bin"}})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes after the pending reply has been written, matching the Connection
                    // header.
                    socket->disconnectFromHost();
                    *remaining = -1;
                }
            }
        });
    }

    QTcpServer m_server;
};

} // namespace

// Runs the typing measurements first and the upload last, all on one thread. The sink is served
// from this process's event loop, so its buffers count towards the memory figure too.
int main(int argc, char* argv[])
{
    // Has to be set before QApplication is constructed, which is when the platform plugin is
    // chosen. A platform named by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installAppFonts();
    // Loopback only: Debian's Qt would send even loopback traffic to $http_proxy.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Line buffering shows each result as it is finished, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Composer composer(nullptr, QStringLiteral("C1"));
    composer.resize(900, 260);
    composer.show();
    ComposerField* field = composer.field();
    field->setPlainText(markedDraft());
    // Handles the events queued by showing the window and setting the text, so they don't fall
    // into the first timed keystrokes.
    QCoreApplication::processEvents();
    const Figures end = typeAt(field, -1, kKeystrokes);
    const Figures middle = typeAt(field, kDraftChars / 2, kKeystrokes);
    std::printf("composer keystroke to painted frame, %d-char marked draft, %d keys each:\n", kDraftChars,
                kKeystrokes);
    std::printf("  at the end:    p50 %.2f ms  p95 %.2f ms  max %.2f ms  (goal p95 <= 8 ms)\n", end.p50,
                end.p95, end.max);
    std::printf("  in the middle: p50 %.2f ms  p95 %.2f ms  max %.2f ms  (goal p95 <= 8 ms)\n", middle.p50,
                middle.p95, middle.max);

    // The same with spell checking on, once the dictionary has judged the draft's words.
    {
        // Declared before the checker, so the checker is destroyed before the directory holding
        // its words file is removed.
        QTemporaryDir words;
        SpellChecker checker(SpellChecker::systemDictionaryDirs(), QStringLiteral("en_US"),
                             words.filePath(QStringLiteral("words.txt")));
        QEventLoop loading;
        QObject::connect(&checker, &SpellChecker::loaded, &loading, &QEventLoop::quit);
        loading.exec();
        if (!checker.isAvailable()) {
            std::printf("  with spelling: no dictionary; skipped\n");
        } else {
            composer.useSpellChecker(&checker);
            // Runs the event loop for two seconds so that queued spelling work can finish before
            // the timing starts.
            QTest::qWait(2000);
            const Figures spelled = typeAt(field, -1, kKeystrokes);
            std::printf(
                "  with spelling, at the end: p50 %.2f ms  p95 %.2f ms  max %.2f ms  (goal p95 <= 8 ms)\n",
                spelled.p50, spelled.p95, spelled.max);
        }
        // The composer outlives this block but the checker doesn't, so it is detached here.
        composer.useSpellChecker(nullptr);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        // resize() sets the length without writing the data. The enclosing scope closes the file
        // before the upload opens it by path.
        QFile big(path);
        if (!big.open(QIODevice::WriteOnly) || !big.resize(uploadBytes())) {
            std::printf("upload: could not make the file; skipped\n");
            return 0;
        }
    }
    UploadSink sink;
    KavroApi api(sink.base());
    api.setToken(QStringLiteral("t"));
    QCoreApplication::processEvents();
    // Taken once the sink and the API object exist, so their set-up cost is part of idle.
    const qint64 idle = rssKb();
    qint64 peak = idle;
    QTimer sampler;
    // Fires while the event loop runs during the upload, about every 20 ms. Peak starts at idle
    // and can only rise, so the difference printed is never negative.
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, rssKb()); });
    sampler.start(20);
    QElapsedTimer timer;
    timer.start();
    try {
        test::run(api.uploadFile(QStringLiteral("C1"), QStringLiteral("big.bin"), path), 600000);
    } catch (const std::exception& e) {
        std::printf("upload failed: %s\n", e.what());
        return 1;
    }
    // One last sample for growth since the latest timer tick.
    peak = std::max(peak, rssKb());
    std::printf(
        "upload of %lld MiB streamed from disk: %.1f s, memory above idle %.1f MB (goal <= 20 MB at 1 GiB)\n",
        uploadBytes() >> 20, double(timer.elapsed()) / 1000.0, double(peak - idle) / 1024.0);
    return 0;
}
