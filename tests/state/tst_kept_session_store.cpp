// The kept sign-in's entry and the real system keyring behind it: the entry's JSON, then
// KeychainCredentialStore over QtKeychain against a private D-Bus session bus, first with no
// Secret Service on it (nothing kept, nothing fails) and then with gnome-keyring serving it.

#include "keychain_credential_store.h"
#include "support/task_runner.h"
#include "support/test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;

class TstKeptSessionStore : public QObject
{
    Q_OBJECT
private slots:
    void entryJson_data();
    void entryJson();
    void systemKeyring();
    void cleanupTestCase();

private:
    // Starts a private session bus with no services to activate; its address, or "" on failure.
    QString startPrivateBus();

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
};

void TstKeptSessionStore::entryJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("userId");

    QTest::newRow("whole") << QByteArray(
                                  R"({"access_token":"t","user_id":"U1","tenant_id":"T","display_name":"A"})")
                           << true << "U1";
    QTest::newRow("token only") << QByteArray(R"({"access_token":"t"})") << true << "";
    QTest::newRow("ids not texts") << QByteArray(R"({"access_token":"t","user_id":7})") << true << "";
    QTest::newRow("empty token") << QByteArray(R"({"access_token":"","user_id":"U1"})") << false << "";
    QTest::newRow("token not a text") << QByteArray(R"({"access_token":1})") << false << "";
    QTest::newRow("not an object") << QByteArray(R"(["t"])") << false << "";
    QTest::newRow("not JSON") << QByteArray("t") << false << "";
}

void TstKeptSessionStore::entryJson()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, kept);
    QFETCH(QString, userId);
    const std::optional<KeptSession> read = KeptSession::fromJson(json);
    QCOMPARE(read.has_value(), kept);
    if (!read)
        return;
    QCOMPARE(read->userId, userId);
    QCOMPARE(KeptSession::fromJson(read->toJson()), read); // what is written reads back the same
}

QString TstKeptSessionStore::startPrivateBus()
{
    // No <servicedir>: nothing is started on demand, so the Secret Service exists only once the
    // test starts it.
    const QString config = m_dir.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(
        QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
            .arg(m_dir.path())
            .toUtf8());
    file.close();
    m_bus.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!m_bus.waitForStarted(10000))
        return {};
    QByteArray out;
    while (!out.contains('\n') && m_bus.waitForReadyRead(10000))
        out += m_bus.readAllStandardOutput();
    return QString::fromUtf8(out).trimmed();
}

void TstKeptSessionStore::systemKeyring()
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
        QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
        QSKIP("needs dbus-daemon and gnome-keyring-daemon (scripts/install-deps installs both)");
    const QString address = startPrivateBus();
    QVERIFY2(!address.isEmpty(), m_bus.readAllStandardError().constData());
    // Everything the keyring reads and writes stays in the test's own directory.
    const QString runtime = m_dir.filePath("run");
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
    qputenv("HOME", m_dir.path().toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");

    const QString base = QStringLiteral("http://127.0.0.1:8001");
    const KeptSession session{"secret-token", "U1", "T1", "Ada Lovelace"};

    // No Secret Service on the bus: nothing is kept and nothing fails.
    {
        KeychainCredentialStore store;
        QVERIFY(!test::run(store.save(base, session)));
        QVERIFY(!test::run(store.load(base)));
        test::run(store.forget(base));
    }

    // gnome-keyring creates and unlocks a login keyring in the scratch directory with the password
    // read from stdin (it creates none for an empty one); the keyring dies with the test.
    m_keyring.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {"--foreground", "--unlock", "--components=secrets", "--replace"});
    QVERIFY(m_keyring.waitForStarted(10000));
    m_keyring.write("scratch-keyring");
    m_keyring.closeWriteChannel();
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")),
                             20000);

    KeychainCredentialStore store;
    QVERIFY(!test::run(store.load(base)));
    QVERIFY(test::run(store.save(base, session)));
    QCOMPARE(test::run(store.load(base)), session);
    // Entries are kept per server.
    QVERIFY(!test::run(store.load(QStringLiteral("http://127.0.0.1:8002"))));
    // A second store (the next start) reads what the first kept.
    KeychainCredentialStore next;
    QCOMPARE(test::run(next.load(base)), session);
    test::run(next.forget(base));
    QVERIFY(!test::run(store.load(base)));
}

void TstKeptSessionStore::cleanupTestCase()
{
    for (QProcess* p : {&m_keyring, &m_bus}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000))
            p->kill();
    }
}

OSTREL_TEST_MAIN(TstKeptSessionStore)
#include "tst_kept_session_store.moc"
