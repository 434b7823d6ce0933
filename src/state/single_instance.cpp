#include "single_instance.h"

#include "state_logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace ostrel {
namespace {

constexpr int kLocalWaitMs = 2000;
const QByteArray kRaiseLine = QByteArrayLiteral("raise\n");

// The user's runtime directory (only they can enter it, so no one else can take the name first),
// else the shared temporary directory.
QString singleInstanceSocketPath(const QString& name)
{
    if (name.contains(u'/'))
        return name;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + u'/' + name;
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_path(singleInstanceSocketPath(name))
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

QString SingleInstance::nameFor(const QString& user, const QString& baseUrl)
{
    const QByteArray key = user.toUtf8() + '\n' + baseUrl.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("ostrel-") + QString::fromLatin1(hash);
}

QString SingleInstance::nameForCurrentUser(const QString& baseUrl)
{
    return nameFor(QString::number(::getuid()), baseUrl);
}

bool SingleInstance::claim()
{
    // Two rounds: a start that lost the race to listen finds the winner on its second look.
    for (int round = 0; round < 2; ++round) {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(kLocalWaitMs)) {
            probe.write(kRaiseLine);
            probe.waitForBytesWritten(kLocalWaitMs);
            probe.disconnectFromServer();
            return false;
        }
        const QLocalSocket::LocalSocketError error = probe.error();
        if (error == QLocalSocket::SocketTimeoutError) {
            // Something is there but does not answer in time: leave it be rather than start twice.
            qCDebug(lcState, "the running instance did not answer");
            return false;
        }
        if (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError)
            break;
        // Nothing listens: no file, or one a crashed run left behind.
        QLocalServer::removeServer(m_path);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (m_server.listen(m_path))
            return true;
    }
    qCDebug(lcState, "could not take the single-instance socket; running alone");
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* peer = m_server.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            while (peer->canReadLine()) {
                if (peer->readLine(64) == kRaiseLine)
                    emit raiseRequested();
            }
            // Anything else is not a start of ours; a long line without an end is dropped.
            if (peer->bytesAvailable() > 64)
                peer->abort();
        });
    }
}

} // namespace ostrel
