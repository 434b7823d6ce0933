// The composer against the stub workspace: the key table, recall and edit, mentions, formatting
// chords and the toolbar, drafts per conversation and per thread, refused sends and edits that give
// the text back, attachments going where the member clicked, and plain-text paste.

#include "app_state.h"
#include "common/element_keys.h"
#include "common/notices.h"
#include "composer/arrow_toolbar.h"
#include "composer/composer.h"
#include "composer/composer_button.h"
#include "composer/composer_field.h"
#include "dialogs/shortcuts_help_dialog.h"
#include "shell/primary_view_size_scope.h"
#include "shortcut_table.h"
#include "spell_checker.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QMenu>
#include <QMimeData>
#include <QNetworkReply>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <memory>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// The default replies for C1 and the checks on what arrived share these two paths, so a route and
// its count can't drift apart.
const QByteArray kC1Draft = "/kavro/conversations/C1/draft";
const QByteArray kC1Messages = "/kavro/conversations/C1/messages";

// The texts of the draft saves for `path`, in the order they arrived.
QStringList draftSaves(const HttpStub& stub, const QByteArray& path)
{
    // An unparsable body or one without "text" counts as an empty string, so it still shows up in
    // the list instead of vanishing from it.
    QStringList out;
    for (const StubRequest& r : stub.requests())
        if (r.method == "PUT" && r.path() == path)
            out << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
    return out;
}

// Texts of the messages posted to `path`, oldest first. Tests compare the whole list, which
// catches a message sent twice as well as one not sent.
QStringList postedTexts(const HttpStub& stub, const QByteArray& path = kC1Messages)
{
    QStringList out;
    for (const StubRequest& r : stub.requests())
        if (r.method == "POST" && r.path() == path)
            out << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString();
    return out;
}

// Searches from the newest request back, so after several posts to the same path the latest body
// wins. With no such post the result is empty, and a `contains` check on it fails cleanly.
QByteArray lastBody(const HttpStub& stub, const QByteArray& path)
{
    for (auto it = stub.requests().crbegin(); it != stub.requests().crend(); ++it)
        if (it->method == "POST" && it->path() == path)
            return it->body;
    return {};
}

// An empty body parses to a null document, whose object is empty. Looking up a key then gives an
// empty string, which lets QTRY_COMPARE poll this before the post has arrived.
QJsonObject lastPost(const HttpStub& stub, const QByteArray& path)
{
    return QJsonDocument::fromJson(lastBody(stub, path)).object();
}

// A server that keeps drafts: PUT stores, GET answers what is stored.
void keepDrafts(HttpStub& stub, std::shared_ptr<QHash<QByteArray, QString>> drafts)
{
    // Both handlers hold the shared pointer by value, so the map lives as long as the routes do
    // and a test can read or change the "server side" through its own copy.
    for (const char* id : {"C1", "C2", "C3"}) {
        const QByteArray path = "/kavro/conversations/" + QByteArray(id) + "/draft";
        stub.on("PUT", path, [drafts, path](const StubRequest& r) {
            drafts->insert(path,
                           QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString());
            return HttpStub::json("{}");
        });
        // Reads the map at the time of the request, so a draft a test inserts later is served too.
        // A conversation with no entry answers with an empty text, not with an error.
        stub.on("GET", path, [drafts, path](const StubRequest&) {
            return HttpStub::json(compact({{"draft", QJsonObject{{"text", drafts->value(path)}}}}));
        });
    }
}

// Accepts a post by echoing its text as a message of u1. The fixed ts, 200.000001, is later than
// those in the canned history, so the echo is the member's newest message.
StubResponse posted(const StubRequest& r)
{
    QJsonObject message{{"ts", "200.000001"}, {"user", "u1"}, {"channel", "C1"}};
    message.insert(QStringLiteral("text"),
                   QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")));
    return HttpStub::json(compact({{"message", message}}));
}

} // namespace

// Each test gets a fresh workspace: QtTest calls init() and cleanup() around every test function
// and, for data-driven ones, around every row. Routes, drafts and recorded requests therefore
// don't carry over. Most tests open() a composer, drive it with key and mouse events, and then
// check the widget, the requests the stub recorded and the draft map.
class TstComposer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void liveMarkup();
    // A slot with the `_data` suffix fills a table, and QtTest then runs the slot of the same name
    // without the suffix once per row.
    void keyTable_data();
    void keyTable();
    void enterDuringPreeditNeverSends();
    void upArrowRecall_data();
    void upArrowRecall();
    void escapeClosesPopupThenCancelsEdit();
    void mentionPopup_data();
    void mentionPopup();
    void emojiCompletion_data();
    void emojiCompletion();
    void toolbarButtonsAndSizeClass();
    void arrowToolbarKeys();

    void draftsFollowTheConversation();
    void lateDraftIsIgnored();
    void refusedSendGivesTheTextBack_data();
    void refusedSendGivesTheTextBack();
    void emptyDraftOnlyAfterTheMessageIsStored();
    void editingSavesNoDraftAndCancelRestoresIt();
    void refusedEditReturnsToEditing();
    void threadComposerKeepsItsOwnText();
    void uploadGoesWhereTheMemberClicked();
    void pasteIsPlainTextAndFilesAttach();
    void slowUploadShowsProgressAndCancels();
    void spellingUnderlinesAndCorrects();
    void replyChipCanBeUndone();
    void helpListsOnlyWorkingFormatChords();
    void switchLeavesTheLastConversationBehind();

private:
    // The stub workspace with C1's history holding two messages of the member and a draft server.
    bool start(const std::function<void(HttpStub&)>& routes = {});
    // Null when the window didn't become active, so callers check the result with QVERIFY before
    // using it. QVERIFY can't be used inside, because on failure it returns without a value.
    Composer* open(const QString& conversation = QStringLiteral("C1"), const QString& thread = {});

    // Owns the stub server and the application state that the composers are built on.
    std::unique_ptr<StubWorkspace> m_ws;
    // What the draft server has stored, keyed by the request path of the draft rather than by
    // conversation id.
    std::shared_ptr<QHash<QByteArray, QString>> m_drafts;
    // The top-level window. It is the Qt parent of the composers, so resetting it deletes them.
    std::unique_ptr<QWidget> m_host;
};

// When start() fails here, QtTest skips the test function, so the tests can rely on a running
// workspace.
void TstComposer::init()
{
    QVERIFY(start());
}

void TstComposer::cleanup()
{
    // The composers go first: they were given a raw pointer to the state that m_ws owns and must
    // not outlive it.
    m_host.reset();
    m_ws.reset();
}

bool TstComposer::start(const std::function<void(HttpStub&)>& routes)
{
    // Same order as in cleanup(): drop the composers before the workspace under them is replaced.
    m_host.reset();
    m_ws = std::make_unique<StubWorkspace>();
    m_drafts = std::make_shared<QHash<QByteArray, QString>>();
    HttpStub& stub = m_ws->stub;
    // Built so that recall has to choose. Of u1's messages 100.000003 is the newest but deleted,
    // and 100.000009 is someone else's, which leaves 100.000002 as the one Up should bring back.
    stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(R"({"messages":[
        {"ts":"100.000001","user":"u1","text":"older of mine"},
        {"ts":"100.000002","user":"u1","text":"mine *last*"},
        {"ts":"100.000003","user":"u1","text":"gone","deleted_at":"2026-01-01T00:00:00Z"},
        {"ts":"100.000009","user":"u2","text":"hi"}],"has_more":false})"));
    // The member's thread under "mine *last*": the root, their reply, then someone else's.
    stub.on("GET", "/kavro/conversations/C1/replies", [](const StubRequest& r) {
        // Threads other than this one answer with no messages, which gives the tests a thread
        // holding nothing of the member's.
        if (r.queryValue("thread_ts") != "100.000002")
            return HttpStub::json(R"({"messages":[]})");
        // The member's reply is in wire form, with a mention as `<@u2>` and an escaped ampersand,
        // so recalling it also checks the way back to readable text.
        return HttpStub::json(R"({"messages":[
            {"ts":"100.000002","user":"u1","text":"mine *last*","reply_count":2},
            {"ts":"100.000004","user":"u1","text":"my reply to <@u2> &amp; all","thread_ts":"100.000002"},
            {"ts":"100.000005","user":"u2","text":"their reply","thread_ts":"100.000002"}]})");
    });
    // Default routes go in before the workspace starts, so a request made during start-up already
    // finds them.
    keepDrafts(stub, m_drafts);
    stub.on("POST", kC1Messages, posted);
    if (routes)
        routes(stub);
    return m_ws->start();
}

Composer* TstComposer::open(const QString& conversation, const QString& thread)
{
    // This kind of host lets a test set the size class the composer sees;
    // toolbarButtonsAndSizeClass casts m_host back to it. The assignment also deletes the host of
    // an earlier open(), along with its composer.
    m_host = std::make_unique<PrimaryViewSizeScope>();
    // Owned by the host through Qt's parent link; the returned pointer is valid until m_host is
    // reset.
    auto* composer = new Composer(m_ws->state.get(), conversation, thread, m_host.get());
    m_host->resize(800, 300);
    composer->resize(800, 300);
    m_host->show();
    // Keyboard focus needs an active window. The wait also runs the event loop, so answers from
    // the stub may be handled before open() returns; lateDraftIsIgnored avoids open() for that
    // reason.
    if (!QTest::qWaitForWindowActive(m_host.get()))
        return nullptr;
    composer->focusField();
    return composer;
}

// The format the highlighter gave the character at `pos` of `block`.
static QTextCharFormat formatAt(const QTextBlock& block, int pos)
{
    // A highlighter keeps its formats in the block's layout, apart from the document's own
    // character formats, so a cursor's charFormat() would not show them.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (pos >= r.start && pos < r.start + r.length)
            return r.format;
    // Where no range covers the position the character is unstyled, and a default format stands
    // for that.
    return {};
}

// Positions in "say *hi* `x*y`": the stars are at 4 and 7, "hi" at 5 and 6, the backticks at 9 and
// 13, and the star inside the code at 11.
void TstComposer::liveMarkup()
{
    Composer* composer = open();
    QVERIFY(composer);
    QTest::keyClicks(composer->field(), QStringLiteral("say *hi* `x*y`"));
    const QTextBlock first = composer->field()->document()->firstBlock();
    QCOMPARE(formatAt(first, 4).foreground().color(), QColor(0xFF9B9B9B)); // the marker, dimmed
    QCOMPARE(formatAt(first, 5).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(first, 7).foreground().color(), QColor(0xFF9B9B9B));
    QVERIFY(formatAt(first, 11).fontFamilies().toStringList().contains(QStringLiteral("monospace")));
    QVERIFY(formatAt(first, 11).fontWeight() != int(QFont::Bold)); // the star inside code stays plain
    QCOMPARE(composer->text(), QStringLiteral("say *hi* `x*y`"));  // the text itself never changes

    // Closing a marker on the next paragraph (a pasted line break) restyles the one where it opened.
    composer->field()->clear();
    // Return would send the message, so the line break goes in through insertPlainText. The
    // opening star is now in block 0 and the closing one will be in block 1.
    QTest::keyClicks(composer->field(), QStringLiteral("*a"));
    composer->field()->insertPlainText(QStringLiteral("\nb"));
    QCOMPARE(composer->field()->document()->blockCount(), 2);
    QVERIFY(formatAt(composer->field()->document()->firstBlock(), 1).fontWeight() != int(QFont::Bold));
    QTest::keyClicks(composer->field(), QStringLiteral("*"));
    // Polled because the key press changes only the last block, and the restyling of the first may
    // follow from the event loop.
    QTRY_COMPARE(formatAt(composer->field()->document()->firstBlock(), 1).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(composer->field()->document()->lastBlock(), 0).fontWeight(), int(QFont::Bold));
    // The paragraph break between the blocks reads back as a single newline.
    QCOMPARE(composer->text(), QStringLiteral("*a\nb*"));
}

void TstComposer::keyTable_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("sends");
    // Plain ints, since the table's column is an int and the rows combine modifiers with `|`;
    // keyTable() casts them back.
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Enter sends") << "hi" << int(Qt::Key_Return) << 0 << "" << true;
    QTest::newRow("keypad Enter sends")
        << "hi" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "" << true;
    QTest::newRow("Shift+Enter breaks the line") << "hi" << int(Qt::Key_Return) << shift << "hi\n" << false;
    // Text that is only whitespace is not a message: nothing is sent, and the field isn't cleared
    // either.
    QTest::newRow("only spaces stay") << "   " << int(Qt::Key_Return) << 0 << "   " << false;
    // With nothing selected a chord inserts its pair of markers at the caret, so "hi" becomes
    // "hi**" with Ctrl+B and "hi~~" with Ctrl+Shift+X.
    QTest::newRow("Ctrl+B") << "hi" << int(Qt::Key_B) << ctrl << "hi**" << false;
    QTest::newRow("Meta+I") << "hi" << int(Qt::Key_I) << int(Qt::MetaModifier) << "hi__" << false;
    QTest::newRow("Ctrl+Shift+X") << "hi" << int(Qt::Key_X) << (ctrl | shift) << "hi~~" << false;
    // With Shift held, Qt reports the symbol the key produces: on a US layout Shift+8 arrives as
    // Key_Asterisk, not Key_8. A handler matching only the digits would miss these three rows.
    QTest::newRow("Shift+8 as Qt reports it")
        << "abc" << int(Qt::Key_Asterisk) << (ctrl | shift) << "- abc" << false;
    QTest::newRow("Shift+7 as Qt reports it")
        << "abc" << int(Qt::Key_Ampersand) << (ctrl | shift) << "1. abc" << false;
    QTest::newRow("Shift+9 as Qt reports it")
        << "abc" << int(Qt::Key_ParenLeft) << (ctrl | shift) << "> abc" << false;
}

void TstComposer::keyTable()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, after);
    QFETCH(bool, sends);
    Composer* composer = open();
    QVERIFY(composer);
    // Created before any key is sent, since a spy records only what is emitted after it is set up.
    QSignalSpy submitted(composer, &Composer::submitted);
    QTest::keyClicks(composer->field(), typed);
    QTest::keyClick(composer->field(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(composer->text(), after);
    // Checked without waiting: the signal is emitted while the key press is handled. Only the
    // request, checked next, needs the event loop.
    QCOMPARE(submitted.size(), sends ? 1 : 0);
    if (sends)
        QTRY_COMPARE(postedTexts(m_ws->stub), QStringList{typed});
}

// In an input method Return belongs to the composition until the text is committed. Sending on it
// would post a half-composed word.
void TstComposer::enterDuringPreeditNeverSends()
{
    Composer* composer = open();
    QVERIFY(composer);
    QSignalSpy submitted(composer, &Composer::submitted);
    QTest::keyClicks(composer->field(), QStringLiteral("k"));
    // Preedit text is shown at the caret but is not part of the document yet.
    QInputMethodEvent preedit(QStringLiteral("\u304B"), {});
    QCoreApplication::sendEvent(composer->field(), &preedit);
    QVERIFY(composer->field()->isComposing());
    QTest::keyClick(composer->field(), Qt::Key_Return);
    QCOMPARE(submitted.size(), 0);
    // A commit event with no preedit text of its own ends the composition and puts the character
    // into the document, which is why the next Return sends "k" plus the committed character.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u304B"));
    QCoreApplication::sendEvent(composer->field(), &commit);
    QVERIFY(!composer->field()->isComposing());
    QTest::keyClick(composer->field(), Qt::Key_Return);
    QCOMPARE(submitted.size(), 1);
    QTRY_COMPARE(postedTexts(m_ws->stub), QStringList{QStringLiteral("k\u304B")});
}

void TstComposer::upArrowRecall_data()
{
    QTest::addColumn<QString>("thread"); // "" for the conversation composer
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("recalled"); // "" when Up only moves the caret
    QTest::newRow("empty field recalls the latest not deleted") << ""
                                                                << ""
                                                                << "mine *last*";
    // Recall needs a truly empty field. One space is enough to make Up an ordinary caret key, so
    // this can't be tested on trimmed text.
    QTest::newRow("a single space moves the caret") << ""
                                                    << " "
                                                    << "";
    // The stub has no messages for this thread. The member does have messages in C1, so an editing
    // state here would mean that the composer had looked outside its thread.
    QTest::newRow("thread composer looks at the thread only") << "100.000009"
                                                              << ""
                                                              << "";
    // Of the thread's three messages the last is u2's, so the member's own reply is picked. Its
    // `<@u2>` comes back as "@ann" and `&amp;` as "&".
    QTest::newRow("thread composer recalls the latest reply") << "100.000002"
                                                              << ""
                                                              << "my reply to @ann & all";
}

void TstComposer::upArrowRecall()
{
    QFETCH(QString, thread);
    QFETCH(QString, typed);
    QFETCH(QString, recalled);
    if (!thread.isEmpty())
        QVERIFY(finish(m_ws->state->openThread(thread)));
    // Opened after the thread has been loaded into the state, so that its replies are there to be
    // recalled when Up is pressed.
    Composer* composer = open(QStringLiteral("C1"), thread);
    QVERIFY(composer);
    QTest::keyClicks(composer->field(), typed);
    QTest::keyClick(composer->field(), Qt::Key_Up);
    QCOMPARE(composer->editingMessage().has_value(), !recalled.isEmpty());
    // When nothing is recalled the field must hold exactly what was typed, the single space
    // included.
    QCOMPARE(composer->text(), recalled.isEmpty() ? typed : recalled);
    QCOMPARE(byKey(composer, keys::editingBanner)->isVisible(), !recalled.isEmpty());
}

// Escape undoes one layer at a time: the popup while it is open, the edit only after that.
void TstComposer::escapeClosesPopupThenCancelsEdit()
{
    Composer* composer = open();
    QVERIFY(composer);
    QTest::keyClick(composer->field(), Qt::Key_Up);
    QVERIFY(composer->editingMessage());
    // The leading space matters. A mention doesn't open straight after another word, and the
    // recalled text fills the field up to the caret.
    QTest::keyClicks(composer->field(), QStringLiteral(" @"));
    QVERIFY(byKey(composer, keys::mentionPopup)->isVisible());
    QTest::keyClick(composer->field(), Qt::Key_Escape);
    QVERIFY(!byKey(composer, keys::mentionPopup)->isVisible());
    QVERIFY(composer->editingMessage());
    QTest::keyClick(composer->field(), Qt::Key_Escape);
    QVERIFY(!composer->editingMessage());
    // The field was empty before Up, so that is what cancelling returns to.
    QCOMPARE(composer->text(), QString());
    QVERIFY(!byKey(composer, keys::editingBanner)->isVisible());
}

void TstComposer::mentionPopup_data()
{
    QTest::addColumn<QString>("typed");
    // Keys pressed after the typing, in order; an empty list means that the popup is judged as the
    // typing left it.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("highlighted");
    QTest::addColumn<QString>("text");
    QTest::newRow("@ lists keywords then members, never me")
        << "@" << QList<int>{} << QStringList{"here", "channel", "everyone", "ann", "bo"} << 0 << "@";
    // The highlight wraps: with five options, Up from index 0 lands on 4.
    QTest::newRow("Up on the first highlights the last")
        << "@" << QList<int>{Qt::Key_Up} << QStringList{"here", "channel", "everyone", "ann", "bo"} << 4
        << "@";
    // Keeps things like mail addresses from opening the popup.
    QTest::newRow("after a letter nothing opens") << "a@b" << QList<int>{} << QStringList{} << 0 << "a@b";
    QTest::newRow("Tab picks") << "hey @an" << QList<int>{Qt::Key_Tab} << QStringList{} << 0 << "hey @ann ";
    // While the popup is open Return belongs to it. The row's text shows the pick, "@bo" with a
    // space behind it, and the spy in mentionPopup() shows that nothing was submitted.
    QTest::newRow("Enter picks, never sends")
        << "@b" << QList<int>{Qt::Key_Return} << QStringList{} << 0 << "@bo ";
    QTest::newRow("a space closes") << "@an " << QList<int>{} << QStringList{} << 0 << "@an ";
}

void TstComposer::mentionPopup()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, options);
    QFETCH(int, highlighted);
    QFETCH(QString, text);
    Composer* composer = open();
    QVERIFY(composer);
    QSignalSpy submitted(composer, &Composer::submitted);
    QTest::keyClicks(composer->field(), typed);
    // The local `keys` doesn't get in the way of `keys::mentionPopup` below, because lookup of a
    // name before `::` ignores variables.
    for (int key : keys)
        QTest::keyClick(composer->field(), Qt::Key(key));
    QStringList labels;
    for (const MentionOption& o : composer->mentionOptions())
        labels << o.label;
    QCOMPARE(labels, options);
    // The popup is never shown empty: no options means hidden.
    QCOMPARE(byKey(composer, keys::mentionPopup)->isVisible(), !options.isEmpty());
    if (!options.isEmpty()) {
        // Only looked at with options present; the 0 in the other rows is a filler.
        QCOMPARE(composer->mentionIndex(), highlighted);
        QVERIFY(findByKey(composer, keys::mentionOption(QStringLiteral("u2"))));
    }
    QCOMPARE(composer->text(), text);
    // After a pick the caret must be behind the inserted space, ready for more typing: "hey @ann "
    // puts it at 9.
    QCOMPARE(composer->field()->textCursor().position(), text.size());
    QCOMPARE(submitted.size(), 0);
}

// ":" and two letters offer matching emoji in the same popup; Tab or Enter puts the glyph in,
// Escape leaves what was typed.
void TstComposer::emojiCompletion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");       // 0: none
    QTest::addColumn<QString>("first"); // the first option's label, empty when the popup is closed
    QTest::addColumn<QString>("text");
    // The emoji lies outside the 16-bit range and takes two QChars, so it is built from UTF-32
    // rather than from one character literal.
    const QString tada = QString::fromUcs4(U"\U0001F389");
    // Two letters after the colon are the threshold; the next row stops at one and expects the
    // popup to stay closed.
    QTest::newRow("two letters open it") << "ok :ta" << 0 << ":tada:"
                                         << "ok :ta";
    QTest::newRow("one letter does not") << ":t" << 0 << ""
                                         << ":t";
    // The glyph replaces the colon and the letters, and a space follows it, as with a picked
    // mention.
    QTest::newRow("Tab picks") << ":tad" << int(Qt::Key_Tab) << "" << tada + u' ';
    QTest::newRow("Enter picks, never sends") << "lunch :rame" << int(Qt::Key_Return) << ""
                                              << "lunch " + QString::fromUcs4(U"\U0001F35C") + u' ';
    QTest::newRow("Escape closes") << ":tad" << int(Qt::Key_Escape) << ""
                                   << ":tad";
    // Here two characters follow the colon as well, but they are digits after a digit, and the
    // popup must stay closed.
    QTest::newRow("a clock time is not a shortcode") << "at 10:30" << 0 << ""
                                                     << "at 10:30";
    QTest::newRow("no match") << ":qqzz" << 0 << ""
                              << ":qqzz";
}

void TstComposer::emojiCompletion()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, first);
    QFETCH(QString, text);
    Composer* composer = open();
    QVERIFY(composer);
    QSignalSpy submitted(composer, &Composer::submitted);
    QTest::keyClicks(composer->field(), typed);
    if (key != 0)
        QTest::keyClick(composer->field(), Qt::Key(key));
    QCOMPARE(byKey(composer, keys::mentionPopup)->isVisible(), !first.isEmpty());
    if (!first.isEmpty()) {
        // `value(0)` gives a default option for an empty list, so a missing option is a failed
        // comparison and not an out-of-range access.
        QCOMPARE(composer->mentionOptions().value(0).label, first);
        // Strips the colons from the label to get the name used in the key: ":tada:" has 6
        // characters, and the 4 from index 1 are "tada".
        QVERIFY(findByKey(composer, keys::emojiOption(first.mid(1, first.size() - 2))));
    }
    QCOMPARE(composer->text(), text);
    QCOMPARE(submitted.size(), 0);
}

void TstComposer::toolbarButtonsAndSizeClass()
{
    Composer* composer = open();
    QVERIFY(composer);
    QTest::keyClicks(composer->field(), QStringLiteral("say hi"));
    QTextCursor c = composer->field()->textCursor();
    // Anchor at 4 and caret at 6 select "hi" in "say hi".
    c.setPosition(4);
    c.setPosition(6, QTextCursor::KeepAnchor);
    composer->field()->setTextCursor(c);
    auto* toolbar = byKey(composer, keys::formattingToolbar);
    QVERIFY(toolbar->isVisible()); // the preference is on by default
    QTest::mouseClick(byKey<QAbstractButton>(composer, keys::fmtBold), Qt::LeftButton);
    QCOMPARE(composer->text(), QStringLiteral("say *hi*"));
    // The button is a toggle. The second click removes the markers without a new selection, so the
    // first one has to leave the caret or selection where the bold text is still recognised.
    QTest::mouseClick(byKey<QAbstractButton>(composer, keys::fmtBold), Qt::LeftButton);
    QCOMPARE(composer->text(), QStringLiteral("say hi"));
    // Tab from the field goes to the toolbar first, as it is drawn, then on along the row.
    composer->focusField();
    QTest::keyClick(composer->field(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), byKey(composer, keys::fmtBold));
    // A single Tab leaves the whole toolbar, because only one of its buttons is a Tab stop;
    // arrowToolbarKeys checks that rule.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), byKey(composer, keys::toggleFormattingToolbar));
    // The cast holds because open() created m_host as a PrimaryViewSizeScope.
    static_cast<PrimaryViewSizeScope*>(m_host.get())->setSize(PrimaryViewSize::xs);
    QVERIFY(!toolbar->isVisible());
    auto* toggle = byKey<ComposerButton>(composer, keys::toggleFormattingToolbar);
    QVERIFY(toggle->isVisible());
    // The smallest size class hides the toolbar without touching the preference. The toggle speaks
    // for the preference, which is still on, hence "Hide".
    QCOMPARE(toggle->toolTip(), QStringLiteral("Hide formatting toolbar"));
    m_ws->stub.on("POST", "/kavro/settings/prefs",
                  HttpStub::json(R"({"prefs":{"formatting_toolbar":false}})"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_COMPARE(countRequests(m_ws->stub, "POST", "/kavro/settings/prefs"), 1);
    // The tooltip follows the preference the server answered with, so it is polled.
    QTRY_COMPARE(toggle->toolTip(), QStringLiteral("Show formatting toolbar"));
    QVERIFY(!m_ws->state->prefs().formattingToolbar());
}

// Tests the toolbar on its own, without a composer: arrows wrap around, End jumps to the last
// button, and the group is a single Tab stop.
void TstComposer::arrowToolbarKeys()
{
    QWidget host;
    // The toolbar calls this with the index of each button it needs.
    auto make = [](int i) {
        auto* b = new ComposerButton(u'x', QString(), QStringLiteral("b%1").arg(i));
        return b;
    };
    auto* toolbar = new ArrowToolbar(QStringLiteral("Formatting"), 4, make, &host);
    // Created after the toolbar, so it follows it in Qt's default Tab order and Shift+Tab from it
    // goes back into the group.
    auto* before = new QPushButton(QStringLiteral("before"), &host);
    before->setFocusPolicy(Qt::StrongFocus);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    const auto focusedIndex = [&] {
        for (int i = 0; i < toolbar->count(); ++i)
            if (toolbar->button(i)->hasFocus())
                return i;
        // No button has the focus; distinct from every valid index.
        return -1;
    };
    QVERIFY(toolbar->focusButton(0));
    // With four buttons, Left from 0 wraps to 3, and Right from 3 wraps to 0.
    QTest::keyClick(toolbar->button(0), Qt::Key_Left);
    QCOMPARE(focusedIndex(), 3);
    QTest::keyClick(toolbar->button(3), Qt::Key_Right);
    QCOMPARE(focusedIndex(), 0);
    QTest::keyClick(toolbar->button(0), Qt::Key_End);
    QCOMPARE(focusedIndex(), 3);
    // A click moves the active index too, not only the arrow keys. The Tab stop checked below
    // follows it.
    QTest::mouseClick(toolbar->button(2), Qt::LeftButton);
    QCOMPARE(toolbar->activeIndex(), 2);
    // Only the active button is a Tab stop, so Tab into the group lands on it.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(bool(toolbar->button(i)->focusPolicy() & Qt::TabFocus), i == 2);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Backtab);
    QTRY_COMPARE(focusedIndex(), 2);

    // With no buttons there is nothing to wrap around to, so both calls have to report false
    // rather than compute an index.
    ArrowToolbar empty(QStringLiteral("Empty"), 0, make);
    QVERIFY(!empty.step(1));
    QVERIFY(!empty.focusButton(0));
}

void TstComposer::draftsFollowTheConversation()
{
    // Put straight into the server's map before the composer exists, so it can reach the field
    // only through the draft request.
    m_drafts->insert(kC1Draft, QStringLiteral("saved for C1"));
    Composer* composer = open();
    QVERIFY(composer);
    QTRY_COMPARE(composer->text(), QStringLiteral("saved for C1"));
    QCOMPARE(composer->hint(), QStringLiteral("Message #general"));
    QTest::keyClicks(composer->field(), QStringLiteral(" and more"));
    m_drafts->insert("/kavro/conversations/C2/draft", QStringLiteral("C2 words"));
    // Switching does two things: it saves what C1's field held and loads what C2 has stored.
    composer->setConversation(QStringLiteral("C2"));
    QTRY_COMPARE(composer->text(), QStringLiteral("C2 words"));
    QCOMPARE(composer->hint(), QStringLiteral("Message #secret"));
    // Waits until the save has arrived. Going back to C1 before that would leave open which
    // version the server has.
    QTRY_COMPARE(m_drafts->value(kC1Draft), QStringLiteral("saved for C1 and more"));
    composer->setConversation(QStringLiteral("C1"));
    QTRY_COMPARE(composer->text(), QStringLiteral("saved for C1 and more"));
}

void TstComposer::lateDraftIsIgnored()
{
    m_drafts->insert(kC1Draft, QStringLiteral("late"));
    // Built by hand and not shown, because open() waits for the window and would let the draft's
    // answer in before the typing.
    m_host = std::make_unique<QWidget>();
    auto* composer = new Composer(m_ws->state.get(), QStringLiteral("C1"), {}, m_host.get());
    QSignalSpy loaded(composer, &Composer::draftLoaded);
    // Typed before the draft's answer is read: nothing has run the event loop since the request.
    QTest::keyClicks(composer->field(), QStringLiteral("mine"));
    // Without this the check below would pass simply because the answer hadn't come yet.
    QVERIFY(loaded.wait());
    QCOMPARE(composer->text(), QStringLiteral("mine"));
    // The draft was asked for once, so dropping the late answer didn't lead to a second request.
    QCOMPARE(countRequests(m_ws->stub, "GET", kC1Draft), 1);
}

void TstComposer::refusedSendGivesTheTextBack_data()
{
    QTest::addColumn<bool>("refused"); // false: the connection drops without an answer
    QTest::addColumn<QString>("typedSince");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("notice");
    QTest::newRow("refused") << true << ""
                             << "hello"
                             << "Message not sent (not_in_channel, http 403)";
    // The returned text goes first and what was typed since follows on a new line, so neither is
    // lost and they stay in the order they were written.
    QTest::newRow("refused, typed since") << true << "more"
                                          << "hello\nmore"
                                          << "Message not sent (not_in_channel, http 403)";
    // Without an answer there is no error name or status to quote, and the notice ends after "not
    // sent".
    QTest::newRow("no answer") << false << ""
                               << "hello"
                               << "Message not sent";
}

void TstComposer::refusedSendGivesTheTextBack()
{
    QFETCH(bool, refused);
    QFETCH(QString, typedSince);
    QFETCH(QString, field);
    QFETCH(QString, notice);
    // Takes the place of the accepting route that start() installed.
    m_ws->stub.on("POST", kC1Messages,
                  refused ? HttpStub::json(403, R"({"error":"not_in_channel"})") : StubResponse::drop());
    Composer* composer = open();
    QVERIFY(composer);
    QTest::keyClicks(composer->field(), QStringLiteral("hello"));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    QCOMPARE(composer->text(), QString()); // cleared at once
    // Typed before the event loop has delivered the refusal. The rows with an empty string type
    // nothing here.
    QTest::keyClicks(composer->field(), typedSince);
    QTRY_COMPARE(composer->text(), field);
    QCOMPARE(Notices::shownIn(composer), notice);
    // The text is the conversation's draft again, and no empty draft was stored over it.
    QTRY_COMPARE(m_drafts->value(kC1Draft), field);
    // An empty save would lose the message if the application ended between the send and the
    // refusal.
    QVERIFY(!draftSaves(m_ws->stub, kC1Draft).contains(QString()));
}

void TstComposer::emptyDraftOnlyAfterTheMessageIsStored()
{
    Composer* composer = open();
    QVERIFY(composer);
    QTest::keyClicks(composer->field(), QStringLiteral("hello"));
    // Lets the draft of "hello" be saved before sending, so the list checked below has a definite
    // first entry.
    QTRY_COMPARE(m_drafts->value(kC1Draft), QStringLiteral("hello"));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    QTRY_COMPARE(postedTexts(m_ws->stub), QStringList{QStringLiteral("hello")});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The order matters too: the text first, the empty draft only after the post.
    QTRY_COMPARE(draftSaves(m_ws->stub, kC1Draft), (QStringList{QStringLiteral("hello"), QString()}));

    // Leaving the conversation while the post is still unanswered stores no empty draft yet.
    m_ws->stub.on("POST", kC1Messages, StubResponse::never());
    // From here on the lists hold only the second message's requests.
    m_ws->stub.clearRequests();
    QTest::keyClicks(composer->field(), QStringLiteral("second"));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    QTRY_COMPARE(postedTexts(m_ws->stub), QStringList{QStringLiteral("second")});
    composer->setConversation(QStringLiteral("C2"));
    // Seeing C2's draft request at the stub shows that the switch has been carried out. Only then
    // does the absence of a save for C1 mean anything.
    QTRY_COMPARE(countRequests(m_ws->stub, "GET", "/kavro/conversations/C2/draft"), 1);
    QCOMPARE(draftSaves(m_ws->stub, kC1Draft), QStringList());
}

void TstComposer::editingSavesNoDraftAndCancelRestoresIt()
{
    Composer* composer = open();
    QVERIFY(composer);
    QTest::keyClicks(composer->field(), QStringLiteral("half a thought"));
    // Index 1 is "mine *last*", the second message of the history in start().
    const Message mine = m_ws->state->messages().value(QStringLiteral("C1")).at(1);
    // Called directly, since Up recalls only from an empty field and here a draft is in it.
    composer->recallForEdit(mine);
    QCOMPARE(composer->text(), QStringLiteral("mine *last*"));
    QTest::keyClicks(composer->field(), QStringLiteral(" edited"));
    QTest::keyClick(composer->field(), Qt::Key_Escape);
    // The draft was put aside when the edit began and comes back unchanged, without " edited".
    QCOMPARE(composer->text(), QStringLiteral("half a thought"));
    // Switching away saves the draft; the edited text was never one.
    composer->setConversation(QStringLiteral("C2"));
    QTRY_COMPARE(m_drafts->value(kC1Draft), QStringLiteral("half a thought"));
    // Looks at every save, not just the last one: an edit stored briefly and then overwritten
    // would still be wrong.
    for (const QString& saved : draftSaves(m_ws->stub, kC1Draft))
        QVERIFY2(!saved.contains(QStringLiteral("edited")), qPrintable(saved));
}

void TstComposer::refusedEditReturnsToEditing()
{
    m_ws->stub.on("POST", "/kavro/conversations/C1/messages/100.000002/edit",
                  HttpStub::json(403, R"({"error":"cant_edit_message"})"));
    Composer* composer = open();
    QVERIFY(composer);
    QTest::keyClick(composer->field(), Qt::Key_Up);
    QTest::keyClicks(composer->field(), QStringLiteral("!"));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    // The edit closes at once, before the server has answered. The 403 then opens it again, which
    // is why the next check polls.
    QVERIFY(!composer->editingMessage());
    QTRY_VERIFY(composer->editingMessage());
    QCOMPARE(composer->editingMessage()->ts(), QStringLiteral("100.000002"));
    // What comes back is the member's changed text with the "!", not the message as it is stored.
    QCOMPARE(composer->text(), QStringLiteral("mine *last*!"));
    QCOMPARE(Notices::shownIn(composer), QStringLiteral("Edit not saved (cant_edit_message, http 403)"));

    // Refused after the composer moved to another conversation: the edit waits for C1, with C1's
    // draft (saved meanwhile) behind it.
    QTest::keyClick(composer->field(), Qt::Key_Escape);
    QTRY_VERIFY(!composer->editingMessage());
    // Replaces the first refusal's notice. The second has the same words, so the wait below would
    // otherwise be satisfied before it happened.
    Notices::show(composer, QStringLiteral("(earlier notice)"));
    // Up recalls only from an empty field.
    composer->field()->clear();
    QTest::keyClick(composer->field(), Qt::Key_Up);
    QTest::keyClicks(composer->field(), QStringLiteral("?"));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    // Switches right after Return, before the event loop can bring the refusal.
    composer->setConversation(QStringLiteral("C2"));
    QTRY_COMPARE(Notices::shownIn(composer), QStringLiteral("Edit not saved (cant_edit_message, http 403)"));
    // The notice is shown in C2, but C2's own field must be neither put into editing nor filled
    // with C1's text.
    QVERIFY(!composer->editingMessage());
    QCOMPARE(composer->text(), QString());
    m_drafts->insert(kC1Draft, QStringLiteral("half a thought"));
    composer->setConversation(QStringLiteral("C1"));
    // No waiting: the refused edit was kept in the composer and is there as soon as C1 is.
    QVERIFY(composer->editingMessage());
    QCOMPARE(composer->text(), QStringLiteral("mine *last*?"));
    QTest::keyClick(composer->field(), Qt::Key_Escape);
    QTRY_COMPARE(composer->text(), QStringLiteral("half a thought"));
}

void TstComposer::threadComposerKeepsItsOwnText()
{
    m_drafts->insert(kC1Draft, QStringLiteral("conversation draft"));
    // Ensures that the draft saves counted at the end come from this test's composers alone.
    m_ws->stub.clearRequests();
    Composer* reply = open(QStringLiteral("C1"), QStringLiteral("100.000009"));
    QVERIFY(reply);
    QCOMPARE(reply->hint(), QStringLiteral("Reply..."));
    QCOMPARE(reply->objectName(), QString(keys::threadComposer));
    QTest::keyClicks(reply->field(), QStringLiteral("in the thread"));
    reply->setConversation(QStringLiteral("C1"), QStringLiteral("100.000001"));
    QCOMPARE(reply->text(), QString()); // a newly opened thread starts empty
    reply->setConversation(QStringLiteral("C1"), QStringLiteral("100.000009"));
    // Checked without waiting, so the text of a thread has to be kept locally and not fetched.
    QCOMPARE(reply->text(), QStringLiteral("in the thread"));
    QTest::keyClick(reply->field(), Qt::Key_Return);
    // The post goes to the conversation's path; only `thread_ts` in the body makes it a reply.
    QTRY_COMPARE(lastPost(m_ws->stub, kC1Messages).value(QStringLiteral("thread_ts")).toString(),
                 QStringLiteral("100.000009"));
    // A conversation composer opened now still finds the conversation's draft as it was.
    Composer* main = new Composer(m_ws->state.get(), QStringLiteral("C1"), {}, m_host.get());
    QTRY_COMPARE(main->text(), QStringLiteral("conversation draft"));
    // Neither the typing in the thread nor the switches between threads may write to the
    // conversation's draft.
    QCOMPARE(draftSaves(m_ws->stub, kC1Draft), QStringList());
}

void TstComposer::uploadGoesWhereTheMemberClicked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("some notes");
    // Closing flushes the text to disk, where the upload will read it.
    file.close();
    m_ws->stub.on("POST", "/kavro/conversations/C1/files",
                  HttpStub::json(R"({"file":{"id":"F1","name":"notes.txt","message_ts":"200.1"}})"));
    Composer* composer = open();
    QVERIFY(composer);
    // The selection moves while the picker is open; the file still goes to C1.
    composer->setFilePicker([&](QWidget*) {
        // Runs while the click is being handled, between the choice of conversation and the start
        // of the upload. The destination must therefore be fixed before the picker is called.
        composer->setConversation(QStringLiteral("C2"));
        return path;
    });
    QTest::mouseClick(byKey<QAbstractButton>(composer, keys::attachButton), Qt::LeftButton);
    QTRY_COMPARE(countRequests(m_ws->stub, "POST", "/kavro/conversations/C1/files"), 1);
    QCOMPARE(countRequests(m_ws->stub, "POST", "/kavro/conversations/C2/files"), 0);
    // The body also carries the form data around the file, hence `contains` and not an exact
    // comparison.
    QVERIFY(lastBody(m_ws->stub, "/kavro/conversations/C1/files").contains("some notes"));
    // The button is disabled while an upload runs, so this marks the first one as finished before
    // the next begins.
    QTRY_VERIFY(byKey<QAbstractButton>(composer, keys::attachButton)->isEnabled());

    // A refused upload says so.
    m_ws->stub.on("POST", "/kavro/conversations/C2/files", HttpStub::json(413, R"({"error":"too_large"})"));
    composer->attachFile(QStringLiteral("C2"), {}, path);
    QTRY_COMPARE(Notices::shownIn(composer), QStringLiteral("Upload failed"));
}

void TstComposer::pasteIsPlainTextAndFilesAttach()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dropped.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("dropped bytes");
    file.close();
    m_ws->stub.on("POST", "/kavro/conversations/C1/files",
                  HttpStub::json(R"({"file":{"id":"F2","name":"dropped.bin"}})"));
    Composer* composer = open();
    QVERIFY(composer);

    // The clipboard takes ownership of the data object, so it is not deleted here.
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<b>bold</b> <img src=\"http://x.example/a.png\"> and <i>more</i>"));
    QGuiApplication::clipboard()->setMimeData(html);
    composer->field()->paste();
    // The two spaces are those on either side of the image, which itself leaves nothing behind.
    QCOMPARE(composer->text(), QStringLiteral("bold  and more"));
    QTextCursor inBold(composer->field()->document());
    // A cursor's charFormat() describes the character before it: at 2 that is the "o" of "bold",
    // which must have the field's ordinary weight.
    inBold.setPosition(2);
    QCOMPARE(inBold.charFormat().fontWeight(), composer->field()->font().weight());
    QVERIFY(!composer->field()->document()->toHtml().contains(QStringLiteral("img")));

    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(path)});
    QGuiApplication::clipboard()->setMimeData(files);
    const QString before = composer->text();
    composer->field()->paste();
    QCOMPARE(composer->text(), before); // a file is attached, not written into the text
    QTRY_COMPARE(countRequests(m_ws->stub, "POST", "/kavro/conversations/C1/files"), 1);
    QVERIFY(lastBody(m_ws->stub, "/kavro/conversations/C1/files").contains("dropped bytes"));
}

void TstComposer::slowUploadShowsProgressAndCancels()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slow.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'x'));
    file.close();
    // The upload stays unanswered, so it can end only by being cancelled.
    m_ws->stub.on("POST", "/kavro/conversations/C1/files", StubResponse::never());
    Composer* composer = open();
    QVERIFY(composer);
    composer->attachFile(QStringLiteral("C1"), {}, path);
    // Disabled at once, while the progress row waits, so a second upload can't be started in
    // between.
    QVERIFY(!byKey<QAbstractButton>(composer, keys::attachButton)->isEnabled());
    // Shown once the upload has run for a second.
    QTRY_VERIFY(byKey(composer, keys::uploadProgress)->isVisible());
    QTest::mouseClick(byKey<QAbstractButton>(composer, keys::cancelUpload), Qt::LeftButton);
    QTRY_VERIFY(byKey<QAbstractButton>(composer, keys::attachButton)->isEnabled());
    // findByKey, since the row is expected to be gone and not merely hidden.
    QTRY_VERIFY(!findByKey(composer, keys::uploadProgress));
    QCOMPARE(Notices::shownIn(composer), QString()); // cancelling is not a failure
}

void TstComposer::spellingUnderlinesAndCorrects()
{
    QTemporaryDir dir;
    // The dictionary is installed with the build's dependencies.
    SpellChecker checker(SpellChecker::systemDictionaryDirs(), QStringLiteral("en_US"),
                         dir.filePath(QStringLiteral("words.txt")));
    // The result of loading arrives through the event loop, so a spy set up after the constructor
    // still sees it. Its argument says whether the dictionary was loaded.
    QSignalSpy loaded(&checker, &SpellChecker::loaded);
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
    // Set before the composer is opened, so that it has the checker from its first key press.
    m_ws->state->setSpellChecker(&checker);
    Composer* composer = open();
    QVERIFY(composer);
    ComposerField* field = composer->field();
    // True when the character at `pos` of the first paragraph is underlined as misspelt.
    auto wavy = [field](int pos) {
        return formatAt(field->document()->firstBlock(), pos).underlineStyle() ==
               QTextCharFormat::SpellCheckUnderline;
    };

    // "recieve" is misspelt; "teh" sits in code; "Zorblat" is still being typed.
    QTest::keyClicks(field, QStringLiteral("I *recieve* `teh` mail Zorblat"));
    // Positions in the typed line: "recieve" is 3 to 9, "teh" 13 to 15, "mail" 18 to 21, and
    // "Zorblat" 23 to 29. Waiting for the first underline also shows that the checker is
    // answering, which the negative checks after it rely on.
    QTRY_VERIFY_WITH_TIMEOUT(wavy(3), 30000);
    QVERIFY(formatAt(field->document()->firstBlock(), 3).fontWeight() == int(QFont::Bold)); // markup kept
    QVERIFY(!wavy(0));
    QVERIFY(!wavy(13));
    QVERIFY(!wavy(18));
    QVERIFY(!wavy(24));
    // Leaving the word judges it.
    QTest::keyClicks(field, QStringLiteral(" "));
    QTRY_VERIFY_WITH_TIMEOUT(wavy(24), 30000);

    // The context menu on the misspelt word offers the dictionary's suggestions first.
    QTRY_VERIFY_WITH_TIMEOUT(checker.suggestions(QStringLiteral("recieve")).has_value(), 30000);
    // The cursor rectangle is a thin line at the left of the character; two pixels to the right
    // lands on the character itself.
    auto pointAt = [field](int pos) {
        QTextCursor c(field->document());
        c.setPosition(pos);
        return field->cursorRect(c).center() + QPoint(2, 0);
    };
    std::unique_ptr<QMenu> menu(field->contextMenuAt(pointAt(4)));
    // Owned by the menu, so it may be used only until `menu` is reset.
    auto* first = menu->findChild<QAction*>(keys::spellingSuggestion(0));
    QVERIFY(first);
    QCOMPARE(menu->actions().first(), first);
    QCOMPARE(first->text(), QStringLiteral("receive"));
    first->trigger();
    // "receive" is as long as "recieve", so the positions used for the words behind it stay valid.
    QCOMPARE(composer->text(), QStringLiteral("I *receive* `teh` mail Zorblat "));
    QTRY_VERIFY(!wavy(3));

    // "Add to dictionary" accepts the word from then on.
    menu.reset(field->contextMenuAt(pointAt(26)));
    auto* add = menu->findChild<QAction*>(keys::spellingAdd);
    QVERIFY(add);
    add->trigger();
    QTRY_VERIFY(!wavy(24));
    // A correct word offers no spelling actions.
    menu.reset(field->contextMenuAt(pointAt(20)));
    QVERIFY(!menu->findChild<QAction*>(keys::spellingAdd));
}

void TstComposer::replyChipCanBeUndone()
{
    m_ws->stub.on("POST", "/kavro/ai/replies", HttpStub::json(R"({"replies":["Sounds good"]})"));
    Composer* composer = open();
    QVERIFY(composer);
    QTest::keyClicks(composer->field(), QStringLiteral("my own words"));
    byKey<QAbstractButton>(composer, keys::suggestRepliesButton)->click();
    // The chips exist only once the answer has come, so this looks them up with findByKey on each
    // try.
    QTRY_VERIFY(findByKey(composer, keys::replyChip(0)));
    QTest::mouseClick(byKey<QAbstractButton>(composer, keys::replyChip(0)), Qt::LeftButton);
    QCOMPARE(composer->text(), QStringLiteral("Sounds good"));
    // One undo must bring the member's words back, so the chip has to replace the text as a single
    // undo step and keep the history.
    QTest::keyClick(composer->field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(composer->text(), QStringLiteral("my own words"));
}

// Plays the chord of each formatting shortcut that the help dialog lists and expects it to change
// the text, so the dialog can't promise a chord that does nothing.
void TstComposer::helpListsOnlyWorkingFormatChords()
{
    Composer* composer = open();
    QVERIFY(composer);
    ShortcutsHelpDialog help;
    int listed = 0;
    for (const OstrelShortcut& entry : shortcutsIn(ShortcutCategory::formatting)) {
        if (!findByKey(help, keys::shortcutRow(shortcutActionName(entry.action))))
            continue;
        ++listed;
        // Selecting everything first makes "word" replace whatever the previous chord left behind.
        QTest::keyClick(composer->field(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(composer->field(), QStringLiteral("word"));
        // Selected again so that the chord works on the whole word and has something to wrap or
        // prefix.
        QTest::keyClick(composer->field(), Qt::Key_A, Qt::ControlModifier);
        Qt::KeyboardModifiers held;
        held.setFlag(Qt::ControlModifier, entry.primary);
        held.setFlag(Qt::ShiftModifier, entry.shift);
        held.setFlag(Qt::AltModifier, entry.alt);
        QTest::keyClick(composer->field(), entry.key, held);
        QVERIFY2(composer->text() != u"word", qPrintable(entry.description));
    }
    // Without a fixed count the test would also pass if no row were found and the loop skipped
    // everything. A chord added to or taken out of the help changes this number.
    QCOMPARE(listed, 8);
}

void TstComposer::switchLeavesTheLastConversationBehind()
{
    // Holds the suggested replies back until the test opens it, which makes it certain that they
    // arrive after the switch.
    auto gate = std::make_shared<StubGate>();
    m_ws->stub.on("POST", "/kavro/ai/replies",
                  StubResponse::heldBy(gate, HttpStub::json(R"({"replies":["for general"]})")));
    m_ws->stub.on("POST", "/kavro/conversations/C1/files", StubResponse::never());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sent.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    Composer* composer = open();
    QVERIFY(composer);

    // An upload whose bytes are all sent, the emoji picker open, replies asked for.
    composer->attachFile(QStringLiteral("C1"), {}, path);
    // The row may not exist on the first tries, so its existence is tested before byKey's result
    // is used.
    QTRY_VERIFY(findByKey(composer, keys::uploadProgress) &&
                byKey(composer, keys::uploadProgress)->isVisible());
    auto* bar = byKey<QProgressBar>(composer, keys::uploadProgress);
    // All bytes sent but no answer yet: the upload is still running although its bar is full.
    QTRY_COMPARE(bar->value(), bar->maximum());
    QTest::mouseClick(byKey<QAbstractButton>(composer, keys::emojiButton), Qt::LeftButton);
    QVERIFY(byKey(composer, keys::emojiPicker)->isVisible());
    auto* suggest = byKey<QAbstractButton>(composer, keys::suggestRepliesButton);
    suggest->click();
    // The request must have reached the stub before the switch, or there would be no answer to
    // come late.
    QTRY_COMPARE(countRequests(m_ws->stub, "POST", "/kavro/ai/replies"), 1);

    composer->setConversation(QStringLiteral("C2"));
    // These checks follow the switch directly, so the picker, the bar and the button must be reset
    // by it and not by a later answer.
    QVERIFY(!byKey(composer, keys::emojiPicker)->isVisible());
    QVERIFY(!bar->isVisible());
    QVERIFY(suggest->isEnabled());
    // The answer for #general arrives in #secret: it is dropped.
    gate->open();
    // Whether the request for replies is still in the air, judged by the reply objects that live
    // under the API object.
    const auto asking = [this] {
        for (const QNetworkReply* reply : m_ws->state->api()->findChildren<QNetworkReply*>())
            if (reply->url().path() == u"/kavro/ai/replies")
                return true;
        return false;
    };
    // Nothing has run the event loop since the gate opened, so this shows that the switch didn't
    // abort the request and the answer really is on its way.
    QVERIFY(asking());
    // Once the reply object is gone the answer has been dealt with, and the absence of chips below
    // is a result and not just a matter of timing.
    QTRY_VERIFY(!asking());
    QVERIFY(!byKey(composer, keys::smartReplies)->isVisible());
    QVERIFY(!findByKey(composer, keys::replyChip(0)));
}

// The Q_OBJECT class is defined in this .cpp, so its generated meta-object code has to be included
// here, after the class.
OSTREL_GUI_TEST_MAIN(TstComposer)
#include "tst_composer.moc"
