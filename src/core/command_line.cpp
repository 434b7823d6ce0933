/*
 * Decides from the arguments what the program should do and returns that as LaunchOptions, without
 * printing or exiting itself. parseLaunchOptions settles parse errors first, then help, then
 * version, then stray arguments, and only then picks a server address. That address goes through
 * normalizeServerBaseUrl whatever its source, so a bad environment value or build default is
 * refused just like a bad --server.
 */
#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QUrl>

namespace ostrel {
namespace {

// Used in messages only: the value itself arrives through envServer, so the caller has to read the
// variable of this name.
const QString kServerEnvName = QStringLiteral("OSTREL_SERVER_URL");

// Leaves baseUrl empty, so a refusal carries no address to run against.
LaunchOptions refuseLaunch(const QString& why)
{
    LaunchOptions refused;
    refused.action = LaunchOptions::Action::refuse;
    refused.output = QStringLiteral("ostrel: ") + why + QStringLiteral("\nTry 'ostrel --help'.\n");
    refused.exitCode = 2;
    return refused;
}

} // namespace

QString normalizeServerBaseUrl(const QString& text, QString* why)
{
    const QString trimmed = text.trimmed();
    const auto refuse = [&](const QString& reason) {
        if (why)
            *why = QStringLiteral("'%1' is not a server address: %2").arg(trimmed, reason);
        return QString();
    };
    if (trimmed.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    // Checked before parsing, because QUrl would take "localhost" in "localhost:8001" for a scheme
    // and the reason given would mislead.
    if (!trimmed.contains(QLatin1String("://")))
        return refuse(QStringLiteral("it must start with http:// or https://"));
    // Strict mode rejects malformed input where the default mode would try to repair it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return refuse(QStringLiteral("it is not a valid URL"));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return refuse(QStringLiteral("it must start with http:// or https://"));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("it names no host"));
    if (!url.userInfo().isEmpty())
        return refuse(QStringLiteral("it must not carry a user name or password"));
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return refuse(QStringLiteral("it must not have a path"));
    // A bare "?" or "#" at the end counts as well, even with nothing behind it.
    if (url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("it must not have a query or fragment"));
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
    return base.toString(QUrl::FullyEncoded);
}

LaunchOptions parseLaunchOptions(const QStringList& args, const QString& envServer,
                                 const QString& buildDefault, const QString& version)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("OSTREL, the desktop client for a Vennick workspace.\n\nThe server address comes from "
                       "--server, else the environment variable %1, else %2.")
            .arg(kServerEnvName, buildDefault));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("The workspace server's base URL, for example "
                                                   "http://127.0.0.1:8001."),
                                    QStringLiteral("URL"));
    parser.addOption(help);
    parser.addOption(showVersion);
    parser.addOption(server);

    // parse() reports a failure, where process() would print the message and end the program
    // itself.
    if (!parser.parse(args))
        return refuseLaunch(parser.errorText());
    // Comes before the argument and address checks, so "--help" works even with a bad server
    // address in the environment. An unknown option next to it is still refused above.
    if (parser.isSet(help)) {
        LaunchOptions shown;
        shown.action = LaunchOptions::Action::help;
        // The parser names the program after the application object (none yet): the usage line is
        // written here.
        const QString text = parser.helpText();
        shown.output = QStringLiteral("Usage: ostrel [options]") + text.mid(text.indexOf(u'\n'));
        if (!shown.output.endsWith(u'\n'))
            shown.output += u'\n';
        return shown;
    }
    if (parser.isSet(showVersion)) {
        LaunchOptions shown;
        shown.action = LaunchOptions::Action::version;
        shown.output = QStringLiteral("OSTREL %1\n").arg(version);
        return shown;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuseLaunch(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));

    QString chosen = buildDefault;
    QString source = QStringLiteral("the built-in default");
    // A given --server wins even when its value is empty: that is refused as an empty address and
    // does not fall back to the environment.
    if (parser.isSet(server)) {
        chosen = parser.value(server);
        source = QStringLiteral("--server");
    } else if (!envServer.isEmpty()) {
        chosen = envServer;
        source = kServerEnvName;
    }
    QString why;
    const QString baseUrl = normalizeServerBaseUrl(chosen, &why);
    // An empty result means refusal. The source is added so the user knows which setting to
    // correct, as in "... it names no host (from --server)".
    if (baseUrl.isEmpty())
        return refuseLaunch(why + QStringLiteral(" (from ") + source + QStringLiteral(")"));
    LaunchOptions run;
    run.baseUrl = baseUrl;
    return run;
}

} // namespace ostrel
