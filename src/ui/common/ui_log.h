#pragma once
// The widget layer's logging category, "ostrel.ui". Failures a view swallows are logged here at
// debug level, never with a token or a token-bearing URL.

#include <QLoggingCategory>

namespace ostrel {

Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace ostrel
