/*
 * Shows the sign-in card and leads the member into the workspace, either with a typed code or with
 * a sign-in kept from an earlier run. A typed code goes through continueWithCode to _signIn, which
 * exchanges it, enters the workspace and then keeps the session; a kept one goes through
 * resumeKeptSession and _loadKeptSession to _resume, which skips the exchange. Both end in
 * m_enterWorkspace, and m_busy stops a second attempt from these entry points while one runs. The
 * screen can vanish during a wait, so the coroutines hold a QPointer to it and a copy of the base
 * URL.
 */
#include "login/login_screen.h"

#include "api_error.h"
#include "common/after_first_paint.h"
#include "common/busy_button.h"
#include "common/element_keys.h"
#include "common/open_external_url.h"
#include "common/ui_log.h"
#include "credential_store.h"
#include "detached.h"
#include "kavro_api.h"
#include "shell/current_api.h"
#include "sso_code.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace ostrel {
namespace {

constexpr int kColumnWidth = 400;
constexpr int kButtonHeight = metrics::largeButtonHeight;

// Keeps the code field at most eight characters of upper case, trimming what is pasted around it.
class SsoCodeValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // The leading spaces are counted before trimming so that the cursor can move back with the
    // text: "  abcd" with the cursor at 6 becomes "ABCD" with it at 4. The clamp covers a cursor
    // that stood within the removed spaces. Short and empty input counts as Acceptable too,
    // because QLineEdit does not emit returnPressed for anything less, and continueWithCode could
    // then not show its message. Invalid makes the field refuse the edit, so a ninth character
    // does not go in.
    State validate(QString& input, int& pos) const override
    {
        int leading = 0;
        while (leading < input.size() && input.at(leading).isSpace())
            ++leading;
        input = input.trimmed().toUpper();
        pos = std::clamp(pos - leading, 0, static_cast<int>(input.size()));
        return input.size() <= 8 ? Acceptable : Invalid;
    }
};

// The rules find their widgets by object name, so a name changed on one side alone loses its
// style. The rules for the help and error labels must stay below the general one for the card's
// labels: they are equally specific, and the later one wins. The focused field trades one pixel of
// padding for the thicker border, 2 + 11 instead of 1 + 12, so its text does not shift.
QString loginStyleSheet()
{
    // The sign-in card shows the light palette's content colours whatever the member chose.
    const OstrelTheme& card = OstrelTheme::forPalette(OstrelPalette::aubergineLight);
    const QString ink = cssColor(fixedColor(kInkOnFill));
    // Each arg() call fills the lowest numbers still open: the first takes %1 to %8, the two radii
    // %9 and %10, the last call %11 to %14. A new colour therefore has to be added at the place
    // its number calls for.
    return QStringLiteral(R"(
#login-card { background: %1; border-radius: %9px; }
#login-card QLabel { color: %2; }
QLabel#login-help { color: %3; }
QLabel#login-error { color: %4; }
QPushButton#sso-google-button, QPushButton#sso-continue-button {
    background: %5; color: %1; border: none; border-radius: %10px; padding: 0 18px;
}
QPushButton#sso-google-button:hover, QPushButton#sso-continue-button:hover { background: %6; }
QPushButton#sso-google-button:pressed, QPushButton#sso-continue-button:pressed { background: %7; }
QPushButton#sso-google-button:disabled { background: %11; }
QPushButton#sso-continue-button:disabled { background: %12; }
QLineEdit#sso-code-field {
    background: %1; color: %2; border: 1px solid %13; border-radius: %10px; padding: 0 12px;
    selection-background-color: %14; selection-color: %1;
}
QLineEdit#sso-code-field:focus { border: 2px solid %8; padding: 0 11px; }
)")
        .arg(ink, cssColor(card.text), cssColor(card.textMuted), cssColor(fixedColor(kAlertRed)),
             cssColor(fixedColor(kConfirmGreen)), cssColor(fixedColor(kConfirmGreenHover)),
             cssColor(fixedColor(kConfirmGreenPressed)), cssColor(fixedColor(kFocusBlue)))
        .arg(metrics::radiusLarge)
        .arg(metrics::radius)
        .arg(cssColor(fixedColor(kConfirmGreen, 128)), cssColor(fixedColor(kConfirmGreen, 200)),
             cssColor(card.inputBorder), cssColor(card.selection));
}

} // namespace

LoginScreen::LoginScreen(QString baseUrl, EnterWorkspace enterWorkspace, QWidget* parent)
    : QWidget(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_enterWorkspace(std::move(enterWorkspace))
{
    setObjectName(keys::loginScreen);
    setStyleSheet(loginStyleSheet());

    auto* wordmark = new QLabel(QStringLiteral("OSTREL"));
    wordmark->setObjectName(keys::wordmark);
    QFont markFont = TextStyle::display.font();
    markFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    wordmark->setFont(markFont);
    wordmark->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fixedColor(kInkOnFill))));
    wordmark->setAlignment(Qt::AlignHCenter);

    auto* subtitle = new QLabel(QStringLiteral("Sign in to Vennick"));
    subtitle->setFont(TextStyle::bodyLarge.font());
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fixedColor(kInkOnFill, 190))));
    subtitle->setAlignment(Qt::AlignHCenter);

    auto* card = new QWidget;
    card->setObjectName(keys::loginCard);
    // A plain QWidget does not paint a style sheet background without this attribute.
    card->setAttribute(Qt::WA_StyledBackground);

    m_googleButton = new QPushButton(QStringLiteral("Sign in with Google (Vennick)"));
    m_googleButton->setObjectName(keys::ssoGoogleButton);
    m_googleButton->setFont(TextStyle::bodyStrong.font());
    m_googleButton->setFixedHeight(kButtonHeight);
    m_googleButton->setCursor(Qt::PointingHandCursor);
    connect(m_googleButton, &QPushButton::clicked, this, &LoginScreen::openSignOnPage);

    auto* help = new QLabel(QStringLiteral(
        "Your browser will open. Sign in with your Vennick Google account, then enter the code shown."));
    help->setObjectName(keys::loginHelp);
    help->setFont(TextStyle::caption.font());
    help->setWordWrap(true);

    auto* codeLabel = new QLabel(QStringLiteral("One-time code"));
    codeLabel->setFont(TextStyle::labelStrong.font());

    m_codeField = new QLineEdit;
    m_codeField->setObjectName(keys::ssoCodeField);
    m_codeField->setPlaceholderText(QStringLiteral("ABCD2345"));
    m_codeField->setValidator(new SsoCodeValidator(m_codeField));
    QFont codeFont = TextStyle::fieldStrong.font();
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_codeField->setFont(codeFont);
    m_codeField->setFixedHeight(kButtonHeight);
    connect(m_codeField, &QLineEdit::returnPressed, this, &LoginScreen::continueWithCode);

    m_continueButton = new BusyButton(QStringLiteral("Continue"));
    m_continueButton->setObjectName(keys::ssoContinueButton);
    m_continueButton->setFont(TextStyle::bodyStrong.font());
    m_continueButton->setFixedHeight(kButtonHeight);
    m_continueButton->setMinimumWidth(110);
    m_continueButton->setCursor(Qt::PointingHandCursor);
    connect(m_continueButton, &QPushButton::clicked, this, &LoginScreen::continueWithCode);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(keys::loginError);
    // The message can contain the error code from the server's answer, which is shown literally
    // and not read as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setFont(TextStyle::caption.font());
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The gap above the message belongs to the label itself, so it disappears along with the
    // hidden label.
    m_errorLabel->setContentsMargins(0, 10, 0, 0);
    m_errorLabel->hide();

    // Shown only while a kept sign-in could not reach the server.
    m_retryButton = new QPushButton(QStringLiteral("Try again"));
    m_retryButton->setObjectName(keys::ssoRetryButton);
    m_retryButton->setCursor(Qt::PointingHandCursor);
    m_retryButton->hide();
    connect(m_retryButton, &QPushButton::clicked, this, &LoginScreen::retryKeptSession);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_codeField, 1);
    row->addWidget(m_continueButton);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(m_googleButton);
    cardLayout->addSpacing(12);
    cardLayout->addWidget(help);
    cardLayout->addSpacing(22);
    cardLayout->addWidget(codeLabel);
    cardLayout->addSpacing(8);
    cardLayout->addLayout(row);
    cardLayout->addWidget(m_errorLabel);
    cardLayout->addWidget(m_retryButton, 0, Qt::AlignLeft);

    auto* column = new QWidget;
    // Of the 400 pixels the card's margins leave 352; less the 8 between them and at least 110 for
    // the button, the code field gets at most 234.
    column->setFixedWidth(kColumnWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(wordmark);
    columnLayout->addSpacing(6);
    columnLayout->addWidget(subtitle);
    columnLayout->addSpacing(28);
    columnLayout->addWidget(card);

    // Centred between stretches rather than by alignment: an aligned item is asked for its height
    // at the whole window's width, so a wrapped error text would get the height of fewer lines
    // than it needs at the column's width and be cut off.
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    centred->addWidget(column);
    centred->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
}

void LoginScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).brand);
}

// Focuses the code field on the first show only, so that a later show does not move the focus.
void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    m_codeField->setFocus(Qt::OtherFocusReason);
}

// The code field and the retry button stay enabled, which is why continueWithCode and
// retryKeptSession test m_busy themselves. Setting the same state twice does no harm, and the
// resume path does so.
void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_googleButton->setEnabled(!busy);
    m_continueButton->setBusy(busy);
}

void LoginScreen::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

void LoginScreen::openSignOnPage()
{
    const QString page = m_baseUrl + QStringLiteral("/desktop-auth");
    if (openExternalUrl(QUrl(page)))
        return;
    setError(QStringLiteral("Could not open a browser. Visit %1 yourself, then enter the code.").arg(page));
}

// Serves both the button and Return in the field. A code of the wrong form is answered here
// without asking the server. A valid one hides the retry, as this attempt takes the place of the
// kept sign-in.
void LoginScreen::continueWithCode()
{
    if (m_busy)
        return;
    const QString code = normalizeSsoCode(m_codeField->text());
    if (!isValidSsoCode(code)) {
        setError(QStringLiteral("Enter the 8-character code shown in your browser."));
        return;
    }
    m_retryButton->hide();
    startDetached(this, _signIn(code));
}

void LoginScreen::resumeKeptSession()
{
    if (m_busy)
        return;
    // Busy at once, so the first frame already shows the resume under way; the read itself loads
    // the keyring's libraries and asks over the session bus, so it waits until that frame is drawn.
    setBusy(true);
    afterFirstPaint(this, [this] { startDetached(this, _loadKeptSession()); });
    // Asks for a paint, since the read is waiting for one.
    update();
}

// m_kept is set by _resume and emptied after a 401, so there is nothing to retry before a first
// resume or once the token was refused.
void LoginScreen::retryKeptSession()
{
    if (m_busy || !m_kept)
        return;
    startDetached(this, _resume(*m_kept));
}

// Busy is lifted after the read, which leaves the screen ready for a code when no entry was kept.
// With an entry, _resume sets it again straight away, before control returns to the event loop, so
// no free state is seen in between.
QCoro::Task<> LoginScreen::_loadKeptSession()
{
    QPointer<LoginScreen> self(this);
    setBusy(true);
    const QString baseUrl = m_baseUrl;
    std::optional<KeptSession> kept = co_await credentialStore().load(baseUrl);
    if (!self)
        co_return;
    setBusy(false);
    if (kept)
        co_await _resume(*kept);
}

// Takes the session by value, because the retry passes *m_kept and this coroutine both assigns and
// resets that member. The client needs its token and identity before the hand-over, which starts
// using it. On success busy stays set, as in _signIn.
QCoro::Task<> LoginScreen::_resume(KeptSession kept)
{
    setBusy(true);
    setError(std::nullopt);
    m_retryButton->hide();
    m_kept = kept;
    // The client a code exchange would have built, from what the exchange answered last time.
    KavroApi* api = newCurrentApi(m_baseUrl);
    api->setToken(kept.accessToken);
    api->setIdentity(kept.userId, kept.tenantId);
    api->setDisplayName(kept.displayName, false);
    QPointer<LoginScreen> self(this);
    const QString baseUrl = m_baseUrl;
    std::exception_ptr failure;
    try {
        co_await m_enterWorkspace(api, kept.userId);
    } catch (...) {
        qCDebug(lcUi, "resuming the kept sign-in failed");
        // Held for later because co_await is not allowed inside a catch block, and forgetting the
        // entry has to be awaited.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const std::optional<ApiError> refused = apiErrorOf(failure);
    if (refused && refused->statusCode() == 401) {
        // The server no longer honours the token: forget it before the member can act on this screen.
        co_await credentialStore().forget(baseUrl);
        if (!self)
            co_return;
        m_kept.reset();
        setBusy(false);
        co_return;
    }
    if (!self || !isVisible())
        co_return;
    // The entry stays in the store and in m_kept, so "Try again" can use it.
    setError(_explain(failure, m_baseUrl));
    m_retryButton->show();
    setBusy(false);
}

// Runs the exchange first, since it supplies the token and user id for the hand-over. A failure of
// either step reaches the same catch and is explained in the same way, a 401 included, unlike in
// _resume.
QCoro::Task<> LoginScreen::_signIn(QString code)
{
    setBusy(true);
    setError(std::nullopt);
    // Every attempt gets a fresh client; the previous attempt's is dropped unless a workspace owns it.
    KavroApi* api = newCurrentApi(m_baseUrl);
    QPointer<LoginScreen> self(this);
    const QString baseUrl = m_baseUrl;
    std::exception_ptr failure;
    try {
        co_await api->ssoExchange(code);
        // The member may have closed the screen during the exchange; m_enterWorkspace would then
        // be gone with it.
        if (!self)
            co_return;
        co_await m_enterWorkspace(api, api->userId());
        // Kept for the next start only once the workspace has opened with it. The store outlives
        // this screen, which the workspace has just replaced.
        if (self)
            startDetached(credentialStore().save(
                baseUrl, KeptSession{api->token(), api->userId(), api->tenantId(), api->displayName()}));
    } catch (...) {
        qCDebug(lcUi, "signing in failed");
        failure = std::current_exception();
    }
    // On success the workspace replaces this screen and busy stays set; a failure that arrives
    // after the screen went away is dropped.
    if (!failure || !self || !isVisible())
        co_return;
    setError(_explain(failure, m_baseUrl));
    setBusy(false);
}

// Tells a server that answered with an error from one that gave no usable answer. A failure that
// carries an ApiError is worded by its status, so 503 falls to the default and shows the number
// with the server's code. A failure without one is reported as an unreachable server, along with
// the ways to choose another.
QString LoginScreen::_explain(const std::exception_ptr& failure, const QString& baseUrl)
{
    if (const std::optional<ApiError> api = apiErrorOf(failure)) {
        switch (api->statusCode()) {
        case 401:
            return QStringLiteral("Invalid or expired code -- try Sign in again.");
        case 404:
            return QStringLiteral(
                       "Signed in, but %1 does not have the OSTREL API (it 404s /kavro/*). That server is "
                       "running an older build than this client.")
                .arg(baseUrl);
        case 403:
            return QStringLiteral("That address is not on the workspace allowlist.");
        default:
            return QStringLiteral("Sign-in failed (%1 %2).").arg(api->statusCode()).arg(api->code());
        }
    }
    // The build setting leads its line, so wrapping never splits it at its hyphen.
    return QStringLiteral("Could not reach %1.\n--server URL (or OSTREL_SERVER_URL) chooses the server when "
                          "starting OSTREL.\ncmake -DKAVRO_BASE_URL=http://host:8001 sets the default when "
                          "building.")
        .arg(baseUrl);
}

} // namespace ostrel
