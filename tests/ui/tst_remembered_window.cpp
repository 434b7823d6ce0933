// The main window reopens where it was closed on this device, from "window_geometry.json".

#include "device_storage.h"
#include "device_window_placement.h"
#include "shell/remembered_window.h"
#include "support/test_main.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace ostrel;

// Shows windows through showRememberedWindow() with a temporary directory as their storage and
// checks the geometry they end up with. One test closes a window and opens a second from the same
// directory, so the path runs from the first window's close through the placement file to the
// second window. The other writes a bad file before its window exists and expects the given size,
// centred on the primary screen. Each run makes its own directory, so no placement carries over.
class TstRememberedWindow : public QObject
{
    Q_OBJECT
private slots:
    void closedWindowReopensInPlace();
    void unreadableFileGivesTheDefault_data();
    void unreadableFileGivesTheDefault();
};

void TstRememberedWindow::closedWindowReopensInPlace()
{
    QTemporaryDir dir;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Both the place and the size differ from the 640 by 480 default, so a window that ignored the
    // file would fail the last comparison.
    const QRect placed(screen.x() + 40, screen.y() + 30, 500, 400);
    {
        QWidget window;
        showRememberedWindow(&window, dir.path(), QSize(640, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(placed);
        QTRY_COMPARE(window.geometry(), placed);
        window.close();
    }
    // The stored placement is read back only after this wait, as the file has to be complete by
    // then.
    device::waitForWrites();
    const auto kept = FileWindowPlacementStore(dir.path()).read();
    QVERIFY(kept.has_value());
    QCOMPARE(kept->geometry, placed);
    QCOMPARE(kept->maximized, false);

    QWidget next;
    showRememberedWindow(&next, dir.path(), QSize(640, 480));
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(next.geometry(), placed);
}

void TstRememberedWindow::unreadableFileGivesTheDefault_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("not JSON") << QByteArray("{");
    QTest::newRow("field missing") << QByteArray(R"({"x":1,"y":2,"width":300,"maximized":false})");
    QTest::newRow("fraction") << QByteArray(R"({"x":1.5,"y":2,"width":300,"height":200,"maximized":false})");
    QTest::newRow("flag not a boolean")
        << QByteArray(R"({"x":1,"y":2,"width":300,"height":200,"maximized":1})");
    // Each field here has the right type; only the place rules it out, as the rectangle spans x
    // from -9000 to -8701.
    QTest::newRow("off every screen")
        << QByteArray(R"({"x":-9000,"y":2,"width":300,"height":200,"maximized":false})");
}

void TstRememberedWindow::unreadableFileGivesTheDefault()
{
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    QFile out(dir.filePath("window_geometry.json"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    // Closing flushes the buffered bytes to disk, so the window below reads the whole file.
    out.close();

    QWidget window;
    showRememberedWindow(&window, dir.path(), QSize(400, 300));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window.size(), QSize(400, 300));
    QCOMPARE(window.geometry().center(), screen.center());
}

OSTREL_GUI_TEST_MAIN(TstRememberedWindow)
#include "tst_remembered_window.moc"
