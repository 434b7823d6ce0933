// Text selection in the message list: a drag selects from the character pressed to the character
// reached, within a row or across rows; a double click selects a word and a third click the whole
// message; the selection is painted; Ctrl+C, the context menu's "Copy" and "Select all" work on the
// characters shown (a link's label, a mention's name, an emoji), as plain text.

#include "common/element_keys.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"
#include "timeline/message_list.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace ostrel;
using namespace ostrel::test;

class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

QString tsOf(int i)
{
    return QStringLiteral("1700000%1.000000").arg(i, 3, 10, QLatin1Char('0'));
}

Message message(int i, const QString& text)
{
    return Message::fromJson(
        {{"ts", tsOf(i)}, {"channel", "C1"}, {"user", i % 2 ? "u2" : "u3"}, {"text", text}});
}

// Row texts as shown:
//   0 "alpha beta gamma"
//   1 "see the docs now"
//   2 "hi @unknown 🎉 and @here"
//   3 "last one"
const QStringList kTexts{QStringLiteral("alpha *beta* gamma"),
                         QStringLiteral("see <https://ex.com/d|the docs> now"),
                         QStringLiteral("hi <@ffffffff-ffff-ffff-ffff-ffffffffffff> :tada: and <!here>"),
                         QStringLiteral("last one")};
const QString kTada = QString::fromUcs4(U"\U0001F389");

} // namespace

class TstTimelineSelection : public QObject
{
    Q_OBJECT

    std::unique_ptr<StubWorkspace> ws;
    std::unique_ptr<MessageList> list;

    // A point just inside the left edge of character `offset` of row `row`'s first text piece: the
    // position between it and the character before.
    QPoint charAt(int row, int offset) const
    {
        const MessageRow* r = list->row(tsOf(row));
        const QRectF c = r->content()->textRangeRects({0, offset}, {0, offset + 1}).value(0);
        const QPoint rowTop = list->elementRect(keys::messageRow(tsOf(row))).topLeft();
        return (c.translated(r->contentRect().topLeft()).topLeft() + QPointF(1, c.height() / 2)).toPoint() +
               QPoint(0, rowTop.y());
    }

    void drag(QPoint from, QPoint to) const
    {
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, list->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
    }

    QString copied() const
    {
        QApplication::clipboard()->clear();
        QTest::keyClick(list.get(), Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }

private slots:
    void init()
    {
        ws = std::make_unique<StubWorkspace>();
        QVERIFY(ws->start());
        list = std::make_unique<MessageList>(ws->state.get(), QStringLiteral("C1"),
                                             QStringLiteral("msglist-C1"));
        list->resize(700, 500);
        MessageList::Config c;
        for (int i = 0; i < kTexts.size(); ++i)
            c.messages.append(message(i, kTexts.at(i)));
        list->setConfig(c);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QTRY_VERIFY(list->row(tsOf(3)) && list->row(tsOf(3))->content());
    }
    void cleanup()
    {
        list.reset();
        ws.reset();
    }

    void dragSelectsCharacters_data()
    {
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<int>("fromOffset");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toOffset");
        QTest::addColumn<QString>("expected");

        QTest::newRow("within one message") << 0 << 6 << 0 << 10 << "beta";
        QTest::newRow("backwards") << 0 << 10 << 0 << 6 << "beta";
        QTest::newRow("a link's label") << 1 << 4 << 1 << 12 << "the docs";
        QTest::newRow("mention, emoji and broadcast")
            << 2 << 3 << 2 << 22 << "@unknown " + kTada + " and @her";
        QTest::newRow("across three rows")
            << 0 << 11 << 2 << 13 << "gamma\nsee the docs now\nhi @unknown " + kTada;
        QTest::newRow("across rows, upwards")
            << 3 << 4 << 1 << 8 << "docs now\nhi @unknown " + kTada + " and @here\nlast";
    }
    void dragSelectsCharacters()
    {
        QFETCH(int, fromRow);
        QFETCH(int, fromOffset);
        QFETCH(int, toRow);
        QFETCH(int, toOffset);
        QFETCH(QString, expected);
        drag(charAt(fromRow, fromOffset), charAt(toRow, toOffset));
        QCOMPARE(list->selectedText(), expected);
        QCOMPARE(copied(), expected);
    }

    // Beyond the rows: a drag up past the first row reaches its start, down past the last its end;
    // a click without a drag selects nothing.
    void dragPastTheEndsAndClicks()
    {
        drag(charAt(1, 4), QPoint(5, list->viewport()->height() - 1));
        QCOMPARE(list->selectedText(), "the docs now\nhi @unknown " + kTada + " and @here\nlast one");
        drag(charAt(1, 3), QPoint(5, 0));
        QCOMPARE(list->selectedText(), QStringLiteral("alpha beta gamma\nsee"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, charAt(0, 2));
        QCOMPARE(list->selectedText(), QString());
        QCOMPARE(copied(), QString()); // nothing selected leaves the clipboard alone
    }

    // A double click takes the word under the pointer, a third click the message; the selection is
    // painted over the selected characters only.
    void doubleAndTripleClick()
    {
        const QRect beta = QRect(charAt(0, 6), charAt(0, 10)).adjusted(0, -4, -2, 4);
        const QRect gamma = QRect(charAt(0, 11), charAt(0, 15)).adjusted(0, -4, -2, 4);
        const QImage before = list->viewport()->grab().toImage();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, charAt(0, 7));
        QCOMPARE(list->selectedText(), QStringLiteral("beta"));
        const QImage after = list->viewport()->grab().toImage();
        QVERIFY(before.copy(beta) != after.copy(beta));
        QCOMPARE(before.copy(gamma), after.copy(gamma));

        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, charAt(0, 7));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, charAt(0, 7));
        QCOMPARE(list->selectedText(), QStringLiteral("alpha beta gamma"));
    }

    // "Select all" (keys and menu) takes every row; the menu's "Copy" copies what is selected and is
    // off when nothing is.
    void selectAllAndTheMenu()
    {
        const QString all =
            "alpha beta gamma\nsee the docs now\nhi @unknown " + kTada + " and @here\nlast one";
        QTest::keyClick(list.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->selectedText(), all);
        QCOMPARE(copied(), all);

        // Down picks the first item the menu lets one pick.
        const auto chooseFirst = [this] {
            QTimer::singleShot(0, list.get(), [] {
                QWidget* menu = QApplication::activePopupWidget();
                QVERIFY(qobject_cast<QMenu*>(menu));
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, charAt(0, 1), list->mapToGlobal(charAt(0, 1)));
            QApplication::sendEvent(list->viewport(), &event);
        };
        drag(charAt(1, 4), charAt(1, 8));
        QApplication::clipboard()->clear();
        chooseFirst(); // "Copy"
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("the "));
        list->clearSelection();
        chooseFirst(); // "Copy" is off: "Select all"
        QCOMPARE(list->selectedText(), all);
    }

    // A drag that starts on a link selects its text and does not open it; a click opens it.
    void dragFromALinkDoesNotOpenIt()
    {
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        drag(charAt(1, 5), charAt(1, 14));
        QCOMPARE(list->selectedText(), QStringLiteral("he docs n"));
        QCOMPARE(sink.urls.size(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, charAt(1, 6));
        QCOMPARE(sink.urls, QList<QUrl>{QUrl(QStringLiteral("https://ex.com/d"))});
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
};

OSTREL_GUI_TEST_MAIN(TstTimelineSelection)
#include "tst_timeline_selection.moc"
