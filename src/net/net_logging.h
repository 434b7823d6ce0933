#pragma once
// The network layer's logging category, "ostrel.net". Messages never carry a token or a
// token-bearing URL.

#include <QLoggingCategory>

namespace ostrel {

Q_DECLARE_LOGGING_CATEGORY(lcNet)

} // namespace ostrel
