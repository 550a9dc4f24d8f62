// The print list's front end: the active panel's selection, with the contents of its directories
// down to a chosen depth, handed to the list printing.
#pragma once

#include <string>

#include "foundation/filelist.h"
#include "platform/win16/wintypes.h"

void PrintFileListCommand(HWND window, bool withSubdirectories);
// Adds to the list, after each directory entry, the entries of that directory (files matching the
// mask) framed by a header, a separating line and a summary line, down to levels levels.
void ExpandPrintList(const std::string& base, tfilecollection& list, int levels, const std::string& mask);
// Appends one summary line of the list's files: "<kilobytes> k in <count> files".
void AppendPrintSummary(tfilecollection& list);

// Registers the print list rows with the dispatcher.
void InstallPrintListCommands();
