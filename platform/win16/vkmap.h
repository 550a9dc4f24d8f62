// USER's MapVirtualKey: a virtual key to its scan code (map type 0) or to the character it types
// without Shift (map type 2, upper case for letters), as on a US keyboard.
#pragma once

#include "platform/win16/wintypes.h"

UINT MapVirtualKey(UINT code, UINT mapType);
