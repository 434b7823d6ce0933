/*
 * Builds two dialogs that are shown without blocking and delete themselves when closed. The
 * forward dialog lists the conversations as buttons and hands the chosen id to a callback. The
 * history dialog opens at once with a spinner, and a detached coroutine then replaces the spinner
 * with the versions or a failure note. Since the user may close it during the load, that coroutine
 * checks a guard before it touches any widget.
 */
#include "timeline/message_dialogs.h"

#include "app_state.h"
#include "common/dialog_frame.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/material_icons.h"
#include "common/spinner.h"
#include "detached.h"
#include "message_clock.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// Direct conversations are labelled by the other people in them: a group of the member, Ann and
// Bob gives "💬 Ann, Bob". Other conversations use their name, as in "# general".
QString forwardLabel(const AppState& state, const Conversation& c)
{
    if (c.isDM() || c.isGroupDM()) {
        QStringList names;
        for (const QString& id : c.memberIds()) {
            if (id != state.myId())
                names.append(state.displayName(id));
        }
        return QStringLiteral("💬 ") + names.join(QStringLiteral(", "));
    }
    return QStringLiteral("# ") + c.name();
}

// Builds a caption above a framed text. The block is returned without a parent, so the caller must
// add it to a layout, which adopts it.
QWidget* versionBlock(const QString& label, const QString& text, const OstrelTheme& theme)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    column->addWidget(plainLabel(label, TextStyle::smallStrong.font(), theme.textMuted));
    // The text on the hover colour inside a divider-coloured line.
    auto* frame = new QFrame;
    // A plain box frame draws its line in WindowText and fills with Window, so the two palette
    // colours below set the border and the background.
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, theme.hover);
    p.setColor(QPalette::WindowText, theme.border);
    frame->setPalette(p);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(8, 6, 8, 6);
    // An empty version shows "(empty)", so that its frame doesn't look like a drawing error.
    QLabel* body =
        plainLabel(text.isEmpty() ? QStringLiteral("(empty)") : text, theme.messageBody.font(), theme.text);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inside->addWidget(body);
    column->addWidget(frame);
    return block;
}

} // namespace

// Returns right after opening; the choice arrives later through onChosen. Closing the dialog
// without choosing never calls it.
QDialog* openForwardDialog(QWidget* parent, const AppState& state, const QString& ownConversationId,
                           std::function<void(const QString&)> onChosen)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(keys::forwardDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const OstrelTheme& theme = OstrelTheme::of(parent);
    QVBoxLayout* column = frameDialog(dialog, QStringLiteral("Forward to..."), metrics::dialogGapWide);
    column->addWidget(plainLabel(QStringLiteral("Forward to..."), TextStyle::titleSmall.font(), theme.text));
    auto* scroll = new QScrollArea(dialog);
    scroll->setFixedSize(320, 360);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* options = new QVBoxLayout(list);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(0);
    const QFontMetrics fm(theme.messageBody.font());
    for (const Conversation& c : state.conversations()) {
        // The conversation the message is already in is not offered.
        if (c.id() == ownConversationId)
            continue;
        auto* option = new QPushButton(list);
        option->setObjectName(keys::forwardTo(c.id()));
        option->setFlat(true);
        option->setFont(theme.messageBody.font());
        option->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 8px;"));
        const QString label = forwardLabel(state, c);
        // Labels are cut to 288 of the 320 pixels, which leaves room for the 8-pixel padding on
        // both sides and more, so a long name doesn't widen the list.
        option->setText(fm.elidedText(label, Qt::ElideRight, 320 - 32));
        option->setToolTip({});
        // The id is copied because c exists only during the loop. The dialog is the context, so
        // the handler can't run after it is gone.
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, onChosen, id = c.id()] {
            // The dialog closes before the callback runs, so whatever the callback opens doesn't
            // appear behind it. Deletion on close is deferred to the event loop, so this handler
            // can still use its captures afterwards.
            dialog->accept();
            if (onChosen)
                onChosen(id);
        });
        options->addWidget(option);
    }
    options->addStretch(1);
    // The layout is already on the list here; Qt doesn't show a scroll area's widget whose layout
    // is added after setWidget(). The scroll area now owns the list.
    scroll->setWidget(list);
    column->addWidget(scroll);
    dialog->open();
    return dialog;
}

// Opens the dialog first and loads afterwards, so the user sees a response before the server has
// answered.
QDialog* openEditHistory(QWidget* parent, AppState* state, const QString& conversationId,
                         const Message& message)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(keys::editHistoryDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const OstrelTheme& theme = OstrelTheme::of(parent);
    QVBoxLayout* column = frameDialog(dialog, QStringLiteral("Edit history"), metrics::dialogGapWide);
    // The title row: the history icon the menu entry shows, then the title.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(metrics::gap);
    auto* icon = new QLabel(dialog);
    icon->setObjectName(keys::editHistoryIcon);
    icon->setPixmap(
        glyphPixmap(icons::history, metrics::icon, theme.textMuted, false, dialog->devicePixelRatioF()));
    titleRow->addWidget(icon);
    titleRow->addWidget(plainLabel(QStringLiteral("Edit history"), TextStyle::titleSmall.font(), theme.text),
                        1);
    column->addLayout(titleRow);
    auto* body = new QWidget(dialog);
    body->setFixedWidth(440);
    auto* versions = new QVBoxLayout(body);
    versions->setContentsMargins(0, 0, 0, 0);
    // The common spinner while the versions load.
    auto* pending = new Spinner(metrics::icon, body);
    pending->setObjectName(keys::editHistoryLoading);
    versions->addWidget(pending, 0, Qt::AlignHCenter);
    column->addWidget(body);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    addClosingButton(dialog, column, close);
    dialog->open();

    const QPointer<QDialog> guard(dialog);
    // Read once up front, so the coroutine needs no state after its wait. Without a state the
    // times use the 12-hour clock.
    const bool clock24h = state ? state->prefs().clock24h() : false;
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the load object, which is gone once
    // openEditHistory() returns and the coroutine is still waiting.
    auto load = [](QPointer<QDialog> dialog, QVBoxLayout* versions, QWidget* pending, AppState* state,
                   QString id, Message message, bool clock24h, const OstrelTheme* theme) -> QCoro::Task<> {
        QList<MessageEdit> edits;
        bool failed = false;
        try {
            edits = co_await state->editHistory(id, message.ts());
        } catch (...) {
            // Only noted here, because the guard must be checked before the failure can be shown.
            failed = true;
        }
        // versions and pending belong to the dialog, so if it was closed during the wait both
        // pointers are dead and nothing may be touched.
        if (!dialog)
            co_return;
        // Deleting the spinner also takes it out of the layout, so the blocks start at the top.
        delete pending;
        if (failed) {
            versions->addWidget(plainLabel(QStringLiteral("Couldn't load the edit history."),
                                           TextStyle::caption.font(), theme->textMuted));
            co_return;
        }
        versions->addWidget(versionBlock(QStringLiteral("Current version"), message.text(), *theme));
        // Each edit holds the text as it was before that edit, so a message edited twice shows
        // three blocks: the current text, then one per edit in the order received.
        for (const MessageEdit& edit : edits) {
            // A time that can't be parsed gives an invalid date, and the block is then labelled
            // "Earlier version" instead of "Before" with a time.
            const QDateTime at = QDateTime::fromString(edit.editedAt(), Qt::ISODateWithMs);
            const QString label =
                at.isValid() ? QStringLiteral("Before ") + formatAbsoluteTime(at.toLocalTime(), clock24h)
                             : QStringLiteral("Earlier version");
            versions->addWidget(versionBlock(label, edit.prevText(), *theme));
        }
    };
    if (state)
        startDetached(dialog,
                      load(guard, versions, pending, state, conversationId, message, clock24h, &theme));
    return dialog;
}

} // namespace ostrel
