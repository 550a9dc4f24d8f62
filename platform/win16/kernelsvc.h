// USER's standard cursors and dialog base units, as the general helpers use them.
#pragma once

#include "platform/win16/wintypes.h"

using HCURSOR = HANDLE;

// The standard cursors' resource numbers.
constexpr WORD IDC_ARROW = 0x7F00;
constexpr WORD IDC_IBEAM = 0x7F01;
constexpr WORD IDC_WAIT = 0x7F02;
constexpr WORD IDC_CROSS = 0x7F03;
// The program's own cursor 3: the pointing hand shown over a link.
constexpr WORD IDC_HAND = 3;

// ---- exported functions ----

// LoadCursor: Windows loads a cursor resource of a module, or a standard cursor when the
// instance is 0. Here the standard cursors and the program's hand (IDC_HAND, asked with any
// instance) exist: the handle is the resource number; 0 for anything else.
HCURSOR LoadCursor(HINSTANCE instance, WORD cursorId);

// SetCursor: Windows shows the cursor and returns the one shown before. Here the cursor becomes
// the application's override cursor (the arrow removes it); without a running application only
// the handle is kept.
HCURSOR SetCursor(HCURSOR cursor);

// GetDialogBaseUnits: Windows gives the system font's average character width (low word) and
// height (high word). Here those of the 96-dpi system font Windows used: 8 and 16.
DWORD GetDialogBaseUnits();
