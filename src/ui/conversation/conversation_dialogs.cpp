/*
 * Fetches pinned messages or an AI summary with a coroutine and shows the result in a window-modal
 * dialog. Both coroutines hold their widget and the store in QPointers across the wait, then check
 * that the answer is still wanted before they build anything. A failed request does not end them:
 * it becomes text in the same dialog, so the caller gets null only when no dialog was opened.
 * Message text goes to MessageContentView, while fixed texts and errors go to plain labels through
 * bodyText. The dialogs share one frame, title row and Close button.
 */
#include "conversation/conversation_dialogs.h"

#include "api_error.h"
#include "app_state.h"
#include "common/dialog_frame.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/kavro_avatar.h"
#include "common/material_icons.h"
#include "common/ui_log.h"
#include "content/message_content_view.h"
#include "conversation.h"
#include "conversation/header_button.h"
#include "detached.h"
#include "kavro_api.h"
#include "message.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "user.h"

#include <QDialog>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace ostrel {

namespace {

namespace hm = metrics::header;
// An upper limit, not a fixed height, so short content gives a smaller dialog and long content
// scrolls. The summary's scroll area uses it too.
constexpr int kPinsListHeight = 460;

// The icon and title row every dialog here starts with.
QWidget* dialogTitleRow(QDialog* dialog, char16_t icon, const QColor& iconInk, const QString& title)
{
    const OstrelTheme& theme = OstrelTheme::of(dialog);
    auto* row = new QWidget(dialog);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(metrics::gap);
    auto* picture = new QLabel(row);
    // The pixmap is made for the dialog's own pixel ratio, so that the glyph stays sharp on scaled
    // screens.
    picture->setPixmap(glyphPixmap(icon, metrics::icon, iconInk, false, dialog->devicePixelRatioF()));
    line->addWidget(picture);
    QLabel* text = plainLabel(title, TextStyle::titleSmall.font(), theme.text);
    text->setObjectName(keys::dialogTitle);
    line->addWidget(text, 1);
    return row;
}

QLabel* bodyText(QDialog* dialog, const QString& text, bool muted = false)
{
    const OstrelTheme& theme = OstrelTheme::of(dialog);
    QLabel* label = plainLabel(text, TextStyle::label.font(), muted ? theme.textMuted : theme.text);
    label->setObjectName(keys::dialogBody);
    return label;
}

// One pinned message: the author's avatar and name, then at most three lines of its text.
QWidget* pinnedEntry(AppState* state, const Message& message, QWidget* parent)
{
    const OstrelTheme& theme = OstrelTheme::of(parent);
    auto* entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("pinned-") + message.ts());
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(metrics::gap + 2);
    const std::optional<User> author = state->user(message.user());
    // An author who is not in the roster has no User, so the avatar falls back to "?" while the
    // name label below still gets a text.
    auto* avatar = new KavroAvatar(message.user(), author ? author->initials() : QStringLiteral("?"),
                                   hm::pinAvatar, entry);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // displayName gives "unknown" for a member not in the roster.
    QLabel* name =
        plainLabel(state->displayName(message.user()), theme.senderName.font(), theme.senderName.color);
    name->setWordWrap(false);
    texts->addWidget(name);
    auto* content = new MessageContentView(state, entry);
    // The raw text with its own line breaks, cut after three whole lines.
    ContentSource source;
    source.ts = message.ts();
    source.text = message.text();
    content->setSource(source);
    // A line is the font's pixel size times its line height, or 1.2 when the style sets none. With
    // a 15 px font and a factor of 1.25 a line is 18.75 px, so three lines take 56.25 px. Rounding
    // up to 57 keeps the last line whole, where the cast to int alone would give 56.
    const qreal line = theme.messageBody.pixelSize * theme.messageBody.lineHeight.value_or(1.2);
    content->setMaximumHeight(int(std::ceil(hm::pinLines * line)));
    // The store is the connection's context object, so the raw pointer in the lambda is not used
    // once the store is gone.
    QObject::connect(content, &MessageContentView::profileRequested, state,
                     [state](const QString& id) { startDetached(state, state->openProfile(id)); });
    texts->addWidget(content);
    row->addLayout(texts, 1);
    return entry;
}

} // namespace

QString pinnedTitle(const Conversation& conversation)
{
    if (conversation.isDM() || conversation.isGroupDM())
        return QStringLiteral("Pinned in this conversation");
    return QStringLiteral("Pinned in #") + conversation.name();
}

// The conversation is taken by value because the coroutine goes on after its caller has returned,
// when a reference could point to a dead object.
QCoro::Task<QDialog*> showPinnedMessages(QWidget* context, AppState* state, Conversation conversation,
                                         StillAsked stillAsked)
{
    // Taken before the wait: the user can close the view or sign out while the request runs, and
    // the raw parameters can't tell that afterwards.
    const QPointer<QWidget> guard(context);
    const QPointer<AppState> store(state);
    QList<Message> pins;
    QString error;
    try {
        pins = co_await state->api()->pins(conversation.id());
    } catch (const ApiError& e) {
        // Both handlers only fill in the text and let the code run on, so a failure passes the
        // same checks as an answer and reaches the dialog.
        error = QStringLiteral("Could not load pins (%1, http %2).").arg(e.code()).arg(e.statusCode());
    } catch (...) {
        error = QStringLiteral("Could not load pins: server unreachable.");
    }
    // Everything known before the wait is checked again here. The null test has to come before
    // isVisible, and an empty stillAsked counts as yes.
    if (!guard || !guard->isVisible() || !store || (stillAsked && !stillAsked()))
        co_return nullptr;

    auto* dialog = new QDialog(guard);
    dialog->setObjectName(keys::pinsDialog);
    // Closing deletes the dialog, so a caller that keeps the returned pointer needs a QPointer or
    // must drop it on close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const OstrelTheme& theme = OstrelTheme::of(guard);
    const QString title = pinnedTitle(conversation);
    QVBoxLayout* column = frameDialog(dialog, title, metrics::dialogGapWide);
    column->addWidget(dialogTitleRow(dialog, icons::pushPin, theme.textMuted, title));

    auto* body = new QWidget(dialog);
    body->setFixedWidth(hm::pinsDialogWidth);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    // The error is tested first because a failed load leaves the list empty too, and would
    // otherwise read as "No pinned messages yet."
    if (!error.isEmpty()) {
        bodyColumn->addWidget(bodyText(dialog, error));
    } else if (pins.isEmpty()) {
        bodyColumn->addWidget(bodyText(dialog, QStringLiteral("No pinned messages yet."), true));
    } else {
        auto* scroll = new QScrollArea(body);
        scroll->setFrameShape(QFrame::NoFrame);
        // The list follows the width of the viewport, so text wraps there and no sideways
        // scrolling is needed.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(kPinsListHeight);
        // Made without a parent: setWidget below hands it to the scroll area, which then owns it.
        auto* list = new QWidget;
        auto* entries = new QVBoxLayout(list);
        entries->setContentsMargins(0, 0, 0, 0);
        for (const Message& message : std::as_const(pins))
            entries->addWidget(pinnedEntry(state, message, list));
        entries->addStretch(1);
        scroll->setWidget(list);
        bodyColumn->addWidget(scroll);
    }
    column->addWidget(body);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    addClosingButton(dialog, column, close);
    // Unlike exec, open returns at once, so the coroutine can finish and give the dialog while it
    // is still on screen.
    dialog->open();
    co_return dialog;
}

// A set failure decides the outcome and the summary is then not looked at. Without one, a missing,
// empty or blank answer such as " \n" gives "Nothing to summarize yet.", and other text is passed
// on untrimmed with isSummary true.
SummaryOutcome summaryOutcome(const std::optional<QString>& summary, const std::exception_ptr& failure)
{
    const QString summaryTitle = QStringLiteral("Summary");
    if (!failure) {
        const QString text = summary.value_or(QString());
        if (text.trimmed().isEmpty())
            return {summaryTitle, QStringLiteral("Nothing to summarize yet."), false};
        return {summaryTitle, text, true};
    }
    // A failure that holds no ApiError carries no code or status from the server, so it is told as
    // a connection problem.
    const std::optional<ApiError> api = apiErrorOf(failure);
    if (!api)
        return {QStringLiteral("Summarize failed"),
                QStringLiteral("Could not reach the server to summarize."), false};
    if (api->code() == QLatin1String("ai_not_configured"))
        return {QStringLiteral("AI not configured"),
                QStringLiteral("This server has no AI model key set, so summaries are unavailable.\n\n"
                               "Set QWEN_API_KEY (or ANTHROPIC_API_KEY) on the server and the feature lights "
                               "up with no client change."),
                false};
    if (api->code() == QLatin1String("ai_no_messages"))
        return {summaryTitle, QStringLiteral("There are no messages to summarize yet."), false};
    return {QStringLiteral("Summarize failed"),
            QStringLiteral("The server could not summarize this conversation (%1, http %2).")
                .arg(api->code())
                .arg(api->statusCode()),
            false};
}

QCoro::Task<QDialog*> runSummary(HeaderButton* button, AppState* state, QString conversationId,
                                 StillAsked stillAsked)
{
    const QPointer<HeaderButton> guard(button);
    const QPointer<AppState> store(state);
    // A request already running keeps the button: this call ends with null and leaves the busy
    // mark to the first one.
    if (!guard || !store || guard->isBusy())
        co_return nullptr;
    guard->setBusy(true);
    std::optional<QString> summary;
    // The exception is kept rather than turned into text at once, so that an unwanted answer is
    // dropped first and summaryOutcome alone chooses the wording.
    std::exception_ptr failure;
    try {
        summary = co_await state->api()->summarize(conversationId);
    } catch (...) {
        failure = std::current_exception();
        qCDebug(lcUi) << Q_FUNC_INFO << "failed:" << failureCode(failure);
    }
    // This return must stay ahead of setBusy(false). Once the header shows another conversation,
    // the button may be busy with that one's request, and clearing it here would allow a second
    // request beside it.
    if (!guard || (stillAsked && !stillAsked()))
        co_return nullptr;
    // Cleared before the visibility test, or a button hidden during the wait would come back still
    // busy.
    guard->setBusy(false);
    if (!guard->isVisible() || !store)
        co_return nullptr;

    const SummaryOutcome outcome = summaryOutcome(summary, failure);
    auto* dialog = new QDialog(guard->window());
    dialog->setObjectName(keys::summaryDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const OstrelTheme& theme = OstrelTheme::of(guard);
    QVBoxLayout* column = frameDialog(dialog, outcome.title, metrics::dialogGapWide);
    column->addWidget(
        dialogTitleRow(dialog, icons::sparkle, theme.isDark ? theme.accent : theme.brand, outcome.title));
    auto* body = new QWidget(dialog);
    body->setFixedWidth(hm::summaryDialogWidth);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    if (outcome.isSummary) {
        auto* content = new MessageContentView(state, body);
        content->setObjectName(keys::dialogBody);
        // Only the text is set, since a summary is not a message and has no ts of its own.
        ContentSource source;
        source.text = outcome.body;
        content->setSource(source);
        auto* scroll = new QScrollArea(body);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(kPinsListHeight);
        scroll->setWidget(content);
        bodyColumn->addWidget(scroll);
    } else {
        bodyColumn->addWidget(bodyText(dialog, outcome.body));
    }
    column->addWidget(body);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    addClosingButton(dialog, column, close);
    dialog->open();
    co_return dialog;
}

} // namespace ostrel
