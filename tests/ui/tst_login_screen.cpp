// The sign-in screen against an in-process server: code rules, the exchange, every failure
// message, the busy state and the browser button.

#include "api_error.h"
#include "common/busy_button.h"
#include "common/element_keys.h"
#include "kavro_api.h"
#include "login/login_screen.h"
#include "shell/current_api.h"
#include "sso_code.h"
#include "support/by_key.h"
#include "support/http_stub.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

using namespace ostrel;
using ostrel::test::byKey;
using ostrel::test::HttpStub;
using ostrel::test::StubResponse;

// Receives what QDesktopServices would have handed to the browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in the order received, so comparing the whole list also catches a page opened twice.
    QList<QUrl> urls;
public slots:
    // Qt calls this by its name as a string, so it has to stay a slot that takes a QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

// Each test gets a fresh stub and a screen pointed at it. The screen's hand-over callback notes
// the client and user id in m_handOvers and then awaits m_handOverBody, which a test swaps to make
// the step after sign-in fail.
class TstLoginScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void codeRules_data();
    void codeRules();
    void fieldTrimsAndCapitalises();
    void badCodeSendsNothing_data();
    void badCodeSendsNothing();
    void exchangeFailures_data();
    void exchangeFailures();
    void unreachableServer();
    void failureTextsShownWhole_data();
    void failureTextsShownWhole();
    void busyWhileExchanging();
    void successHandsOver();
    void handOverFailureIsExplained();
    void screenClosedDuringExchange();
    void signOnPageOpensInBrowser();
    void browserFailureTellsAddress();

private:
    LoginScreen* makeScreen(const QString& baseUrl);
    // Looked up on each call rather than stored, because browserFailureTellsAddress replaces the
    // screen in mid-test.
    QLineEdit* field() const { return byKey<QLineEdit>(m_screen, keys::ssoCodeField); }
    BusyButton* continueButton() const { return byKey<BusyButton>(m_screen, keys::ssoContinueButton); }
    QLabel* errorLabel() const { return byKey<QLabel>(m_screen, keys::loginError); }
    void typeAndContinue(const QString& text);

    HttpStub* m_stub = nullptr;
    LoginScreen* m_screen = nullptr;
    QList<QPair<KavroApi*, QString>> m_handOvers;
    // Read when the callback runs, so a test can replace it after the screen has been built, even
    // between two attempts.
    std::function<QCoro::Task<>()> m_handOverBody;
};

void TstLoginScreen::init()
{
    m_stub = new HttpStub;
    QVERIFY(m_stub->listen());
    // The test object is reused for all tests, so records of an earlier one have to be dropped
    // here.
    m_handOvers.clear();
    m_handOverBody = []() -> QCoro::Task<> { co_return; };
    m_screen = makeScreen(m_stub->baseUrl());
}

void TstLoginScreen::cleanup()
{
    // The screen goes before the server it talks to. Deleting null is harmless, which
    // screenClosedDuringExchange relies on.
    delete m_screen;
    delete m_stub;
}

// The caller owns the screen. The hand-over is recorded before the body is awaited, so an attempt
// whose body throws still counts.
LoginScreen* TstLoginScreen::makeScreen(const QString& baseUrl)
{
    auto* screen = new LoginScreen(baseUrl, [this](KavroApi* api, QString userId) -> QCoro::Task<> {
        m_handOvers.append({api, userId});
        co_await m_handOverBody();
    });
    screen->resize(900, 700);
    screen->show();
    return screen;
}

void TstLoginScreen::typeAndContinue(const QString& text)
{
    // Cleared first, so a second call does not add to a code already in the field.
    field()->clear();
    QTest::keyClicks(field(), text);
    QTest::keyClick(field(), Qt::Key_Return);
}

// Normalising trims the ends and raises the case but does not repair the middle: an inner space or
// hyphen survives and then makes the code invalid. A valid code has eight characters, and the
// digits 0 and 1 are refused.
void TstLoginScreen::codeRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<bool>("valid");
    QTest::newRow("hint, lower case, spaces") << "  abcd2345 "
                                              << "ABCD2345" << true;
    QTest::newRow("all allowed digits") << "23456789"
                                        << "23456789" << true;
    QTest::newRow("digit 1") << "ABCD2341"
                             << "ABCD2341" << false;
    QTest::newRow("digit 0") << "ABCD0345"
                             << "ABCD0345" << false;
    QTest::newRow("seven") << "ABCD234"
                           << "ABCD234" << false;
    QTest::newRow("nine") << "ABCD23456"
                          << "ABCD23456" << false;
    QTest::newRow("inner space") << "ABCD 345"
                                 << "ABCD 345" << false;
    QTest::newRow("tab and newline") << "\tabcd2345\n"
                                     << "ABCD2345" << true;
    QTest::newRow("punctuation") << "ABCD-345"
                                 << "ABCD-345" << false;
}

void TstLoginScreen::codeRules()
{
    QFETCH(QString, typed);
    QFETCH(QString, normalised);
    QFETCH(bool, valid);
    QCOMPARE(normalizeSsoCode(typed), normalised);
    QCOMPARE(isValidSsoCode(normalizeSsoCode(typed)), valid);
    // A pattern that ends in $ may accept a newline at the very end, so this checks that the whole
    // string has to match.
    QVERIFY(!isValidSsoCode(normalised + "\n"));
}

void TstLoginScreen::fieldTrimsAndCapitalises()
{
    QTest::keyClicks(field(), " abcd2345 ");
    QCOMPARE(field()->text(), QString("ABCD2345"));
    // The field is full at eight characters, so a ninth changes nothing.
    QTest::keyClicks(field(), "X");
    QCOMPARE(field()->text(), QString("ABCD2345"));
    QCOMPARE(field()->placeholderText(), QString("ABCD2345"));
    // Nothing here clicks the field or gives it focus, so the screen has to do that itself.
    QCOMPARE(m_screen->focusWidget(), field());
}

void TstLoginScreen::badCodeSendsNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << "";
    QTest::newRow("seven") << "abcd234";
    QTest::newRow("has 1") << "abcd2341";
    QTest::newRow("has 0") << "ABCD0345";
}

// Invalid codes are refused on the screen itself: the message appears, the screen does not turn
// busy and no request leaves.
void TstLoginScreen::badCodeSendsNothing()
{
    QFETCH(QString, typed);
    typeAndContinue(typed);
    QCOMPARE(errorLabel()->text(), QString("Enter the 8-character code shown in your browser."));
    QVERIFY(errorLabel()->isVisible());
    QCOMPARE(errorLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(kAlertRed));
    QVERIFY(!m_screen->isBusy());
    QTest::qWait(100); // proves nothing is sent: a grace time in which a request would have arrived
    QCOMPARE(m_stub->requests().size(), 0);
    QVERIFY(m_handOvers.isEmpty());
}

// The messages are beginnings, not whole texts, and %1 is replaced by the stub's address in the
// test.
void TstLoginScreen::exchangeFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    const QString reach = "Could not reach %1.";
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"invalid_code"})")
                         << "Invalid or expired code -- try Sign in again.";
    QTest::newRow("403") << 403 << QByteArray(R"({"error":"not_allowed"})")
                         << "That address is not on the workspace allowlist.";
    // The body is not JSON, so the status alone must choose this text.
    QTest::newRow("404")
        << 404 << QByteArray("not here")
        << "Signed in, but %1 does not have the OSTREL API (it 404s /kavro/*). That server is "
           "running an older build than this client.";
    QTest::newRow("500 with code") << 500 << QByteArray(R"({"error":"boom"})")
                                   << "Sign-in failed (500 boom).";
    // Without a readable error code, the word "error" takes its place in the message.
    QTest::newRow("400 without code") << 400 << QByteArray("<html>") << "Sign-in failed (400 error).";
    // A 200 without a usable token is reported like an unreachable server; this covers a missing
    // token, an empty one and a body that is an array.
    QTest::newRow("no access_token") << 200 << QByteArray(R"({"user_id":"U1"})") << reach;
    QTest::newRow("empty access_token") << 200 << QByteArray(R"({"access_token":""})") << reach;
    QTest::newRow("not an object") << 200 << QByteArray(R"(["x"])") << reach;
}

void TstLoginScreen::exchangeFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    m_stub->on("POST", "/auth/sso-exchange", HttpStub::json(status, body));
    typeAndContinue(" abcd2345");
    // Enter makes the screen busy at once, as busyWhileExchanging checks, so this waits for the
    // failure to be handled.
    QTRY_VERIFY(!m_screen->isBusy());
    // QString::arg() warns when there is no placeholder, so it is applied just where the text has
    // one.
    const QString expected = message.contains("%1") ? message.arg(m_stub->baseUrl()) : message;
    // Compared by its beginning, because the "Could not reach" text goes on with lines of help.
    QVERIFY2(errorLabel()->text().startsWith(expected), qPrintable(errorLabel()->text()));
    QVERIFY(m_handOvers.isEmpty());
    // The code stays in the field, so the user can try again without typing it anew.
    QCOMPARE(field()->text(), QString("ABCD2345"));
    QVERIFY(continueButton()->isEnabled());

    QCOMPARE(m_stub->requests().size(), 1);
    const auto request = m_stub->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    // Comparing whole objects also proves that nothing but the code is sent.
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), (QJsonObject{{"code", "ABCD2345"}}));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QVERIFY(!request.hasHeader("authorization"));
}

void TstLoginScreen::unreachableServer()
{
    // Read before the stub closes, since the message must name this address.
    const QString base = m_stub->baseUrl();
    m_stub->close();
    typeAndContinue("ABCD2345");
    QTRY_VERIFY(!m_screen->isBusy());
    const QStringList lines = errorLabel()->text().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("Could not reach %1.").arg(base));
    // How to choose the server when starting, then how to change the built-in default.
    QVERIFY(lines[1].startsWith("--server URL (or OSTREL_SERVER_URL)"));
    QVERIFY(lines[2].contains("KAVRO_BASE_URL=http://host:8001"));
}

// Two widths by five outcomes give ten rows, with names such as "401 at 1400" and "unreachable at
// 480".
void TstLoginScreen::failureTextsShownWhole_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("status"); // 0: the server cannot be reached

    for (int width : {1400, 480}) {
        for (int status : {401, 403, 404, 500, 0}) {
            const QString name = status ? QString::number(status) : QStringLiteral("unreachable");
            QTest::addRow("%s at %d", qPrintable(name), width) << width << status;
        }
    }
}

void TstLoginScreen::failureTextsShownWhole()
{
    // Every failure text wraps and gets the height it needs: no line is cut off at the bottom of
    // the label or the window, and the build setting the help names stays on one line.
    QFETCH(int, windowWidth);
    QFETCH(int, status);
    m_screen->resize(windowWidth, 800);
    if (status)
        m_stub->on("POST", "/auth/sso-exchange", HttpStub::json(status, R"({"error":"x"})"));
    else
        m_stub->close();
    typeAndContinue("ABCD2345");
    QTRY_VERIFY(!m_screen->isBusy());
    QLabel* label = errorLabel();
    QVERIFY(label->isVisible());
    QVERIFY(label->wordWrap());
    // Retried, because the layout may hand out the new height a moment after the text changes.
    QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QString("%1 px given, %2 px needed at %3 px wide")
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))
                                .arg(label->width())));
    // Mapped into the screen's coordinates, as the label may sit inside nested containers whose
    // own geometry says nothing about the window's edge.
    const QRect onScreen(label->mapTo(m_screen, QPoint(0, 0)), label->size());
    QVERIFY2(m_screen->rect().contains(onScreen), qPrintable(QString("label at %1,%2 %3x%4")
                                                                 .arg(onScreen.x())
                                                                 .arg(onScreen.y())
                                                                 .arg(onScreen.width())
                                                                 .arg(onScreen.height())));
    QVERIFY(label->parentWidget()->rect().contains(label->geometry()));

    // Lay the text out as the label does and find the line that holds the setting.
    const QString setting = QStringLiteral("-DKAVRO_BASE_URL=http://host:8001");
    // Most failure texts do not name the setting, and for those the checks above are enough.
    if (!label->text().contains(setting))
        return;
    // The label starts a new paragraph at each line break, so the last section can be laid out
    // alone, with the label's own font.
    QTextLayout layout(label->text().section(u'\n', -1), label->font());
    QTextOption wrap;
    // The same wrapping as the label's, or the lines found here would differ from those on screen.
    wrap.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrap);
    const qsizetype at = layout.text().indexOf(setting);
    layout.beginLayout();
    // QTextLayout hands out lines one by one and returns an invalid one at the end of the text;
    // each needs its width before its length is known.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        if (line.textStart() <= at && at < line.textStart() + line.textLength()) {
            // The setting is 33 characters long. If it starts at 50 it ends at 83, so a line
            // covering 40 to 90 passes and one covering 40 to 70 fails.
            QVERIFY2(at + setting.size() <= line.textStart() + line.textLength(),
                     qPrintable(layout.text().mid(line.textStart(), line.textLength())));
        }
    }
    layout.endLayout();
}

void TstLoginScreen::busyWhileExchanging()
{
    // The answer stays out, which holds the screen in its busy state for as long as the checks
    // need.
    m_stub->on("POST", "/auth/sso-exchange", StubResponse::never());
    typeAndContinue("ABCD2345");
    QVERIFY(m_screen->isBusy());
    QVERIFY(!continueButton()->isEnabled());
    QVERIFY(continueButton()->isBusy());
    QVERIFY(continueButton()->text().isEmpty());
    QVERIFY(!byKey<QPushButton>(m_screen, keys::ssoGoogleButton)->isEnabled());
    QVERIFY(!errorLabel()->isVisible());
    // Enter while busy starts no second exchange.
    QTRY_COMPARE(m_stub->requests().size(), 1);
    QTest::keyClick(field(), Qt::Key_Return);
    QTest::qWait(100); // proves no second exchange starts: a grace time in which it would have arrived
    QCOMPARE(m_stub->requests().size(), 1);
}

// Signs in with the button instead of Enter and follows the answer's token, tenant and user id
// into the client and the hand-over.
void TstLoginScreen::successHandsOver()
{
    m_stub->on(
        "POST", "/auth/sso-exchange",
        HttpStub::json(R"({"access_token":"tok","user_id":"U1","tenant_id":"T1","display_name":"Ada"})"));
    QTest::mouseClick(continueButton(), Qt::LeftButton); // empty field first: refused locally
    QCOMPARE(m_stub->requests().size(), 0);
    QTest::keyClicks(field(), "abcd2345");
    QTest::mouseClick(continueButton(), Qt::LeftButton);
    QTRY_COMPARE(m_handOvers.size(), 1);
    KavroApi* api = m_handOvers[0].first;
    QCOMPARE(m_handOvers[0].second, QString("U1"));
    QCOMPARE(api->token(), QString("tok"));
    QCOMPARE(api->tenantId(), QString("T1"));
    QCOMPARE(api->baseUrl(), m_stub->baseUrl());
    // The client handed over is the very object that the rest of the program sees as current.
    QCOMPARE(currentApi(), api);
    // Success does not end the busy state; the screen stays locked after the hand-over has
    // finished.
    QVERIFY(m_screen->isBusy());
    QVERIFY(!m_screen->error());
}

// An error thrown after a good exchange must come back to the sign-in screen as text and leave it
// ready for a retry.
void TstLoginScreen::handOverFailureIsExplained()
{
    m_stub->on("POST", "/auth/sso-exchange", HttpStub::json(R"({"access_token":"tok"})"));
    // The co_return after the throw makes the lambda a coroutine, so the exception is kept in the
    // task and comes out where makeScreen's callback awaits it.
    m_handOverBody = []() -> QCoro::Task<> {
        throw ApiError(404, QStringLiteral("{}"));
        co_return;
    };
    typeAndContinue("ABCD2345");
    QTRY_VERIFY(m_screen->error().has_value());
    QCOMPARE(m_handOvers.size(), 1);
    QCOMPARE(m_handOvers[0].second, QString()); // the exchange named no user
    QVERIFY(m_screen->error()->startsWith(QString("Signed in, but %1 does not").arg(m_stub->baseUrl())));
    QVERIFY(!m_screen->isBusy());

    // A retry builds a fresh client.
    KavroApi* first = m_handOvers[0].first;
    // An exception that is not an ApiError has no status to explain, so it ends in the general
    // "Could not reach" text.
    m_handOverBody = []() -> QCoro::Task<> {
        throw std::runtime_error("bootstrap broke");
        co_return;
    };
    // Enter alone is enough, because the code is still in the field from the first attempt.
    QTest::keyClick(field(), Qt::Key_Return);
    QTRY_COMPARE(m_handOvers.size(), 2);
    QVERIFY(m_handOvers[1].first != first);
    QTRY_VERIFY(!m_screen->isBusy());
    QVERIFY(m_screen->error()->startsWith("Could not reach "));
}

// Closing the screen must not break the running exchange: the client still receives its token, but
// nobody is handed over.
void TstLoginScreen::screenClosedDuringExchange()
{
    m_stub->on("POST", "/auth/sso-exchange", HttpStub::json(R"({"access_token":"tok","user_id":"U1"})"));
    typeAndContinue("ABCD2345");
    // The client is already current while the exchange runs, and it has to outlive the screen
    // deleted next.
    KavroApi* api = currentApi();
    delete m_screen;
    // Keeps cleanup() from deleting the screen a second time.
    m_screen = nullptr;
    QTRY_VERIFY(api->hasToken());
    QTest::qWait(50); // proves no hand-over follows the exchange: a grace time in which it would have
    QVERIFY(m_handOvers.isEmpty());
}

void TstLoginScreen::signOnPageOpensInBrowser()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    QTest::mouseClick(byKey<QPushButton>(m_screen, keys::ssoGoogleButton), Qt::LeftButton);
    // The recorder is a local object, so the handler has to be removed before it goes out of
    // scope.
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(recorder.urls, (QList<QUrl>{QUrl(m_stub->baseUrl() + "/desktop-auth")}));
    QVERIFY(!m_screen->error());
    // Opening the page is left to the browser; the client itself sends nothing.
    QCOMPARE(m_stub->requests().size(), 0);
}

void TstLoginScreen::browserFailureTellsAddress()
{
    // Only http and https pages are handed to the desktop; anything else counts as a failure.
    delete m_screen;
    // The failure comes from the address scheme, so no browser needs to be missing on the machine
    // that runs the test.
    m_screen = makeScreen("file:///etc");
    QTest::mouseClick(byKey<QPushButton>(m_screen, keys::ssoGoogleButton), Qt::LeftButton);
    QCOMPARE(
        errorLabel()->text(),
        QString("Could not open a browser. Visit file:///etc/desktop-auth yourself, then enter the code."));
    // The text contains an address, which a label in automatic mode might read as markup.
    QCOMPARE(errorLabel()->textFormat(), Qt::PlainText);
}

OSTREL_GUI_TEST_MAIN(TstLoginScreen)
#include "tst_login_screen.moc"
