// The archive commands' front ends: unpacking the selection of an archive panel, packing a normal
// panel's selection into an archive, packing entries of one archive into another and deleting
// entries from an archive. They ask (the pack and unpack dialogs, the delete question), then hand
// the work to the dispatchers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/arctype.h"
#include "archive/packdrivers.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// The dispatchers that choose between the built-in packers and the outside ones.
struct TArchiveEngines {
    // The main window's archive unit fills these with archive/arccmds' dispatchers (a test sets
    // its recording first); an empty entry answers "Function not implemented!".
    // mode 1 add, 3 move. sourceFolder empty: the active panel's path. 0 success, else an outside
    // packer's exit code or a built-in packer's error code.
    int (*PackFiles)(int mode, PackerTypeCode type, const std::string& archive, bool withPaths, bool recurse,
                     HWND window, const std::vector<PackListEntry>& list, const std::string& sourceFolder,
                     bool deleteSourceFolder, bool deselectAfter, const std::string& password) = nullptr;
    // list nullptr: the active panel's selection (archive: the active panel's archive when empty).
    void (*DeleteFromArchive)(HWND window, const std::vector<PackListEntry>* list,
                              const std::string& archive) = nullptr;
    // target empty: test. True when the archive went through.
    bool (*UnpackArchive)(HWND window, PackerTypeCode type, const std::string& archive, const std::string& target,
                          const std::string& mask, bool withPaths, BYTE& flags, bool reread, bool busyWindow,
                          bool single) = nullptr;
};
TArchiveEngines& ArchiveEngines();

// What the front ends need of the panels' file operations, which archive/ cannot include. The
// main window's archive unit fills them. Unset: nothing is selected, nothing is copied.
struct TArchivePanelServices {
    // The number of selected entries (the cursor entry selected when none); -1 when nothing can be.
    std::function<int(HWND window, PanelSide side)> SelectCursorEntryIfNone;
    std::function<void(PanelSide side)> UndoCursorEntrySelection;
    // A plain copy (kind 1) or move (3) of the active panel's count selected entries to target,
    // with freshly loaded overwrite confirmations; word is handed on to the copy engine.
    std::function<void(int count, int kind, const std::string& target, HWND window, int word)> CopyMoveSelection;
};
TArchivePanelServices& ArchivePanelServices();

// The dispatcher's not-built answer of an empty engine entry.
void ArchiveEngineMissing(HWND window);

// The step before the very first archive command: [Configuration] FirstTimeZIP is cleared and the
// options dialog opens at its packer page (command 491 sent to window) before the command goes on.
// While the options dialog is not built, the step does nothing (see its FIXME).
void FirstTimeZipStep(HWND window);

// The unpack overwrite flags byte: the dialog's overwrite box and the [Confirmation] keys.
BYTE UnpackOverwriteFlags(bool overwrite);

// The selection of a panel as the dispatchers' list, names cut by prefixLength characters.
std::vector<PackListEntry> SelectedPackList(HWND window, PanelSide side, int prefixLength);

// An unpack target of the selection dialog completed: empty or beginning with "..": the folder
// holding the archive (folder, with '\') followed by what comes after the two dots.
std::string UnpackTargetBesideArchive(const std::string& target, const std::string& folder);

// F5 (or a drop) from an archive panel to a folder.
void UnpackSelectedCommand(const std::string& target, HWND window);
// mode 1 copy, 3 move; type: the other panel's archive kind (0: from the target); word: handed on
// to the plain copy when the dialog chooses no packer.
void PackToArchiveCommand(int mode, int type, const std::string& target, HWND window, int word);
// Packs the selected entries of the active archive panel into another archive; with no target the
// other panel's folder (samePanel false) or the active panel's own folder is offered.
void PackFromArchiveCommand(const std::string& target, HWND window, bool samePanel);
// Delete (F8) in an archive panel.
void DeleteFromArchiveCommand(HWND window);
// The delete question: text 9 with the name for one entry, else text 10 with the count, then the
// first five names one per line and "..." when there are more.
std::string DeleteFromArchiveQuestion(int count, const std::vector<std::string>& selectedNames,
                                      const std::string& cursorName);
