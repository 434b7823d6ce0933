// One running instance per system user and server: a later start reaches the running one, asks it
// for its window and ends; a socket file left by a crash is taken over.

#include "single_instance.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ostrel;

class TstSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void namesPerUserAndServer();
    void laterStartRaisesTheRunningOne();
    void staleSocketIsTakenOver();
};

namespace {

QString freshName()
{
    return SingleInstance::nameFor(QUuid::createUuid().toString(), QStringLiteral("http://127.0.0.1:8112"));
}

} // namespace

void TstSingleInstance::namesPerUserAndServer()
{
    const QString a = SingleInstance::nameFor("1000", "http://127.0.0.1:8001");
    QCOMPARE(SingleInstance::nameFor("1000", "http://127.0.0.1:8001"), a);
    QVERIFY(a != SingleInstance::nameFor("1001", "http://127.0.0.1:8001"));
    QVERIFY(a != SingleInstance::nameFor("1000", "http://127.0.0.1:8002"));
    // A hash: no slash or URL character reaches the file system.
    QVERIFY(QRegularExpression("^ostrel-[0-9a-f]{24}$").match(a).hasMatch());
    QVERIFY(QRegularExpression("^ostrel-[0-9a-f]{24}$")
                .match(SingleInstance::nameFor("../x", "http://h/../../etc?a=b#c"))
                .hasMatch());
}

void TstSingleInstance::laterStartRaisesTheRunningOne()
{
    const QString name = freshName();
    auto first = std::make_unique<SingleInstance>(name);
    QVERIFY(first->claim());
    QVERIFY(first->isListening());
    QSignalSpy raised(first.get(), &SingleInstance::raiseRequested);

    SingleInstance second(name);
    QVERIFY(!second.claim()); // the later start ends
    QVERIFY(!second.isListening());
    QVERIFY(raised.wait(5000));
    QCOMPARE(raised.size(), 1);

    // Another server for the same user runs side by side.
    SingleInstance otherServer(SingleInstance::nameFor("someone", "http://elsewhere:1"));
    QVERIFY(otherServer.claim());

    // Once the first has ended, the next start runs.
    first.reset();
    SingleInstance third(name);
    QVERIFY(third.claim());
    QVERIFY(third.isListening());
}

void TstSingleInstance::staleSocketIsTakenOver()
{
    const QString name = freshName();
    const QByteArray path = QFile::encodeName(SingleInstance(name).path());
    // A socket file with no one behind it, as a crashed run leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    QVERIFY(QFile::exists(QString::fromLocal8Bit(path)));

    SingleInstance next(name);
    QVERIFY(next.claim());
    QVERIFY(next.isListening());
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    SingleInstance later(name);
    QVERIFY(!later.claim());
    QVERIFY(raised.wait(5000));
}

OSTREL_TEST_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
