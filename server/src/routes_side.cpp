// Around the conversation: huddles, canvases, bookmarks, files and search.

#include "server.h"

namespace kavro {

void addSideRoutes(Router& r)
{
    Q_UNUSED(r);
}

} // namespace kavro
