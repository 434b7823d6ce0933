#pragma once
// The one main() of every client test executable. It fixes the process up before the application
// object exists: the offscreen platform (no window ever reaches a screen, so focus and activation
// behave the same on a developer's desktop and in CI) and no network proxy (Debian's Qt sends even
// loopback traffic to $http_proxy, and every test talks to loopback only).
//
//     OSTREL_TEST_MAIN(TstRecords)        // QCoreApplication
//     OSTREL_GUI_TEST_MAIN(TstSidebarView) // QApplication

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

namespace ostrel::test {

// Sets the platform and clears the proxy settings; call before the application object exists.
void prepareTestProcess();

} // namespace ostrel::test

#define OSTREL_TEST_MAIN_WITH(TestObject, AppType)                                                           \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        ::ostrel::test::prepareTestProcess();                                                                \
        AppType app(argc, argv);                                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

#define OSTREL_TEST_MAIN(TestObject) OSTREL_TEST_MAIN_WITH(TestObject, QCoreApplication)
#define OSTREL_GUI_TEST_MAIN(TestObject) OSTREL_TEST_MAIN_WITH(TestObject, QApplication)
