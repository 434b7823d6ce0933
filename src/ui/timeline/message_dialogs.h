#pragma once
// The message row's dialogs: forwarding a message and a message's edit history. Both open
// window-modal over `parent` and delete themselves when closed.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace ostrel {

class AppState;
class Message;

// "Forward to...": one option per conversation of the store except the message's own; choosing one
// closes the dialog and hands its id to `onChosen`. Gives the dialog (already open).
QDialog* openForwardDialog(QWidget* parent, const AppState& state, const QString& ownConversationId,
                           std::function<void(const QString&)> onChosen);

// "Edit history": the current text, then each earlier version with "Before {time}" (or "Earlier
// version"), loaded through the store; "Couldn't load the edit history." when that fails.
QDialog* openEditHistory(QWidget* parent, AppState* state, const QString& conversationId,
                         const Message& message);

} // namespace ostrel
