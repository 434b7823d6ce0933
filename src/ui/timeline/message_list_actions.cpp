// The message list's row actions: the hover bar and its menu, editing in place, and the notices
// that report how they went. Every operation starts through startDetached, so no failure reaches
// the event loop; what the member sees after an await is skipped once the list is gone.

#include "api_error.h"
#include "app_state.h"
#include "common/choice_dialog.h"
#include "common/element_keys.h"
#include "common/emoji_picker.h"
#include "common/notices.h"
#include "common/ui_log.h"
#include "detached.h"
#include "kavro_api.h"
#include "mention_wire.h"
#include "timeline/edit_box.h"
#include "timeline/hover_actions.h"
#include "timeline/message_dialogs.h"
#include "timeline/message_list.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>

namespace ostrel {

namespace {

// The transparent layer under the reaction picker: a press on it (beside the picker) closes it.
class DismissLayer : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Deletion is deferred because the layer is still inside its own event handler here. The
    // picker is its child and goes with it.
    void mousePressEvent(QMouseEvent*) override { deleteLater(); }
    // The picker has the focus, so Escape gets here when the picker leaves it unhandled and Qt
    // passes it up to the parent. Other keys that come this far stop here, since the event stays
    // accepted.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            deleteLater();
    }
};

// "{prefix} ({code}, http {status})" for a refusal, "{prefix}" for anything else.
QString failureText(const QString& prefix, std::exception_ptr failure)
{
    // Rethrowing is the only way to see the type behind an exception_ptr, and the pointer must not
    // be null. With the prefix "Couldn't do that", an ApiError with code "not_found" and status
    // 404 reads "Couldn't do that (not_found, http 404)".
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& e) {
        return QStringLiteral("%1 (%2, http %3)").arg(prefix, e.code()).arg(e.statusCode());
    } catch (...) {
        return prefix;
    }
}

} // namespace

void MessageList::wireActions()
{
    // The row is looked up by ts when the click arrives, since the rows may have changed since the
    // bar was placed.
    connect(m_hoverBar, &HoverActions::quickReact, this, [this](const QString& ts, const QString& name) {
        if (const MessageRow* r = row(ts); r && m_state)
            quiet(m_state->toggleReaction(r->message(), name));
    });
    // The action travels as an int because the header only forward-declares HoverActions and
    // cannot name its nested enum; runAction casts it back.
    connect(m_hoverBar, &HoverActions::triggered, this,
            [this](const QString& ts, HoverActions::Action action) { runAction(ts, int(action)); });
    connect(m_editBox, &EditBox::saveRequested, this, &MessageList::saveEdit);
    connect(m_editBox, &EditBox::cancelRequested, this, &MessageList::stopEditing);
}

// For actions that report nothing to the member: a failure leaves one debug line, without its code
// or status.
void MessageList::quiet(QCoro::Task<> operation)
{
    startDetached(this, std::move(operation),
                  [](std::exception_ptr) { qCDebug(lcUi) << "a message action failed quietly"; });
}

void MessageList::toast(QCoro::Task<> operation, const QString& success)
{
    const QPointer<MessageList> self(this);
    // The coroutine captures nothing and takes all it needs as by-value parameters. Those are kept
    // in the coroutine frame, whereas captures would die with the lambda object when toast
    // returns, before the await resumes.
    auto run = [](QPointer<MessageList> self, QCoro::Task<> operation, QString success) -> QCoro::Task<> {
        // A failure throws out of this await, so the success notice is skipped and the handler
        // below shows the failure instead.
        co_await std::move(operation);
        if (self)
            Notices::show(self, success);
    };
    startDetached(this, run(self, std::move(operation), success), [self](std::exception_ptr failure) {
        if (self)
            Notices::show(self, failureText(QStringLiteral("Couldn't do that"), failure));
    });
}

void MessageList::runAction(const QString& ts, int action)
{
    const MessageRow* r = row(ts);
    if (!r || !m_state)
        return;
    const Message message = r->message();
    AppState* state = m_state;
    switch (HoverActions::Action(action)) {
    case HoverActions::Action::react: {
        // A see-through layer over the window holds the picker, 120 pixels below the top and 60
        // left of the right edge; a click beside the picker dismisses it with nothing chosen.
        QWidget* window = this->window();
        auto* layer = new DismissLayer(window);
        layer->setGeometry(window->rect());
        auto* picker = new EmojiPicker({}, layer);
        picker->setTonesOffered(false);
        if (state)
            picker->setFrequent(state->frequentEmoji());
        picker->adjustSize();
        picker->move(window->width() - 60 - picker->width(), 120);
        const QPointer<MessageList> self(this);
        connect(picker, &EmojiPicker::picked, layer, [self, layer, message](const QString& name) {
            layer->deleteLater();
            if (self && self->m_state)
                self->quiet(self->m_state->toggleReaction(message, name));
        });
        // Nothing tells the list where the pointer went while the layer covered it.
        connect(layer, &QObject::destroyed, this, [this] {
            QMetaObject::invokeMethod(this, &MessageList::hoverUnderCursor, Qt::QueuedConnection);
        });
        layer->show();
        layer->raise();
        picker->setFocus();
        break;
    }
    case HoverActions::Action::thread:
        quiet(state->openThread(ts));
        break;
    case HoverActions::Action::edit:
        startEditing(ts);
        break;
    case HoverActions::Action::remove:
        confirmDelete(message);
        break;
    case HoverActions::Action::forward: {
        const QPointer<MessageList> self(this);
        const QString source = message.channel().isEmpty() ? m_conversationId : message.channel();
        openForwardDialog(this, *state, m_conversationId, [self, source, ts](const QString& target) {
            if (self && self->m_state)
                self->toast(self->m_state->api()->forward(target, source, ts),
                            QStringLiteral("Message forwarded"));
        });
        break;
    }
    case HoverActions::Action::pin:
        toast(state->pinMessage(message), QStringLiteral("Pinned to channel"));
        break;
    case HoverActions::Action::save:
        toast(state->saveMessage(message), QStringLiteral("Saved for later"));
        break;
    case HoverActions::Action::markUnread:
        toastFailureOnly(state->markUnreadFrom(message));
        break;
    case HoverActions::Action::copyLink:
        QApplication::clipboard()->setText(state->permalink(message));
        Notices::show(this, QStringLiteral("Link copied"));
        break;
    case HoverActions::Action::editHistory:
        openEditHistory(this, state, m_conversationId, message);
        break;
    }
}

void MessageList::confirmDelete(const Message& message)
{
    // A deleted message cannot come back: the member says so first.
    const QPointer<MessageList> self(this);
    ChoiceDialog::ask(window(), keys::deleteMessageDialog, QStringLiteral("Delete message?"),
                      QStringLiteral("This can't be undone."),
                      {{keys::deleteMessageConfirm, QStringLiteral("Delete"), ChoiceDialog::Tone::danger}},
                      [self, message](const QString&) {
                          if (self && self->m_state)
                              self->toastFailureOnly(self->m_state->deleteMessage(message));
                      });
}

// Success needs no step of its own, so the operation is started as it is, without the wrapping
// coroutine toast uses.
void MessageList::toastFailureOnly(QCoro::Task<> operation)
{
    const QPointer<MessageList> self(this);
    startDetached(this, std::move(operation), [self](std::exception_ptr failure) {
        if (self)
            Notices::show(self, failureText(QStringLiteral("Couldn't do that"), failure));
    });
}

// ---- Editing in place ----

void MessageList::startEditing(const QString& ts)
{
    const MessageRow* r = row(ts);
    if (!r || !m_state || r->message().user() != m_state->myId())
        return;
    if (!m_editingTs.isEmpty() && m_editingTs != ts)
        stopEditing();
    m_editingTs = ts;
    setHovered({});
    // Mentions read as names and entities as their characters; saving turns them back.
    m_editBox->start(editableText(r->message().text(), m_state->users().inOrder()));
    settle();
    placeOverlays();
    viewport()->update();
}

void MessageList::stopEditing()
{
    if (m_editingTs.isEmpty())
        return;
    // The index has to be found before the ts is cleared, as the ts is the key to it. A negative
    // index means the row is no longer loaded, and then there is no height to reset.
    const qsizetype i = indexOf(m_editingTs);
    m_editingTs.clear();
    m_editBox->hide();
    if (i >= 0)
        m_rows[size_t(i)]->setEditHeight(-1);
    settle();
    viewport()->update();
}

void MessageList::saveEdit(const QString& text)
{
    const MessageRow* r = row(m_editingTs);
    if (!r || !m_state)
        return;
    const QPointer<MessageList> self(this);
    const QString ts = m_editingTs;
    m_editBox->setBusy(true);
    m_editBox->setError({});
    auto run = [](QPointer<MessageList> self, AppState* state, Message message,
                  QString text) -> QCoro::Task<> {
        const Message saved = co_await state->editMessage(message, text);
        Q_UNUSED(saved);
        if (self && self->m_editingTs == message.ts())
            self->stopEditing();
    };
    // A refused edit is not lost: the box stays open with the member's text and says why.
    startDetached(this, run(self, m_state, r->message(), m_state->toWire(text)),
                  [self, ts, text](std::exception_ptr failure) {
                      if (!self || self->m_editingTs != ts)
                          return;
                      self->m_editBox->setBusy(false);
                      if (self->m_editBox->text() != text)
                          self->m_editBox->setText(text);
                      self->m_editBox->setError(failureText(QStringLiteral("Edit not saved"), failure));
                      self->m_editBox->field()->setFocus();
                  });
}

} // namespace ostrel
