// The main form's own messages. Other units never call the form; they post or send these. The
// numbers are shared with every unit, in the foundation's header.
#pragma once

#include "foundation/mainmsgs.h"
#include "platform/win16/messages.h"
