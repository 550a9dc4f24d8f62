// Small services of every file operation: keeping the window alive inside long loops, the From/To
// line of the progress window, whether a drive is remote, and a path helper.
#pragma once

#include "platform/win16/wintypes.h"

// The application processes its pending window messages, three times in a row.
void ProcessPendingMessages();
// The same at most every 20 ms: the per-file and per-block calls of long operations, whose
// windows stay just as responsive without the cost on every small file.
void ProcessPendingMessagesSometimes();
// "From:  " source "\r" "To   : " target on the progress window's text line.
void SetProgressFromTo(HWND progress, LPCSTR source, LPCSTR target);
// True when DOS reports the drive as remote, or when the question fails.
bool IsDriveRemote(char letter);
// "c:\dir\file.txt" -> "dir\file.txt".
void StripDriveFromPath(LPSTR path);
