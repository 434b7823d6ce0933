#pragma once
// What a message's content is drawn with, apart from the message: the palette, the names of members
// and conversations it mentions, the display preferences it follows and where images come from.

#include "conversation.h"
#include "roster.h"

#include <QList>

namespace ostrel {

class AppState;

struct OstrelTheme;
class UntrustedImages;
class FileImages;
class KavroApi;

struct ContentContext
{
    const OstrelTheme* theme = nullptr;
    Roster roster;
    QList<Conversation> conversations;
    // Colour codes get their colour square.
    bool colorSwatches = true;
    // The compact density (only the leading author pieces depend on it).
    bool compact = false;
    // Where block images, thumbnails and previews load from; without one they show as broken.
    UntrustedImages* images = nullptr;
    // Where thumbnails of shared image files load from, through `api`; without them images show
    // as file cards.
    FileImages* files = nullptr;
    KavroApi* api = nullptr;

    // The store's roster, conversations and preferences, with `theme` and the shared image loader.
    [[nodiscard]] static ContentContext fromState(const AppState& state, const OstrelTheme& theme);
};

} // namespace ostrel
