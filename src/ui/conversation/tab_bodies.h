#pragma once
// The bodies of the conversation tabs other than Messages. Files and Pins load from the server each
// time they are shown; Bookmarks, About and Canvas show what the store holds.

#include <QString>

class QWidget;

namespace ostrel {

class AppState;
class AsyncTab;
class Conversation;

[[nodiscard]] AsyncTab* makeFilesTab(AppState* state, const QString& conversationId, QWidget* parent);
[[nodiscard]] AsyncTab* makePinsTab(AppState* state, const QString& conversationId, QWidget* parent);
[[nodiscard]] QWidget* makeBookmarksTab(AppState* state, const QString& conversationId, QWidget* parent);
[[nodiscard]] QWidget* makeAboutTab(const Conversation& conversation, QWidget* parent);
[[nodiscard]] QWidget* makeCanvasTab(AppState* state, const QString& conversationId, QWidget* parent);

// A centred muted line: a tab with nothing to show.
[[nodiscard]] QWidget* makeEmptyTab(const QString& text, QWidget* parent);

} // namespace ostrel
