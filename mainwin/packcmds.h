// Packing the active panel's selection and unpacking or testing whole archives: the pack and
// unpack dialogs of a local panel and the runs of the archive engines behind them.
#pragma once

#include "platform/win16/wintypes.h"

// Packs the active panel's selection (Alt+F5, command 508): the pack dialog, then one archive for
// all or one per file, or a plain copy when the dialog names no packer.
void PackCommand(HWND window, bool noTarget, bool move);
// Unpacks (or tests) the archive shown in the active panel or the archives selected in it.
void UnpackCommand(HWND window, bool test);

// Registers the unpack and test rows with the dispatcher.
void InstallPackCommands();
