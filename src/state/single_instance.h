#pragma once
// One running OSTREL per system user and server: the first start listens on a local socket named
// after both, in the user's own runtime directory; a later start finds it, asks it to bring its
// window to the front and ends.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace ostrel {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // name: a socket name (placed in the user's runtime directory) or a full path.
    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // The socket name for a system user (their account name or id) and a server base URL: a hash, so
    // neither shows in the file system and any URL makes a valid name.
    [[nodiscard]] static QString nameFor(const QString& user, const QString& baseUrl);
    // The name for the current system user.
    [[nodiscard]] static QString nameForCurrentUser(const QString& baseUrl);

    // Becomes the running instance, or tells the one already running to come to the front. True
    // when this process should go on. A socket file left by a crashed run (nothing answers on it)
    // is removed and taken over. When the socket can be neither reached nor created, this process
    // goes on alone.
    [[nodiscard]] bool claim();
    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    // Where the socket file lives.
    [[nodiscard]] const QString& path() const { return m_path; }

signals:
    // A later start asked for the window.
    void raiseRequested();

private:
    void acceptConnections();

    QString m_path;
    QLocalServer m_server;
};

} // namespace ostrel
