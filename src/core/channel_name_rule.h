#pragma once
// The workspace server's rule for the name of a new channel, checked before a create is sent.

#include <QStringView>

namespace ostrel {

// 1 to 80 characters, each a lowercase ASCII letter, a digit, "-" or "_" (the name as sent, after
// trimming).
[[nodiscard]] bool isValidChannelName(QStringView name);

} // namespace ostrel
