#pragma once
// The store layer's logging category, "ostrel.state". Messages never carry a token or a
// token-bearing URL.

#include "api_error.h"

#include <QLoggingCategory>

namespace ostrel {

Q_DECLARE_LOGGING_CATEGORY(lcState)

} // namespace ostrel
