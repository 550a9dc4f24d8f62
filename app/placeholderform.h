// The stand-in main form until the main window is built: a top-level window of the main form's
// class and title that says the start-up has run.
#pragma once

#include "platform/win16/wintypes.h"

// Creates and shows the stand-in, sets the main form's handle and answers it.
HWND CreatePlaceholderMainForm();
