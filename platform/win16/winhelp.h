// USER's WinHelp on Linux: the program's help calls open its help file with the desktop's viewer.
//
// Windows shows a topic of a .HLP file in its help program. Here the file goes to the desktop's
// application for its type, as a document that ShellExecute "open" would open (one argument, no
// shell); a Linux viewer cannot be told the topic, so the context is not passed on.
#pragma once

#include "platform/win16/wintypes.h"

// WinHelp commands.
constexpr UINT HELP_CONTEXT = 0x0001;   // data: the topic's context number
constexpr UINT HELP_QUIT = 0x0002;      // the help program may close
constexpr UINT HELP_CONTENTS = 0x0003;  // the contents topic
constexpr UINT HELP_INDEX = 0x0003;     // the same as HELP_CONTENTS
constexpr UINT HELP_KEY = 0x0101;       // data: a keyword (LPCSTR)

// ---- exported functions ----

// WinHelp: shows the help file (a Windows path) for the command. A missing file, or one nothing
// on the desktop shows, gives a message box owned by the window that names the file, and FALSE.
// HELP_QUIT does nothing and answers TRUE.
BOOL WinHelp(HWND owner, LPCSTR file, UINT command, DWORD data);
