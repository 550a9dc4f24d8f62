// The list of files a viewer window steps through: a directory and TAB-separated names, taken one
// at a time in a circle, and the temporary copies such a list may stand for.
#pragma once

#include <cstddef>
#include <string>

namespace kvviewer {

// What a caller hands over: a directory (empty: the names are full paths; a leading TAB marks a
// temporary folder whose files go when the list is dropped) and names separated by TAB.
struct TViewerList {
    std::string directory;     // without the marking TAB
    std::string files;         // the names, TAB-separated
    std::size_t cursor = 0;    // start of the name the next step takes
    std::size_t currentStart = 0;
    std::string currentName;   // the name shown now (at most 259 characters)
    bool temporary = false;
};

// Takes a directory text (a leading TAB sets the temporary flag) and a file list; the cursor goes
// to the list's start.
void SetViewerList(TViewerList& list, const std::string& directory, const std::string& files);
// The advance step: the name at the cursor becomes the current one and the cursor moves behind
// it, back to the start after the last name (a TAB at the very end is ignored).
void TakeNextName(TViewerList& list);
// Sets the cursor to the name before the current one (the last one before the first).
void StepBackOneName(TViewerList& list);
// The full name of the current file: directory, "\" and name, or the name alone without one.
std::string CurrentViewerPath(const TViewerList& list);

// Deletes the listed temporary copies and then the "_kv" folder they lay in, when it is empty.
// Only inside the program's temporary folder: a name with "..", a drive or a leading "\" is left
// alone, a link is removed (never followed), and only a "_kv" folder directly in the temporary
// folder is removed. Clears the temporary flag. Answers the folder removed (empty: none).
std::string DeleteViewerTempFiles(TViewerList& list);

}  // namespace kvviewer
