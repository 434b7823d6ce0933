/*
 * Fetches the manifest over https, parses it and reports an update when its version is newer than
 * the running one. The settings live in one function-local static; a check works on its own copy,
 * so changing them later does not affect a check already under way. Failures end in a
 * default-constructed result, and only a 200 answer with a parsed manifest sets reached.
 */
#include "update_check.h"

#include "version_compare.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace ostrel {
namespace {

UpdateCheckSettings& settingsRef()
{
    static UpdateCheckSettings settings;
    return settings;
}

// The check's only output besides its result; debug console only.
void logLine(const QString& line)
{
    qDebug("%s", qUtf8Printable(line));
}

UpdateCheckResult failed(const QString& error)
{
    logLine(QStringLiteral("ostrel update check failed (fail-open): %1").arg(error));
    return {};
}

} // namespace

UpdateCheckSettings updateCheckSettings()
{
    return settingsRef();
}

void setUpdateCheckSettings(const UpdateCheckSettings& settings)
{
    settingsRef() = settings;
}

QCoro::Task<UpdateCheckResult> checkForUpdate()
{
    co_return co_await checkForUpdate(settingsRef());
}

QCoro::Task<UpdateCheckResult> checkForUpdate(UpdateCheckSettings settings)
{
    const QUrl url = settings.manifestUrl;
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return failed(QStringLiteral("the manifest URL is not an https address"));

    // Declared before the reply so that it is destroyed after it; a manager destroyed first would
    // delete its child reply, and the unique_ptr would then delete it again.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Never follow a redirect down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // abort() makes the reply emit finished(), which ends the wait below, so the flag has to be
    // set before it.
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        timedOut = true;
        r->abort();
    });
    deadline.start(settings.timeLimit);

    co_await reply.get();
    deadline.stop();

    // Tested before the status, because an aborted reply may already carry a 200 whose body was
    // cut off.
    if (timedOut) {
        co_return failed(
            QStringLiteral("no answer within %1 ms").arg(static_cast<qint64>(settings.timeLimit.count())));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status code means that no HTTP answer came, for example when the host name did not
    // resolve.
    if (!status.isValid())
        co_return failed(reply->errorString());
    if (status.toInt() != 200) {
        logLine(QStringLiteral("ostrel update check: HTTP %1 from manifest").arg(status.toInt()));
        co_return UpdateCheckResult{};
    }
    // A 200 can still break off while its body arrives, which would leave partial data to parse.
    if (reply->error() != QNetworkReply::NoError)
        co_return failed(reply->errorString());

    const std::optional<UpdateInfo> info = parseUpdateManifest(reply->readAll());
    if (!info) {
        logLine(QStringLiteral("ostrel update check: malformed manifest or no \"ostrel\" entry"));
        co_return UpdateCheckResult{};
    }
    UpdateCheckResult result;
    result.reached = true;
    if (isNewerVersion(info->version, settings.runningVersion))
        result.update = info;
    co_return result;
}

} // namespace ostrel
