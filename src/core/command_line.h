#pragma once
// What the program was asked to do on its command line: show help, show the version, or run
// against a server base URL chosen by --server, then OSTREL_SERVER_URL, then the build default.

#include <QString>
#include <QStringList>

namespace ostrel {

struct LaunchOptions
{
    enum class Action { run, help, version, refuse };

    Action action = Action::run;
    // The server base URL to run against (scheme, host, optional port; no trailing slash).
    QString baseUrl;
    // The text to print: help or version on stdout, the reason for a refusal on stderr.
    QString output;
    // 0 for run, help and version; 2 for a refusal.
    int exitCode = 0;
};

// args includes the program name first, as QCoreApplication::arguments() gives it. envServer is
// the value of OSTREL_SERVER_URL ("" when unset); an empty value counts as unset.
[[nodiscard]] LaunchOptions parseLaunchOptions(const QStringList& args, const QString& envServer,
                                               const QString& buildDefault, const QString& version);

// The normalised base URL for text, or "" with the reason in *why. Only http and https with a host
// and nothing after the port but an optional "/": no user or password, path, query or fragment.
[[nodiscard]] QString normalizeServerBaseUrl(const QString& text, QString* why);

} // namespace ostrel
