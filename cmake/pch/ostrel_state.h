// Precompiled for the store: the network layer's set.
#pragma once

#include "ostrel_net.h"
