#include "net_logging.h"

namespace ostrel {

Q_LOGGING_CATEGORY(lcNet, "ostrel.net")

} // namespace ostrel
