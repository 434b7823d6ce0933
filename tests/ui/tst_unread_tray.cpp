// The tray icon: its picture with the unread count, the count following the store, and its menu.

#include "desktop/unread_tray.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"

#include <QJsonDocument>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

using namespace ostrel;
using namespace ostrel::test;

namespace {

const QColor kBrand(0x4A, 0x15, 0x4B);
const QColor kBadge(0xE0, 0x1E, 0x5A);

// Pixels of `image` within `rect` that are close to the badge colour.
int badgePixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.alpha() == 255 && qAbs(c.red() - kBadge.red()) < 8 &&
                 qAbs(c.green() - kBadge.green()) < 8 && qAbs(c.blue() - kBadge.blue()) < 8;
        }
    }
    return n;
}

void deliver(AppState& state, const QString& channel, const QString& ts)
{
    const QJsonObject message{{"ts", ts}, {"channel", channel}, {"user", "u2"}, {"text", "news"}};
    const QJsonObject event{{"type", "message"}, {"channel", channel}, {"message", message}};
    state.realtime().handleFrame(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
}

} // namespace

class TstUnreadTray : public QObject
{
    Q_OBJECT
private slots:
    void picture_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("badge");
        QTest::newRow("none") << qint64(0) << false;
        QTest::newRow("one") << qint64(1) << true;
        QTest::newRow("many") << qint64(1500) << true;
    }
    void picture()
    {
        QFETCH(qint64, count);
        QFETCH(bool, badge);
        const QImage image = paintTrayIcon(count, 32, kBrand, kBadge);
        QCOMPARE(image.size(), QSize(32, 32));
        // The badge sits in the top right corner; the bottom left is the mark's alone.
        QCOMPARE(badgePixels(image, QRect(16, 0, 16, 16)) > 20, badge);
        QCOMPARE(badgePixels(image, QRect(0, 20, 12, 12)), 0);
    }

    // The count is drawn: different counts give different pictures, and from 100 on all say "99+".
    void countIsDrawn()
    {
        const auto icon = [](qint64 n) { return paintTrayIcon(n, 32, kBrand, kBadge); };
        QVERIFY(icon(3) != icon(4));
        QVERIFY(icon(99) != icon(100));
        QCOMPARE(icon(100), icon(4321));
    }

    void followsTheStore()
    {
        StubWorkspace ws;
        QVERIFY(ws.start());
        QWidget window;
        UnreadTray tray(ws.state.get(), &window);
        // general 120 (its badge of 100 is part of them), secret 2, the direct message's badge of 99;
        // the muted channel's 5 unread messages do not count.
        QCOMPARE(tray.shownCount(), 221);
        QCOMPARE(tray.icon()->toolTip(), QStringLiteral("OSTREL \u2014 221 unread"));

        deliver(*ws.state, "C2", "100.000020");
        QTRY_COMPARE(tray.shownCount(), 222);
        deliver(*ws.state, "C3", "100.000021");
        deliver(*ws.state, "C2", "100.000022");
        QTRY_COMPARE(tray.shownCount(), 223);
    }

    void menuOpensTheWindow()
    {
        StubWorkspace ws;
        QVERIFY(ws.start());
        QWidget window;
        UnreadTray tray(ws.state.get(), &window);
        QStringList texts;
        for (QAction* a : tray.menu()->actions())
            texts.append(a->text());
        QCOMPARE(texts, QStringList({"Open OSTREL", "Quit"}));

        QVERIFY(!window.isVisible());
        tray.menu()->actions().first()->trigger();
        QVERIFY(window.isVisible());
        window.showMinimized();
        emit tray.icon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!window.isMinimized());
    }
};

OSTREL_GUI_TEST_MAIN(TstUnreadTray)
#include "tst_unread_tray.moc"
