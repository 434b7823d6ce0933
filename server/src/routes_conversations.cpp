// Conversations: the member's list, history, read state, channels, direct messages, members, stars.

#include "server.h"

namespace kavro {

void addConversationRoutes(Router& r)
{
    Q_UNUSED(r);
}

} // namespace kavro
