// The display-name prompt: its texts and ways of closing, and what the workspace screen does with
// the answer (asked only for a made-up name, saved normalised, failures as a notice).

#include "app_controllers.h"
#include "common/element_keys.h"
#include "dialogs/display_name_prompt.h"
#include "shell/workspace_screen.h"
#include "support/by_key.h"
#include "support/stub_workspace.h"
#include "support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

// Tests the prompt alone, for its texts, ways of closing and length limit, and inside a
// WorkspaceScreen, for what follows from the answer. init() starts a store against a fresh stub
// server, and showScreen() sets the member's name, builds the screen and hands back the prompt or
// null. A test that expects a save registers its PATCH answer before the name is sent, then reads
// the outcome from the request log, the store and the screen's notice. The screen uses the store
// and the store uses the stub, so they are dropped in that order.
class TstDisplayNamePrompt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogTexts();
    void closing_data();
    void closing();
    void fieldLimit();
    void notAskedForChosenName();
    void savesNormalisedName();
    void invalidNameSendsNothing();
    void failureNotice_data();
    void failureNotice();

private:
    // Shows the screen for a member whose name is `name` (made up when `madeUp`) and waits for the
    // first frame; returns the prompt if one opened.
    DisplayNamePrompt* showScreen(const QString& name, bool madeUp);

    // Lives for the whole run, unlike the members below, which init() and showScreen() build anew.
    // Its directory is removed when the test object is destroyed.
    QTemporaryDir m_deviceDir;
    std::unique_ptr<HttpStub> m_stub;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<WorkspaceScreen> m_screen;
};

void TstDisplayNamePrompt::initTestCase()
{
    // Set before the device stores are installed, so the temporary directory is already named when
    // they are set up.
    qputenv("OSTREL_DEVICE_DIR", m_deviceDir.path().toUtf8());
    installDeviceStores();
}

void TstDisplayNamePrompt::init()
{
    m_stub = std::make_unique<HttpStub>();
    QVERIFY(m_stub->listen());
    serve(*m_stub);
    m_state = makeStore(*m_stub);
    // finish() runs the load to its end, so the member list is there before a screen is built.
    // failureNotice() relies on u1 being called "me" in it.
    QVERIFY(finish(m_state->bootstrap()));
}

void TstDisplayNamePrompt::cleanup()
{
    // Tests that show the prompt alone never build a screen; resetting an empty pointer does
    // nothing.
    m_screen.reset();
    m_state.reset();
    m_stub.reset();
}

DisplayNamePrompt* TstDisplayNamePrompt::showScreen(const QString& name, bool madeUp)
{
    // Has to come before the screen is shown, because whether the prompt opens after the first
    // frame depends on the made-up flag.
    m_state->api()->setDisplayName(name, madeUp);
    m_screen = std::make_unique<WorkspaceScreen>(m_state.get());
    m_screen->resize(1400, 900);
    m_screen->show();
    if (!QTest::qWaitForWindowExposed(m_screen.get()))
        return nullptr;
    // The prompt opens from the event loop once the first frame has been painted.
    const auto prompt = [this] {
        return findByKey<DisplayNamePrompt>(m_screen.get(), QString(keys::displayNamePrompt));
    };
    // The result is dropped on purpose: after a timeout the function returns null, and the
    // caller's QVERIFY reports it.
    if (madeUp)
        (void)QTest::qWaitFor([&] { return prompt() != nullptr; }, 5000);
    else
        QTest::qWait(100); // proves a prompt does NOT open: no outcome to wait on, so a short grace
                           // time in which it would have opened
    return prompt();
}

void TstDisplayNamePrompt::dialogTexts()
{
    DisplayNamePrompt prompt(QStringLiteral("ada.l"));
    prompt.show();
    // Keyboard focus needs an active window, so waiting for exposure alone would not be enough for
    // the focusWidget() check below.
    QVERIFY(QTest::qWaitForWindowActive(&prompt));
    QCOMPARE(prompt.windowTitle(), QStringLiteral("What should we call you?"));
    QStringList texts;
    for (const QLabel* label : prompt.findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral(
        "This is the name teammates see on your messages. You can pick something better than our guess.")));
    auto* field = byKey<QLineEdit>(prompt, QString(keys::displayNameField));
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("ada.l"));
    // Only the presence of a placeholder is checked, so its wording can change freely.
    QVERIFY(!field->placeholderText().isEmpty());
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(byKey<QPushButton>(prompt, QString(keys::displayNameSkip))->text(), QStringLiteral("Skip"));
    QCOMPARE(byKey<QPushButton>(prompt, QString(keys::displayNameSave))->text(), QStringLiteral("Save"));
}

// `how` picks the branch in closing(), where any value other than "save", "skip" or "enter" is
// treated as Escape.
void TstDisplayNamePrompt::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("hasValue");
    QTest::newRow("Save") << "save" << true;
    QTest::newRow("Enter in the field") << "enter" << true;
    QTest::newRow("Skip") << "skip" << false;
    QTest::newRow("Escape") << "escape" << false;
}

void TstDisplayNamePrompt::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, hasValue);
    DisplayNamePrompt prompt(QStringLiteral("ada.l"));
    prompt.show();
    QVERIFY(QTest::qWaitForWindowActive(&prompt));
    auto* field = byKey<QLineEdit>(prompt, QString(keys::displayNameField));
    // Typing replaces the selection; without it the new text would be added to "ada.l".
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Ada Lovelace"));
    if (how == u"save")
        QTest::mouseClick(byKey<QPushButton>(prompt, QString(keys::displayNameSave)), Qt::LeftButton);
    else if (how == u"skip")
        QTest::mouseClick(byKey<QPushButton>(prompt, QString(keys::displayNameSkip)), Qt::LeftButton);
    else if (how == u"enter")
        QTest::keyClick(field, Qt::Key_Return);
    else
        QTest::keyClick(field, Qt::Key_Escape);
    // No wait: the prompt must close within the click or key press itself.
    QVERIFY(!prompt.isVisible());
    // Skip and Escape leave the value unset even though a new name has been typed, so the caller
    // can tell "no answer" from an answer.
    QCOMPARE(prompt.value().has_value(), hasValue);
    if (hasValue)
        QCOMPARE(*prompt.value(), QStringLiteral("Ada Lovelace"));
}

void TstDisplayNamePrompt::fieldLimit()
{
    DisplayNamePrompt prompt({});
    prompt.show();
    QVERIFY(QTest::qWaitForWindowActive(&prompt));
    auto* field = byKey<QLineEdit>(prompt, QString(keys::displayNameField));
    // Of the 120 characters typed, the first 100 are kept and the last 20 are dropped.
    QTest::keyClicks(field, QString(120, u'x'));
    QCOMPARE(field->text(), QString(100, u'x'));
}

void TstDisplayNamePrompt::notAskedForChosenName()
{
    QVERIFY(!showScreen(QStringLiteral("me"), false));
}

void TstDisplayNamePrompt::savesNormalisedName()
{
    // The answer differs from what is sent: "Ada Lovelace" goes out and "Ada L." comes back. This
    // shows that the name comes from the server's answer and not from the field.
    m_stub->on("PATCH", "/auth/me", HttpStub::json("{\"display_name\":\"Ada L.\"}"));
    DisplayNamePrompt* prompt = showScreen(QStringLiteral("user4711"), true);
    QVERIFY(prompt);
    auto* field = byKey<QLineEdit>(prompt, QString(keys::displayNameField));
    QCOMPARE(field->text(), QStringLiteral("user4711"));
    // The spaces at both ends are removed and the three in the middle become one, which gives "Ada
    // Lovelace".
    field->setText(QStringLiteral("  Ada   Lovelace "));
    QTest::keyClick(field, Qt::Key_Return);

    // The flag clears once the save has gone through, so the checks after this line need no wait
    // of their own.
    QTRY_VERIFY(!m_state->api()->displayNameAuto());
    QCOMPARE(countRequests(*m_stub, "PATCH", "/auth/me"), 1);
    // The log holds the start-up requests too, so the PATCH is picked out by its method.
    for (const auto& request : m_stub->requests())
        if (request.method == "PATCH")
            QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                     QJsonObject({{"display_name", "Ada Lovelace"}}));
    // The name the server kept is the member's name everywhere.
    QCOMPARE(m_state->api()->displayName(), QStringLiteral("Ada L."));
    // The store's member entry is separate from the name held by the api object, and both have to
    // take the new name.
    const User* me = m_state->users().find(QStringLiteral("u1"));
    QVERIFY(me);
    QCOMPARE(me->displayName(), QStringLiteral("Ada L."));
    QCOMPARE(me->realName(), QStringLiteral("Ada L."));
    QCOMPARE(m_state->displayName(QStringLiteral("u1")), QStringLiteral("Ada L."));
    QVERIFY(m_screen->noticeText().isEmpty());
    // Asked once: a later repaint does not ask again.
    m_screen->repaint();
    QTest::qWait(50); // proves the prompt does NOT open again: a grace time in which it would have
    QVERIFY(!findByKey<DisplayNamePrompt>(m_screen.get(), QString(keys::displayNamePrompt)));
}

void TstDisplayNamePrompt::invalidNameSendsNothing()
{
    DisplayNamePrompt* prompt = showScreen(QStringLiteral("user4711"), true);
    QVERIFY(prompt);
    auto* field = byKey<QLineEdit>(prompt, QString(keys::displayNameField));
    // Three spaces normalise to an empty name, which is not sent, so no PATCH answer is registered
    // here.
    field->setText(QStringLiteral("   "));
    QTest::mouseClick(byKey<QPushButton>(prompt, QString(keys::displayNameSave)), Qt::LeftButton);
    QTest::qWait(100); // proves nothing is sent: a grace time in which a request would have arrived
    QCOMPARE(countRequests(*m_stub, "PATCH", "/auth/me"), 0);
    QVERIFY(m_screen->noticeText().isEmpty());
    // The name still counts as made up, since nothing was saved.
    QVERIFY(m_state->api()->displayNameAuto());
}

void TstDisplayNamePrompt::failureNotice_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("notice");
    // A refusal adds the error code and status in brackets. A dropped connection has neither, so
    // the next row's text goes without them.
    QTest::newRow("refused") << true
                             << "Could not save your name (name_taken, http 409) -- you can retry from your "
                                "profile later.";
    QTest::newRow("connection dropped")
        << false << "Could not save your name -- you can retry from your profile later.";
}

void TstDisplayNamePrompt::failureNotice()
{
    QFETCH(bool, refused);
    QFETCH(QString, notice);
    m_stub->on("PATCH", "/auth/me",
               refused ? HttpStub::json(409, "{\"error\":\"name_taken\"}") : StubResponse::drop());
    DisplayNamePrompt* prompt = showScreen(QStringLiteral("user4711"), true);
    QVERIFY(prompt);
    byKey<QLineEdit>(prompt, QString(keys::displayNameField))->setText(QStringLiteral("Ada"));
    QTest::mouseClick(byKey<QPushButton>(prompt, QString(keys::displayNameSave)), Qt::LeftButton);
    // The notice comes last in the failed save, so once it is there the name can be checked
    // without waiting.
    QTRY_COMPARE(m_screen->noticeText(), notice);
    // Nothing changed: the name is still the made-up one.
    QVERIFY(m_state->api()->displayNameAuto());
    // showScreen() changed the name on the api object only, so the member entry still reads "me"
    // from the start-up load. "Ada" here would mean the failed save had been applied.
    QCOMPARE(m_state->users().find(QStringLiteral("u1"))->displayName(), QStringLiteral("me"));
}

OSTREL_GUI_TEST_MAIN(TstDisplayNamePrompt)
#include "tst_display_name_prompt.moc"
