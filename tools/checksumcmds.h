// The checksum commands of the main window: 564 writes SFV or MD5 lists for the selected files,
// 565 checks the selected lists in the log window and selects the files that fail.
#pragma once

#include "platform/win16/wintypes.h"

void CreateChecksumFiles(HWND owner);
void VerifyChecksumFiles(HWND owner);

// Registers the rows of commands 564 and 565.
void InstallChecksumCommands();
