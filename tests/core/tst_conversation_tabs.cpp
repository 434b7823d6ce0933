// Which tabs a conversation offers, which one is shown, and the sizes the Files tab lists.

#include "conversation.h"
#include "conversation_tabs.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace ostrel;

Q_DECLARE_METATYPE(QList<ostrel::ConvTab>)

namespace {

Conversation conversationOf(const QString& id, const QString& kind)
{
    return Conversation::fromJson(QJsonObject{{"id", id}, {"kind", kind}, {"name", "n"}});
}

using T = ConvTab;

} // namespace

class TstConversationTabs : public QObject
{
    Q_OBJECT
private slots:
    void offered_data();
    void offered();
    void remembered();
    void fileSize_data();
    void fileSize();
};

void TstConversationTabs::offered_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("hasCanvas");
    QTest::addColumn<QList<ConvTab>>("tabs");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("channel") << "channel" << false
                             << QList<T>{T::messages, T::files, T::pins, T::bookmarks, T::about}
                             << QStringList{"Messages", "Files", "Pins", "Bookmarks", "About"};
    QTest::newRow("channel with canvas")
        << "channel" << true << QList<T>{T::messages, T::canvas, T::files, T::pins, T::bookmarks, T::about}
        << QStringList{"Messages", "Canvas", "Files", "Pins", "Bookmarks", "About"};
    QTest::newRow("direct message") << "im" << false << QList<T>{T::messages, T::files, T::pins, T::bookmarks}
                                    << QStringList{"Messages", "Files", "Pins", "Bookmarks"};
    QTest::newRow("group dm with canvas")
        << "mpim" << true << QList<T>{T::messages, T::canvas, T::files, T::pins, T::bookmarks}
        << QStringList{"Messages", "Canvas", "Files", "Pins", "Bookmarks"};
}

void TstConversationTabs::offered()
{
    QFETCH(QString, kind);
    QFETCH(bool, hasCanvas);
    QFETCH(QList<ConvTab>, tabs);
    QFETCH(QStringList, labels);
    const QList<ConvTab> got = tabsFor(conversationOf("C1", kind), hasCanvas);
    QCOMPARE(got, tabs);
    QStringList gotLabels;
    for (ConvTab tab : got)
        gotLabels << convTabLabel(tab);
    QCOMPARE(gotLabels, labels);
}

void TstConversationTabs::remembered()
{
    ConversationTabs tabs;
    const Conversation channel = conversationOf("C1", "channel");
    const Conversation dm = conversationOf("D1", "im");

    QCOMPARE(tabs.selectedFor(channel, true), T::messages); // nothing chosen yet
    QVERIFY(tabs.select(channel, T::canvas, true));
    QVERIFY(!tabs.select(channel, T::canvas, true)); // the same choice again changes nothing
    QCOMPARE(tabs.selectedFor(channel, true), T::canvas);
    // Another conversation keeps its own tab.
    QCOMPARE(tabs.selectedFor(dm, false), T::messages);
    // A tab the conversation does not offer is not recorded: the DM has no About.
    QVERIFY(!tabs.select(dm, T::about, false));
    QCOMPARE(tabs.selectedFor(dm, false), T::messages);
    QVERIFY(!tabs.byConversation().contains("D1"));
    QVERIFY(tabs.select(dm, T::pins, false));

    // The canvas goes away: Messages shows; it comes back before another choice: Canvas again.
    QCOMPARE(tabs.selectedFor(channel, false), T::messages);
    QVERIFY(!tabs.select(channel, T::canvas, false)); // cannot choose a canvas that is not there
    QCOMPARE(tabs.selectedFor(channel, true), T::canvas);
    // Choosing another tab while the canvas is gone replaces the record.
    QVERIFY(tabs.select(channel, T::about, false));
    QCOMPARE(tabs.selectedFor(channel, true), T::about);
    QCOMPARE(tabs.selectedFor(dm, false), T::pins);
}

void TstConversationTabs::fileSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    QTest::newRow("2.5 MB") << qint64(2621440) << "2.5 MB";
}

void TstConversationTabs::fileSize()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(tabFileSize(size), text);
}

OSTREL_TEST_MAIN(TstConversationTabs)
#include "tst_conversation_tabs.moc"
