#include "shell/current_api.h"

#include "kavro_api.h"

#include <QPointer>

namespace ostrel {
namespace {

QPointer<KavroApi>& current()
{
    static QPointer<KavroApi> api;
    return api;
}

} // namespace

KavroApi* currentApi()
{
    return current().data();
}

KavroApi* newCurrentApi(const QString& baseUrl)
{
    // A client nobody adopted belongs to a failed attempt that has finished.
    if (KavroApi* previous = current().data(); previous && !previous->parent())
        previous->deleteLater();
    current() = new KavroApi(baseUrl);
    return current().data();
}

} // namespace ostrel
