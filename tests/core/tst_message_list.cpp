// Where the "new messages" divider goes when the server gave no plan.

#include "message.h"
#include "message_list.h"
#include "support/test_main.h"

#include <QJsonObject>
#include <QTest>

using namespace ostrel;

namespace {

// The text is a filler; the rows vary ts and author.
Message message(const char* ts, const char* user)
{
    return Message::fromJson(QJsonObject{{"ts", ts}, {"user", user}, {"text", "x"}});
}

} // namespace

// Checks which message localDividerTs puts the divider at: the first one later than the last-read
// ts whose author is not the signed-in user. Rows give the messages, lastRead and self id, and
// localDivider runs once per row.
class TstMessageList : public QObject
{
    Q_OBJECT
private slots:
    void localDivider_data();
    void localDivider();
};

void TstMessageList::localDivider_data()
{
    QTest::addColumn<QList<Message>>("messages");
    QTest::addColumn<QString>("lastRead");
    QTest::addColumn<QString>("self");
    QTest::addColumn<QString>("divider"); // "" for none

    // Authors alternate, so self decides the answer: after 100.000001, u1 skips its own 100.000002
    // and gets 100.000003, while u9 gets 100.000002.
    const QList<Message> mixed{message("100.000001", "u2"), message("100.000002", "u1"),
                               message("100.000003", "u2")};
    QTest::newRow("first newer message") << mixed << "100.000001"
                                         << "u1"
                                         << "100.000003";
    QTest::newRow("someone else's newer message") << mixed << "100.000001"
                                                  << "u9"
                                                  << "100.000002";
    // An empty last-read ts gives no divider, although all three messages could count as newer
    // than it.
    QTest::newRow("nothing read yet: no divider") << mixed << ""
                                                  << "u1"
                                                  << "";
    QTest::newRow("everything read") << mixed << "100.000003"
                                     << "u1"
                                     << "";
    QTest::newRow("only own messages newer") << QList<Message>{message("100.000002", "u1")} << "100.000001"
                                             << "u1"
                                             << "";
    // With no signed-in id, a message without an author is still someone else's.
    QTest::newRow("empty self id is nobody")
        << QList<Message>{message("100.000002", ""), message("100.000003", "u2")} << "100.000001"
        << ""
        << "100.000002";
}

void TstMessageList::localDivider()
{
    QFETCH(QList<Message>, messages);
    QFETCH(QString, lastRead);
    QFETCH(QString, self);
    QFETCH(QString, divider);
    // value_or turns no divider into an empty text, so one QString column can hold both outcomes.
    QCOMPARE(localDividerTs(messages, lastRead, self).value_or(QString()), divider);
}

OSTREL_TEST_MAIN(TstMessageList)
#include "tst_message_list.moc"
