#include "support/test_support.h"

using namespace ostrel;
