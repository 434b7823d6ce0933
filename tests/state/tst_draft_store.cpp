// The draft store on its own, with a server copy it can hold back: which drafts reach the server
// over sequences of typing, switching, opening threads, late restores, sends and their answers, and
// signing out; the outbox's client message ids.

#include "detached.h"
#include "draft_store.h"
#include "support/test_main.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace ostrel;

namespace {

// Opens when the test lets a held-back read of the server's copy answer.
class Gate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void opened();
};

// A store over an in-memory server copy of each draft. Reads of conversations in `late` wait for
// `arrive`; writes land at once and are recorded as "C1=text".
struct Fixture
{
    QHash<QString, QString> server;
    QSet<QString> late;
    QHash<QString, Gate*> gates;
    QStringList writes;
    QHash<QString, QString> restored;
    QStringList ids;
    int made = 0;
    QObject owner;
    DraftStore store{[this](QString id) { return read(std::move(id)); },
                     [this](QString id, QString text) { return write(std::move(id), std::move(text)); },
                     [this] { return QStringLiteral("cmid-%1").arg(++made); }};

    Fixture() { store.setSaveDelay(5); }

    QCoro::Task<QString> read(QString id)
    {
        if (late.contains(id)) {
            Gate*& gate = gates[id];
            if (!gate)
                gate = new Gate(&owner);
            Gate* waitOn = gate;
            co_await qCoro(waitOn, &Gate::opened);
        }
        co_return server.value(id);
    }

    QCoro::Task<> write(QString id, QString text)
    {
        writes.append(id + u'=' + text);
        server.insert(id, text);
        co_return;
    }

    QCoro::Task<> restoreInto(QString id) { restored.insert(id, co_await store.restore(id)); }
};

} // namespace

class TstDraftStore : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void sendsCarryTheirIdsUntilAnswered();
};

void TstDraftStore::sequences_data()
{
    // Steps, one per string:
    //   "server C1 text"   the server's copy before anything runs
    //   "late C1"          reads of C1 wait for "arrive C1"
    //   "restore C1"       a composer shows C1 and reads its draft
    //   "arrive C1"        the held-back read answers
    //   "type C1 text"     the member's edit
    //   "pause"            the pending save has had its pause
    //   "leave C1 text"    the composer leaves C1 (a switch, a thread opened elsewhere, signing out)
    //   "thread C1 T text" the thread box of C1/T holds text
    //   "send C1 text" / "send C1/T text"   Enter in the conversation (or thread) box
    //   "stored" / "refused"                the server's answer to the oldest send in flight; a
    //                                       refused one is put back by the store (its box moved on)
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("threadText"); // C1/T afterwards

    QTest::newRow("typing is saved once after the pause")
        << QStringList{"restore C1", "type C1 a", "type C1 ab", "pause"} << QStringList{"C1=ab"} << "";
    QTest::newRow("leaving before the restore arrives writes nothing")
        << QStringList{"server C1 kept", "late C1", "restore C1", "leave C1 ", "arrive C1", "pause"}
        << QStringList{} << "";
    QTest::newRow("a thread of another conversation opened before the restore arrives")
        << QStringList{"server C1 kept", "late C1",       "restore C1", "leave C1 ",
                       "restore C2",     "thread C2 T x", "arrive C1"}
        << QStringList{} << "";
    QTest::newRow("typed before the restore arrives, then left")
        << QStringList{"late C1", "restore C1", "type C1 mine", "leave C1 mine", "arrive C1", "pause"}
        << QStringList{"C1=mine"} << "";
    QTest::newRow("left after the restore arrived")
        << QStringList{"server C1 old", "late C1", "restore C1", "arrive C1", "leave C1 old plus"}
        << QStringList{"C1=old plus"} << "";
    QTest::newRow("restoring alone writes nothing")
        << QStringList{"server C1 old", "restore C1", "pause"} << QStringList{} << "";
    QTest::newRow("the thread box never writes the conversation's draft")
        << QStringList{"restore C1", "thread C1 T reply", "pause"} << QStringList{} << "reply";
    QTest::newRow("a thread send empties only its box")
        << QStringList{"restore C1", "thread C1 T reply", "send C1/T reply", "stored"} << QStringList{} << "";
    QTest::newRow("a refused thread send comes back in front of its box")
        << QStringList{"thread C1 T first", "send C1/T first", "thread C1 T since", "refused"}
        << QStringList{} << "first\nsince";
    QTest::newRow("the empty draft waits for the stored message")
        << QStringList{"restore C1", "type C1 hi", "send C1 hi", "leave C1 ", "stored"} << QStringList{"C1="}
        << "";
    QTest::newRow("the empty draft waits for every send in flight")
        << QStringList{"restore C1", "send C1 one", "send C1 two", "leave C1 ", "stored", "stored"}
        << QStringList{"C1="} << "";
    QTest::newRow("typing after a send is the draft, not the empty one")
        << QStringList{"restore C1", "send C1 hi", "type C1 next", "pause", "stored"}
        << QStringList{"C1=next"} << "";
    QTest::newRow("a refused send after moving on goes in front of the saved draft")
        << QStringList{"restore C1", "send C1 hello", "leave C1 ", "server C1 earlier", "refused"}
        << QStringList{"C1=hello\nearlier"} << "";
    QTest::newRow("signing out mid-pause writes what was typed, once")
        << QStringList{"restore C1", "type C1 last words", "leave C1 last words", "pause"}
        << QStringList{"C1=last words"} << "";
}

void TstDraftStore::sequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, writes);
    QFETCH(QString, threadText);
    Fixture fx;
    for (const QString& step : std::as_const(steps)) {
        const QStringList words = step.split(u' ');
        const QString& verb = words.at(0);
        const QString place = words.value(1);
        const QString rest = words.mid(2).join(u' ');
        if (verb == "server") {
            fx.server.insert(place, rest);
        } else if (verb == "late") {
            fx.late.insert(place);
        } else if (verb == "restore") {
            startDetached(fx.restoreInto(place));
        } else if (verb == "arrive") {
            fx.late.remove(place);
            QVERIFY(fx.gates.value(place));
            emit fx.gates.value(place)->opened();
            QTRY_VERIFY(fx.restored.contains(place));
        } else if (verb == "type") {
            fx.store.edited(place, rest);
        } else if (verb == "pause") {
            QTRY_VERIFY(!fx.store.isSavePending(QStringLiteral("C1")));
        } else if (verb == "leave") {
            fx.store.flush(place, rest);
        } else if (verb == "thread") {
            fx.store.keepThreadText(place, words.at(2), words.mid(3).join(u' '));
        } else if (verb == "send") {
            const QStringList where = place.split(u'/');
            fx.ids.append(fx.store.enqueue(where.at(0), where.value(1), rest, rest));
        } else if (verb == "stored" || verb == "refused") {
            QVERIFY(!fx.ids.isEmpty());
            const auto outgoing = fx.store.settle(fx.ids.takeFirst(), verb == "stored");
            QVERIFY(outgoing);
            if (verb == "refused")
                fx.store.putBack(*outgoing);
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    // Writes started by the last step (a put-back reads first) have landed.
    QTRY_COMPARE(fx.writes, writes);
    QCOMPARE(fx.store.threadText(QStringLiteral("C1"), QStringLiteral("T")), threadText);
}

void TstDraftStore::sendsCarryTheirIdsUntilAnswered()
{
    Fixture fx;
    const QString first = fx.store.enqueue("C1", {}, "same", "same");
    const QString second = fx.store.enqueue("C1", {}, "same", "same");
    const QString reply = fx.store.enqueue("C1", "T", "same", "same");
    QCOMPARE(QSet<QString>({first, second, reply}).size(), 3);
    QCOMPARE(fx.store.outbox().size(), 3);
    QVERIFY(fx.store.isSending("C1"));

    const auto answered = fx.store.settle(second, true);
    QVERIFY(answered);
    QCOMPARE(answered->clientMsgId, second);
    QVERIFY(!fx.store.settle(second, true)); // answered once; an echo of it finds nothing
    QVERIFY(fx.store.isSending("C1"));
    QVERIFY(fx.store.settle(first, false));
    // A thread reply is not a conversation send: nothing holds the conversation's draft back.
    QVERIFY(!fx.store.isSending("C1"));
    QCOMPARE(fx.store.outbox().size(), 1);
    QCOMPARE(fx.store.outbox().first().threadTs, QStringLiteral("T"));
}

OSTREL_TEST_MAIN(TstDraftStore)
#include "tst_draft_store.moc"
