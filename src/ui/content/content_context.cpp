/*
 * Gathers what message content is drawn with into one value; the theme, image loaders and API are
 * held as plain pointers, so they must outlive the returned context.
 */
#include "content/content_context.h"

#include "app_state.h"
#include "content/file_images.h"
#include "content/untrusted_images.h"

namespace ostrel {

ContentContext ContentContext::fromState(const AppState& state, const OstrelTheme& theme)
{
    ContentContext c;
    c.theme = &theme;
    c.roster = state.users();
    c.conversations = state.conversations();
    c.colorSwatches = state.prefs().colorSwatches();
    c.compact = state.prefs().isCompact();
    c.images = &UntrustedImages::instance();
    c.files = &FileImages::instance();
    c.api = state.api();
    return c;
}

} // namespace ostrel
