#pragma once
// The two dialogs the conversation header opens beside the member list: the pinned messages and the
// AI summary. Both fetch when asked (nothing is cached) and draw message text with the content
// renderer, never as markup for Qt.

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace ostrel {

class AppState;
class Conversation;
class HeaderButton;

// "Pinned in this conversation" for a direct or group direct message, "Pinned in #name" otherwise.
[[nodiscard]] QString pinnedTitle(const Conversation& conversation);

// Whether the view that asked still shows the conversation it asked about.
using StillAsked = std::function<bool()>;

// Loads the pins, then, if `context` is still shown (and `stillAsked` holds, when given), opens the
// dialog over it (deleted when closed) and gives it; null otherwise. Never throws: a failed load
// shows its text in the dialog.
QCoro::Task<QDialog*> showPinnedMessages(QWidget* context, AppState* state, Conversation conversation,
                                         StillAsked stillAsked = {});

// The title and body the summary dialog shows for the server's answer or its failure.
struct SummaryOutcome
{
    QString title;
    QString body;
    // Whether the body is the summary itself (drawn by the content renderer) or a message of ours.
    bool isSummary = false;
};
[[nodiscard]] SummaryOutcome summaryOutcome(const std::optional<QString>& summary,
                                            const std::exception_ptr& failure);

// Marks `button` busy, asks for the summary, clears busy, then opens the dialog over the button if it
// is still there. An answer that comes when `stillAsked` no longer holds is dropped and leaves the
// button alone (its new conversation owns it). Never throws.
QCoro::Task<QDialog*> runSummary(HeaderButton* button, AppState* state, QString conversationId,
                                 StillAsked stillAsked = {});

} // namespace ostrel
