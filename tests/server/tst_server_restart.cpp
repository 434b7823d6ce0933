// The real kavro-server binary: sign-in codes printed by a second process while the server runs,
// data and tokens surviving a crash and a restart, and the schema's migrations.

#include "demo.h"
#include "kavro_test_client.h"
#include "support/kavro_server.h"
#include "support/test_main.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace kavro::test;
using ostrel::test::ServerProcess;

namespace {

// The path is fixed at compile time; the build must define the macro as a string literal.
QString serverBinary()
{
    return QStringLiteral(KAVRO_SERVER_BIN);
}

// Runs the binary to its end and returns its standard output untrimmed, newline included. A
// process that never started would also give an empty string, so a caller expecting no output
// should check exitCode too.
QString printCode(const QString& dataDir, const QString& email, int* exitCode = nullptr)
{
    QProcess p;
    p.start(serverBinary(), {"--data", dataDir, "--print-code", email});
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// These tests work across process lifetimes: server processes share one data directory in turn, or
// a Database reopens one file, and what the earlier one stored is checked through the later one.
// Each test makes its own temporary directory.
class TstServerRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here makes QtTest skip the test functions, so a missing binary is reported
        // once and by path.
        QVERIFY2(QFile::exists(serverBinary()), qPrintable(serverBinary() + " is not built"));
    }

    void dataAndTokensSurviveACrashAndARestart()
    {
        QTemporaryDir dir;
        ServerProcess first(dir.path());
        QVERIFY2(first.start({"--demo"}), first.log().constData());

        // A second process prints a code while the first holds the database.
        const QString printed = printCode(dir.path(), "ada@vennick.example");
        // Eight characters from A to Z and 2 to 9, so 0 and 1 never occur, followed by one
        // newline.
        QVERIFY2(QRegularExpression("^[A-Z2-9]{8}\n$").match(printed).hasMatch(), qPrintable(printed));
        int exitCode = 0;
        QCOMPARE(printCode(dir.path(), "nobody@vennick.example", &exitCode), QString());
        QCOMPARE(exitCode, 1);

        Api anon(first.base());
        // The newline belongs to the printed output, not to the code, hence trimmed(). This
        // exchange uses the code up, which the last request of the test relies on.
        const Answer exchanged = anon.post("/auth/sso-exchange", {{"code", printed.trimmed()}});
        QCOMPARE(exchanged.status, 200);
        const QString token = exchanged.json.value("access_token").toString();
        Api ada(first.base(), token);
        const QString ts =
            ada.post("/kavro/conversations/C01GENERAL/messages", {{"text", "written before the crash"}})
                .object("message")
                .value("ts")
                .toString();
        QVERIFY(!ts.isEmpty());
        const QString file = ada.upload("/kavro/conversations/C01GENERAL/files", "kept.txt", "kept bytes")
                                 .object("file")
                                 .value("id")
                                 .toString();
        QCOMPARE(ada.put("/kavro/status", {{"emoji", "ship"}, {"text", "Sailing"}}).status, 200);
        // Taken after the post above, so the count covers the demo messages and the new one.
        const int messages =
            ada.get("/kavro/conversations/C01GENERAL/history?limit=200").list("messages").size();
        // The log names requests by method, path and status, and never carries secrets.
        QVERIFY(first.log().contains("POST /kavro/conversations/C01GENERAL/messages 200"));
        QVERIFY(!first.log().contains(token.toUtf8()));
        QVERIFY(!first.log().contains(printed.trimmed().toUtf8()));
        // Ends the process without the orderly stop used for the second server, so whatever is
        // checked below must already have been stored.
        first.kill();

        ServerProcess second(dir.path());
        QVERIFY2(second.start({"--demo"}), second.log().constData()); // --demo again adds nothing
        // Uses the token issued by the first process, without signing in again; the address is
        // read anew from the second server.
        Api again(second.base(), token);
        const QJsonArray history =
            again.get("/kavro/conversations/C01GENERAL/history?limit=200").list("messages");
        // An equal count rules out both lost messages and demo data inserted a second time.
        QCOMPARE(history.size(), messages);
        bool found = false;
        for (const QJsonValue m : history)
            found = found || m.toObject().value("ts").toString() == ts;
        QVERIFY(found);
        QCOMPARE(again.get("/kavro/files/" + file).body, QByteArray("kept bytes"));
        QCOMPARE(again.get("/kavro/status").object("status").value("text").toString(),
                 QStringLiteral("Sailing"));
        // The code was used once, before the crash.
        QCOMPARE(Api(second.base()).post("/auth/sso-exchange", {{"code", printed.trimmed()}}).status, 401);
        QVERIFY(second.terminate());
    }

    void commandLineRefusesNonsense_data()
    {
        QTest::addColumn<QStringList>("args");
        // The rows fail for different reasons: an address without a port, a host name in place of
        // a numeric address, and a count that is not a number.
        QTest::newRow("bad listen") << QStringList{"--listen", "localhost"};
        QTest::newRow("named host") << QStringList{"--listen", "example.invalid:80"};
        QTest::newRow("bad generate") << QStringList{"--generate", "users=lots"};
    }

    void commandLineRefusesNonsense()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        QProcess p;
        p.start(serverBinary(), QStringList{"--data", dir.path()} + args);
        // The process has to exit by itself. A server that accepted the arguments would keep
        // running and let this wait time out.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().startsWith("kavro-server: "));
    }

    void schemaMigratesForwardAndRefusesNewer()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("kavro.sqlite3");
        {
            // The inner scopes close each Database before the next one opens the same file.
            kavro::Database db;
            QString error;
            QVERIFY(db.open(path, &error));
            // A new file is brought to the latest version by open() itself.
            QCOMPARE(db.schemaVersion(), kavro::Database::latestSchemaVersion());
            // Back to how version 1 left the file.
            db.exec("DROP INDEX messages_thread");
            db.exec("CREATE INDEX messages_thread ON messages(conversation_id, thread_ts, ts) WHERE "
                    "thread_ts <> ''");
            db.exec("ALTER TABLE files DROP COLUMN image_width");
            db.exec("ALTER TABLE files DROP COLUMN image_height");
            // The stored version tells the next open() where migration has to start. Without this
            // line the file would still claim to be current despite the changes above.
            db.exec("PRAGMA user_version = 1");
        }
        {
            kavro::Database db;
            QString error;
            QVERIFY2(db.open(path, &error), qPrintable(error));
            QCOMPARE(db.schemaVersion(), kavro::Database::latestSchemaVersion());
            // sqlite_master keeps the text of the CREATE statement, so the absence of WHERE shows
            // that the partial index was replaced by one over all rows.
            QVERIFY(!db.value("SELECT sql FROM sqlite_master WHERE name = 'messages_thread'")
                         .toString()
                         .contains("WHERE"));
            QCOMPARE(db.value("SELECT COUNT(*) FROM pragma_table_info('files')"
                              " WHERE name IN ('image_width', 'image_height')")
                         .toInt(),
                     2);
            // Only the number changes; the tables stay current. The refusal below therefore comes
            // from the version alone.
            db.exec("PRAGMA user_version = 99");
        }
        kavro::Database db;
        QString error;
        QVERIFY(!db.open(path, &error));
        QVERIFY2(error.contains("newer"), qPrintable(error));
    }
};

OSTREL_TEST_MAIN(TstServerRestart)
#include "tst_server_restart.moc"
