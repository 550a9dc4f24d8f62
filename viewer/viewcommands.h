// The viewer window's commands that reach beyond the view: Configure (the settings read again
// after "Configure Lister"), Print (the text, the selection, a page range), Print setup, Save as
// (the file, or an HTML page's text, copied where the user says) and Save position.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

class TLister;

// What the print dialog is filled from and writes back to.
struct TViewerPrintDialog {
    enum class Range { all, selection, pages };
    int fromPage = 1;
    int toPage = -1;
    int minPage = 1;
    int maxPage = -1;
    int copies = 1;
    bool collate = false;
    bool printToFile = false;
    bool optionPrintToFile = true;   // the dialog offers print to file
    bool optionPageNumbers = true;   // the dialog offers a page range
    bool optionSelection = false;    // the dialog offers the selection
    Range range = Range::all;
};

void OptionsConfigureClick(TLister& viewer);
void Print1Click(TLister& viewer);
void Printsetup1Click(TLister& viewer);
void Saveas1Click(TLister& viewer);
void OptionsSavepositionClick(TLister& viewer);

// The system's print dialog filled from the record and, on OK, written back (the chosen printer
// becomes the current one). False on Cancel.
bool RunViewerPrintDialog(HWND owner, TViewerPrintDialog& dialog);
// The progress window's Cancel: the running job stops at the next page end.
void PrintAbortFlag(bool& abortPrinting);

// Copies a file for Save as: 0 done, 1 read error, 2 write error, 3 stopped by Escape. The copy is
// written beside the target under a private name and takes the target's name only when whole,
// so a failure or Escape leaves an existing target as it was. A target that is the source itself
// (the same file on disk) is left untouched and counts as done.
int CopyFileTo(const std::string& source, const std::string& target, HWND viewer);
