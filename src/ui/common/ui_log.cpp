#include "common/ui_log.h"

namespace ostrel {

Q_LOGGING_CATEGORY(lcUi, "ostrel.ui")

} // namespace ostrel
