// kavro-server: command line only; the server itself lives in the kavro_server library.

#include "auth.h"
#include "demo.h"
#include "server.h"
#include "workspace.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>

namespace {

// Returns 1 so that main can report and end with a single "return failWith(...)"; the text goes to
// stderr, which keeps stdout free for the sign-in code.
int failWith(const QString& message)
{
    std::fprintf(stderr, "kavro-server: %s\n", qPrintable(message));
    return 1;
}

// Opens the database for the --print-code run, which works without a Server. On failure it fills
// error and returns false, and main turns that into exit status 1.
bool openDatabase(kavro::Database& db, const QString& dataDir, QString* error)
{
    // mkpath creates missing parents too, so this one call also makes dataDir itself, which must
    // exist before SQLite can create its file there. A directory that already exists counts as
    // success.
    if (!QDir().mkpath(dataDir + QStringLiteral("/files"))) {
        *error = QStringLiteral("cannot create the data directory %1").arg(dataDir);
        return false;
    }
    if (!db.open(dataDir + QStringLiteral("/kavro.sqlite3"), error))
        return false;
    // Must follow open(), because the tables come from the migrations that open() runs.
    kavro::ensureWorkspace(db);
    return true;
}

// Seeds what the command line asks for, each step in one transaction.
bool populate(kavro::Database& db, const QString& dataDir, bool demo, const QString& generate, QString* error)
{
    // Seeding reports trouble by throwing (a DbError, or a runtime_error from seedDemo); it is
    // turned into the error text here so that main has one way to fail.
    try {
        // The demo goes first: seedDemo refuses a database that already has members unless its own
        // marker is set. With both options given, the generated data is added after the demo data
        // is committed.
        if (demo)
            kavro::seedDemo(db, dataDir + QStringLiteral("/files"));
        if (!generate.isEmpty()) {
            kavro::GenerateSizes sizes;
            if (!kavro::parseGenerateSizes(generate, &sizes, error))
                return false;
            kavro::generateWorkspace(db, sizes);
        }
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object has to exist before parser.process(app), which reads its arguments,
    // and before app.exec() at the end.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavro-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KAVRO_SERVER_VERSION));
    // Refused socket upgrades are logged as ordinary 401 lines; Qt's own warning adds nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver.warning=false"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Kavro workspace server: REST and realtime socket on one port, data in SQLite."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The last argument is the default that parser.value() returns when the option is missing, so
    // defaults run through the same checks as typed values. --data has no default here and comes
    // back empty instead.
    const QCommandLineOption listenOpt(QStringLiteral("listen"),
                                       QStringLiteral("Address and port to listen on."),
                                       QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8001"));
    const QCommandLineOption dataOpt(QStringLiteral("data"),
                                     QStringLiteral("Data directory (default: $XDG_DATA_HOME/kavro-server)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption demoOpt(
        QStringLiteral("demo"), QStringLiteral("Add the Vennick demo workspace (once; later runs keep it)."));
    const QCommandLineOption generateOpt(QStringLiteral("generate"),
                                         QStringLiteral("Generate a large workspace with a fixed seed, e.g. "
                                                        "users=5000,conversations=500,messages=100000."),
                                         QStringLiteral("sizes"));
    const QCommandLineOption printCodeOpt(
        QStringLiteral("print-code"), QStringLiteral("Print a fresh sign-in code for the member and exit."),
        QStringLiteral("email"));
    const QCommandLineOption publicHostOpt(
        QStringLiteral("public-host"),
        QStringLiteral("A host name the sign-on page also answers to (besides the listen address, "
                       "localhost and loopback addresses). May be given more than once."),
        QStringLiteral("name"));
    const QCommandLineOption maxConnectionsOpt(
        QStringLiteral("max-connections"), QStringLiteral("Open connections past which new ones get 503."),
        QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption requestTimeoutOpt(
        QStringLiteral("request-timeout"),
        QStringLiteral("Seconds a connection may take to send a request head or stay silent (default 20)."),
        QStringLiteral("seconds"), QStringLiteral("20"));
    const QCommandLineOption perSourceOpt(
        QStringLiteral("max-connections-per-source"),
        QStringLiteral("Open connections one source address may hold (default 100)."), QStringLiteral("n"),
        QStringLiteral("100"));
    const QCommandLineOption perMemberOpt(
        QStringLiteral("max-sockets-per-member"),
        QStringLiteral("Realtime sockets one member may hold open (default 8)."), QStringLiteral("n"),
        QStringLiteral("8"));
    const QCommandLineOption tokenDaysOpt(
        QStringLiteral("token-lifetime"),
        QStringLiteral("Days a sign-in token works after it was issued (default 30)."),
        QStringLiteral("days"), QStringLiteral("30"));
    parser.addOptions({listenOpt, dataOpt, demoOpt, generateOpt, printCodeOpt, publicHostOpt,
                       maxConnectionsOpt, requestTimeoutOpt, perSourceOpt, perMemberOpt, tokenDaysOpt});
    // For --help, --version and unknown options process() prints its text and ends the program, so
    // nothing below has to handle them.
    parser.process(app);

    QString dataDir = parser.value(dataOpt);
    // GenericDataLocation is the shared per-user data root, so the server's own directory name is
    // appended by hand. An empty --data value takes this branch as well.
    if (dataDir.isEmpty())
        dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/kavro-server");
    // Relative paths are resolved against the current directory once, so the database, the files
    // directory and the startup line all use the same full path.
    dataDir = QDir(dataDir).absolutePath();
    QString error;

    if (parser.isSet(printCodeOpt)) {
        kavro::Database db;
        if (!openDatabase(db, dataDir, &error) ||
            !populate(db, dataDir, parser.isSet(demoOpt), parser.value(generateOpt), &error))
            return failWith(error);
        try {
            // No matching row gives an invalid variant, whose string is empty, so an unknown email
            // ends in the message below.
            const QString userId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                            {parser.value(printCodeOpt).trimmed()})
                                       .toString();
            if (userId.isEmpty())
                return failWith(
                    QStringLiteral("no member with the email %1").arg(parser.value(printCodeOpt)));
            std::printf("%s\n", qPrintable(kavro::auth::issueCode(db, userId)));
        } catch (const std::exception& e) {
            return failWith(QString::fromUtf8(e.what()));
        }
        return 0;
    }

    const QUrl listen(QStringLiteral("http://") + parser.value(listenOpt));
    if (!listen.isValid() || listen.host().isEmpty() || listen.port() < 0 || !listen.path().isEmpty())
        return failWith(QStringLiteral("--listen wants host:port, for example 127.0.0.1:8001"));
    kavro::ServerOptions options;
    options.address = QHostAddress(listen.host());
    // QUrl accepts ports from 0 to 65535, so the cast to quint16 loses nothing.
    options.port = quint16(listen.port());
    options.dataDir = dataDir;
    // QHostAddress parses address literals and does no name lookup, so "localhost" becomes a null
    // address and stops here.
    if (options.address.isNull())
        return failWith(QStringLiteral("--listen wants a numeric address, for example 127.0.0.1:8001"));
    options.publicHosts = parser.values(publicHostOpt);
    // Shared by the conversions below; each one overwrites it, so it has to be tested before the
    // next. Text such as "10x" or "1.5" makes toInt clear it.
    bool ok = false;
    options.maxConnections = parser.value(maxConnectionsOpt).toInt(&ok);
    if (!ok || options.maxConnections < 1)
        return failWith(QStringLiteral("--max-connections wants a positive whole number"));
    options.maxConnectionsPerSource = parser.value(perSourceOpt).toInt(&ok);
    if (!ok || options.maxConnectionsPerSource < 1)
        return failWith(QStringLiteral("--max-connections-per-source wants a positive whole number"));
    options.maxSocketsPerMember = parser.value(perMemberOpt).toInt(&ok);
    if (!ok || options.maxSocketsPerMember < 1)
        return failWith(QStringLiteral("--max-sockets-per-member wants a positive whole number"));
    // Read as a double so that fractions work: 0.5 days becomes 43,200,000 ms.
    const double tokenDays = parser.value(tokenDaysOpt).toDouble(&ok);
    if (!ok || tokenDays <= 0 || tokenDays > 3650)
        return failWith(QStringLiteral("--token-lifetime wants days, more than 0 and at most 3650"));
    // The upper limit of 3650 days is 315,360,000,000 ms, far more than an int holds, hence the
    // qint64.
    options.tokenLifetimeMs = qint64(tokenDays * 24 * 60 * 60 * 1000);
    const double timeout = parser.value(requestTimeoutOpt).toDouble(&ok);
    if (!ok || timeout <= 0 || timeout > 3600)
        return failWith(QStringLiteral("--request-timeout wants seconds, more than 0 and at most 3600"));
    // At most 3600 seconds, so the result is no more than 3,600,000 ms and fits an int; 0.5
    // becomes 500.
    options.requestTimeoutMs = int(timeout * 1000);

    // Declared after app, so it is destroyed first, while the application object still exists.
    kavro::Server server;
    if (!server.start(options, &error))
        return failWith(error);
    // Seeds through the server's own connection, which start() must have opened. app.exec() has
    // not been called yet, so this thread's event loop is not running while the data is written.
    if (!populate(server.db(), dataDir, parser.isSet(demoOpt), parser.value(generateOpt), &error))
        return failWith(error);
    // Prints the port the server reports rather than the one requested, and uses stderr like the
    // other messages.
    std::fprintf(stderr, "kavro-server %s listening on http://%s:%u (data: %s)\n", KAVRO_SERVER_VERSION,
                 qPrintable(listen.host()), unsigned(server.port()), qPrintable(dataDir));
    return app.exec();
}
