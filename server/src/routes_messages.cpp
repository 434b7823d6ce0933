// Messages and threads: posting, editing, deleting, reactions, pins, saves, forwards, drafts.

#include "server.h"

namespace kavro {

void addMessageRoutes(Router& r)
{
    Q_UNUSED(r);
}

} // namespace kavro
