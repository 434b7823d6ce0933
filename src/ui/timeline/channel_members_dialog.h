#pragma once
// The channel members dialog the conversation header opens: the members of a conversation, or why
// they could not be loaded.

#include <QCoroTask>

class QDialog;
class QWidget;

namespace ostrel {

class AppState;
class Conversation;

// Loads the member ids through the store, then, if `context` is still there, opens the dialog over
// it (window-modal, deleted when closed) and gives it; null when `context` went away meanwhile.
// Never throws: a failed load shows its text in the dialog.
QCoro::Task<QDialog*> showChannelMembers(QWidget* context, AppState* state, Conversation conversation);

} // namespace ostrel
