#pragma once
// Helpers shared by the client-side tests. Test executables built with support/test_main.h have the
// proxy turned off already.

#include <QNetworkProxy>

namespace ostrel::test {

// Debian's Qt sends even loopback traffic to $http_proxy when it is set; tests talk to loopback only.
inline void disableProxy()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

} // namespace ostrel::test
