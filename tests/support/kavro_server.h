#pragma once
// The store fixture's real side: a kavro-server process on loopback with its own data directory,
// started on a port the system picks, and one-time sign-in codes printed by the same binary.
// Only tests that run the binary include this (they define KAVRO_SERVER_BIN).

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>

namespace ostrel::test {

// A kavro-server process; with port 0 the system picks one, read from its start-up line.
class ServerProcess
{
public:
    explicit ServerProcess(QString dataDir)
        : m_dataDir(std::move(dataDir))
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += m_process.readAllStandardError(); });
    }
    ~ServerProcess() { kill(); }

    bool start(const QStringList& extra = {"--demo"})
    {
        m_log.clear();
        port = 0;
        m_process.start(QStringLiteral(KAVRO_SERVER_BIN),
                        QStringList{"--data", m_dataDir, "--listen", "127.0.0.1:0"} + extra);
        static const QRegularExpression listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)"));
        (void)QTest::qWaitFor(
            [&] {
                port = listening.match(QString::fromUtf8(m_log)).captured(1).toUShort();
                return port != 0 || m_process.state() == QProcess::NotRunning;
            },
            60000);
        return port != 0;
    }

    [[nodiscard]] QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)); }

    // Asks the server to stop (SIGTERM); whether it exited within ten seconds.
    [[nodiscard]] bool terminate()
    {
        m_process.terminate();
        return m_process.waitForFinished(10000);
    }

    // Ends the server abruptly, as a crash would.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // A one-time sign-in code for the member, printed by a second process on the same data.
    [[nodiscard]] QString printCode(const QString& email) const
    {
        QProcess p;
        p.start(QStringLiteral(KAVRO_SERVER_BIN), {"--data", m_dataDir, "--print-code", email});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    [[nodiscard]] const QByteArray& log() const { return m_log; }

    quint16 port = 0;

private:
    QString m_dataDir;
    QProcess m_process;
    QByteArray m_log;
};

} // namespace ostrel::test
