// The basic Windows types now live in platform/wintypes.h, below both the host model and the
// Windows functions; this name stays for the units that include it.
#pragma once

#include "platform/wintypes.h"
