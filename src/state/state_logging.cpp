/*
 * Defines the category object behind the header's declaration, under its runtime name.
 */
#include "state_logging.h"

namespace ostrel {

Q_LOGGING_CATEGORY(lcState, "ostrel.state")

} // namespace ostrel
