#pragma once
// The store layer's logging category, "ostrel.state". Messages never carry a token or a
// token-bearing URL.

#include <QLoggingCategory>

namespace ostrel {

Q_DECLARE_LOGGING_CATEGORY(lcState)

} // namespace ostrel
