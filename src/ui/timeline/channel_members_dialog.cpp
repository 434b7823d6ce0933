/*
 * Loads a conversation's member ids in a coroutine and then builds a dialog from the result: an
 * error line, an empty note or a scrolling list. The ids are fetched once, while the names and
 * emails are read from the store each time the list is filled. A store change that touches members
 * empties the list and fills it again through memberLine().
 */
#include "timeline/channel_members_dialog.h"

#include "api_error.h"
#include "app_state.h"
#include "common/dialog_frame.h"
#include "common/element_keys.h"
#include "common/elided_label.h"
#include "common/glyph_icon.h"
#include "common/kavro_avatar.h"
#include "common/material_icons.h"
#include "conversation.h"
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

namespace ostrel {

namespace {

constexpr int kBodyWidth = 380;
constexpr int kListHeight = 420;

// The avatar letter falls back from display name to email to "?": a user without a display name
// whose email starts with "k" gives "K", and an id the store doesn't know gives "?".
QString initialOf(const std::optional<User>& user)
{
    if (!user)
        return QStringLiteral("?");
    const QString source = user->displayName().isEmpty() ? user->email() : user->displayName();
    return source.isEmpty() ? QStringLiteral("?") : source.left(1).toUpper();
}

// A name or address on one line, cut with "…" when the dialog is too narrow for it.
QLabel* oneLine(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new ElidedLabel(parent);
    label->setText(text);
    label->setFont(font);
    QPalette ink = label->palette();
    ink.setColor(QPalette::WindowText, color);
    label->setPalette(ink);
    // The role is set explicitly so that the label draws with the ink set above and not with a
    // role inherited from its parent.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// Builds one row from what the store knows at this moment. The row has no parent yet; the layout
// it is added to adopts it. For an unknown id the avatar shows "?", the name is whatever
// displayName() gives, and there is no email line.
QWidget* memberLine(const AppState& state, const QString& id, const OstrelTheme& theme)
{
    auto* line = new QWidget;
    line->setObjectName(keys::channelMember(id));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    const std::optional<User> user = state.user(id);
    row->addWidget(new KavroAvatar(id, initialOf(user), 28, line));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QString name = state.displayName(id);
    const QString shown = id == state.myId() ? name + QStringLiteral(" (you)") : name;
    texts->addWidget(oneLine(shown, theme.senderName.font(), theme.senderName.color, line));
    if (user && !user->email().isEmpty())
        texts->addWidget(oneLine(user->email(), theme.timestamp.font(), theme.timestamp.color, line));
    row->addLayout(texts, 1);
    return line;
}

} // namespace

// The conversation is taken by value so that it lives in the coroutine's own frame and is still
// there after the co_await.
QCoro::Task<QDialog*> showChannelMembers(QWidget* context, AppState* state, Conversation conversation)
{
    const QPointer<QWidget> guard(context);
    QStringList ids;
    QString error;
    try {
        ids = co_await state->channelMemberIds(conversation.id());
    } catch (const ApiError& e) {
        // Failures only leave a text here; the dialog is built after the try block, so a failed
        // load and a good one share the same path.
        error = QStringLiteral("Could not load members (%1, http %2).").arg(e.code()).arg(e.statusCode());
    } catch (...) {
        error = QStringLiteral("Could not load members: server unreachable.");
    }
    // The wait may have outlasted the view, so this check comes before anything touches it. A view
    // that still exists but is hidden also gets no dialog.
    if (!guard || !guard->isVisible())
        co_return nullptr;

    auto* dialog = new QDialog(guard);
    dialog->setObjectName(keys::channelMembersDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const OstrelTheme& theme = OstrelTheme::of(guard);
    const bool direct = conversation.isDM() || conversation.isGroupDM();
    const QString title =
        direct ? QStringLiteral("Members") : QStringLiteral("Members of #") + conversation.name();
    QVBoxLayout* column = frameDialog(dialog, title, 12);
    // The title row: the person icon, then the title.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(metrics::gap);
    auto* icon = new QLabel(dialog);
    icon->setObjectName(keys::channelMembersIcon);
    icon->setPixmap(
        glyphPixmap(icons::person, metrics::icon, theme.textMuted, false, dialog->devicePixelRatioF()));
    titleRow->addWidget(icon);
    QLabel* titleLabel = plainLabel(title, TextStyle::titleSmall.font(), theme.text);
    titleLabel->setObjectName(keys::channelMembersTitle);
    titleRow->addWidget(titleLabel, 1);
    column->addLayout(titleRow);

    auto* body = new QWidget(dialog);
    body->setFixedWidth(kBodyWidth);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    // The error is tested first because a failed load leaves ids empty too and would otherwise
    // read as "No members yet."
    if (!error.isEmpty()) {
        QLabel* e = plainLabel(error, TextStyle::label.font(), theme.text);
        e->setObjectName(keys::channelMembersError);
        bodyColumn->addWidget(e);
    } else if (ids.isEmpty()) {
        QLabel* e = plainLabel(QStringLiteral("No members yet."), TextStyle::label.font(), theme.textMuted);
        e->setObjectName(keys::channelMembersEmpty);
        bodyColumn->addWidget(e);
    } else {
        auto* scroll = new QScrollArea(body);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // Long names are cut in their line; the list never scrolls sideways.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(kListHeight);
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        const QPointer<AppState> store(state);
        // The lines follow the store (names arrive as unknown members are looked up).
        const OstrelTheme* palette = &theme;
        // Rebuilds all the lines from the current store. The ids are copied into the lambda
        // because it runs again after this coroutine has returned and its locals are gone.
        const auto fill = [lines, list, ids, store, palette] {
            // takeAt() hands over the item but not its widget, so both are deleted. The closing
            // stretch has no widget, and deleting null does nothing.
            while (QLayoutItem* item = lines->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            if (!store)
                return;
            for (const QString& id : ids)
                lines->addWidget(memberLine(*store, id, *palette));
            // The stretch takes the spare height, so a short list stays at the top.
            lines->addStretch(1);
            list->adjustSize();
        };
        fill();
        // Using list as the context ends the connection when the dialog's list is destroyed, so
        // fill never runs on dead lines or list pointers.
        QObject::connect(state, &AppState::changed, list, [fill](const ChangeSet& what) {
            if (what.has(StoreChange::members))
                fill();
        });
        scroll->setWidget(list);
        bodyColumn->addWidget(scroll);
    }
    column->addWidget(body);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    addClosingButton(dialog, column, close);
    // open() returns at once, so the caller gets the dialog while it is showing. It deletes itself
    // on close, so the pointer must not be kept past that without a guard.
    dialog->open();
    co_return dialog;
}

} // namespace ostrel
