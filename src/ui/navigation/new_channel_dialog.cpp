/*
 * Builds the channel-name form and runs its one request. Return in the field and the Create button
 * both lead to create(), which checks the trimmed name and starts send(), a coroutine that waits
 * for the app state to create the channel. While it waits the button is busy and the field
 * read-only; afterwards the dialog either accepts or shows a text chosen from the failure. The
 * dialog can be destroyed during the wait, so send() looks at its own QPointer before it touches a
 * member again.
 */
#include "navigation/new_channel_dialog.h"

#include "api_error.h"
#include "app_state.h"
#include "channel_name_rule.h"
#include "common/busy_button.h"
#include "common/confirm_button.h"
#include "common/element_keys.h"
#include "common/modal_barrier.h"
#include "common/ui_log.h"
#include "detached.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

namespace {

constexpr int kNewChannelWidth = 440;

QString invalidNameText()
{
    return QStringLiteral("Names must be lowercase letters, numbers, hyphens or underscores (max 80).");
}

} // namespace

QString createChannelFailureText(const std::exception_ptr& failure)
{
    const auto refusal = apiErrorOf(failure);
    // A failure that carries no API error has no code or status to show, so it gets the plain
    // line.
    if (!refusal)
        return QStringLiteral("Could not create the channel.");
    if (refusal->code() == u"name_taken")
        return QStringLiteral("That channel name is already taken.");
    if (refusal->code() == u"invalid_name")
        return invalidNameText();
    return QStringLiteral("Could not create the channel. (%1, http %2)")
        .arg(refusal->code())
        .arg(refusal->statusCode());
}

NewChannelDialog::NewChannelDialog(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(keys::newChannelDialog);
    setWindowTitle(QStringLiteral("Create a channel"));
    setFixedWidth(kNewChannelWidth);
    const OstrelTheme& theme = OstrelTheme::of(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Create a channel"), this);
    title->setFont(TextStyle::title.font());
    column->addWidget(title);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(0);
    auto* prefix = new QLabel(QStringLiteral("# "), this);
    prefix->setFont(TextStyle::bodyStrong.font());
    prefix->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    fieldRow->addWidget(prefix);
    m_field = new QLineEdit(this);
    m_field->setObjectName(keys::newChannelField);
    m_field->setPlaceholderText(QStringLiteral("e.g. project-falcon"));
    m_field->setFont(TextStyle::body.font());
    connect(m_field, &QLineEdit::returnPressed, this, &NewChannelDialog::create);
    fieldRow->addWidget(m_field, 1);
    column->addLayout(fieldRow);

    auto* helper = new QLabel(QStringLiteral("Lowercase letters, numbers, hyphens and underscores."), this);
    helper->setFont(TextStyle::caption.font());
    helper->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    column->addWidget(helper);

    m_error = new QLabel(this);
    m_error->setObjectName(keys::newChannelError);
    // The text can contain a code from the server; plain format shows it literally, where the
    // label's default would detect and render markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(TextStyle::caption.font());
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fixedColor(kAlertRed))));
    // The explicit hide is what makes isVisibleTo() in errorText() false before the first error.
    m_error->hide();
    column->addWidget(m_error);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(keys::newChannelCancel);
    // Dialog buttons are auto-default unless told otherwise, and then Return in the field could
    // click one of them on top of the create() call that returnPressed makes.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    m_create = new BusyButton(QStringLiteral("Create"), this);
    m_create->setObjectName(keys::newChannelCreate);
    m_create->setAutoDefault(false);
    styleConfirmButton(m_create);
    connect(m_create, &QPushButton::clicked, this, &NewChannelDialog::create);
    actions->addWidget(m_create);
    column->addLayout(actions);

    // Editing the name again clears the reason the last one was refused.
    connect(m_field, &QLineEdit::textEdited, this, [this] { showError({}); });
    m_field->setFocus();
}

QString NewChannelDialog::errorText() const
{
    // Visibility is asked relative to the dialog, so the text can be read even while the dialog
    // itself is not on screen.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void NewChannelDialog::showError(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    adjustSize();
}

void NewChannelDialog::create()
{
    // Return reaches this method without going through the button, so the busy state is checked
    // here to keep a second request from starting.
    if (m_create->isBusy())
        return;
    // Outer spaces are dropped from what is sent, not from the field: " falcon " goes out as
    // "falcon", and a field of spaces only counts as empty.
    const QString name = m_field->text().trimmed();
    if (name.isEmpty()) {
        reject();
        return;
    }
    // The server would refuse it: say so now, with the member's input left as typed.
    if (!isValidChannelName(name)) {
        showError(invalidNameText());
        return;
    }
    startDetached(this, send(name));
}

QCoro::Task<> NewChannelDialog::send(QString name)
{
    QPointer<NewChannelDialog> self(this);
    QPointer<AppState> state = m_state;
    // Checked before any control changes, so a vanished state does not leave the dialog busy.
    if (!state)
        co_return;
    showError({});
    m_create->setBusy(true);
    m_field->setReadOnly(true);
    std::exception_ptr failure;
    try {
        co_await state->createChannel(name);
    } catch (...) {
        qCDebug(lcUi, "creating a channel failed");
        // The failure is kept rather than shown here, because the dialog may be gone and the check
        // for that comes first.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Both are undone before the outcome is looked at: after a refusal the member must be able to
    // edit, and create() ignores calls while the button is busy.
    m_create->setBusy(false);
    m_field->setReadOnly(false);
    if (!failure) {
        accept();
        co_return;
    }
    showError(createChannelFailureText(failure));
    m_field->setFocus();
}

NewChannelDialog* showNewChannelDialog(QWidget* parent, AppState* state)
{
    auto* dialog = new NewChannelDialog(state, parent);
    // The dialog deletes itself once closed, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
    return dialog;
}

} // namespace ostrel
