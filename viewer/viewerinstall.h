// The viewer's and the list print's entries, given to the units below that call them.
#pragma once

// Fills the print seams of the main window's commands and of the directory tree dialog.
void InstallViewerPrinting();
