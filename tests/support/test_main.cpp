#include "support/test_main.h"

#include "support/test_support.h"

#include <QByteArray>

namespace ostrel::test {

void prepareTestProcess()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Child processes (a kavro-server under test) inherit the environment: clear it there too.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    qputenv("no_proxy", "*");
    disableProxy();
}

} // namespace ostrel::test
