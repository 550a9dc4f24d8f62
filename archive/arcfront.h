// The archive commands' front ends: unpacking the selection of an archive panel, packing a normal
// panel's selection into an archive, packing entries of one archive into another and deleting
// entries from an archive. They ask (the pack and unpack dialogs, the delete question), then hand
// the work to the dispatchers.
#pragma once

#include <string>
#include <vector>

#include "archive/arctype.h"
#include "archive/packdrivers.h"
#include "archive/unpacksel.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// The step before the very first archive command: [Configuration] FirstTimeZIP is cleared and the
// options dialog opens at its packer page (command 491 sent to window) before the command goes on.
void FirstTimeZipStep(HWND window);

// The unpack overwrite flags byte: the dialog's overwrite box and the [Confirmation] keys.
BYTE UnpackOverwriteFlags(bool overwrite);

// The selection of a panel as the dispatchers' list, names cut by prefixLength characters.
std::vector<PackListEntry> SelectedPackList(HWND window, PanelSide side, int prefixLength);

// An unpack target of the selection dialog completed: empty or beginning with "..": the folder
// holding the archive (folder, with '\') followed by what comes after the two dots.
std::string UnpackTargetBesideArchive(const std::string& target, const std::string& folder);

// What the unpack of a selection reads of the active panel: its lists, path, selected rows and
// caret.
ArchivePanelView ActiveArchivePanelView();

// F5 (or a drop) from an archive panel to a folder.
void UnpackSelectedCommand(const std::string& target, HWND window);
// mode 1 copy, 3 move; type: the other panel's archive kind (0: from the target); word: handed on
// to the plain copy when the dialog chooses no packer.
void PackToArchiveCommand(int mode, int type, const std::string& target, HWND window, int word);
// Packs the selected entries of the active archive panel into another archive; with no target the
// other panel's folder (samePanel false) or the active panel's own folder is offered.
void PackFromArchiveCommand(const std::string& target, HWND window, bool samePanel);
// Names another program dropped (all in sourceDir) packed into an archive: kind 1 adds, 3 moves;
// archiveTarget is the archive file, with "/" and the folder inside it for an archive panel. The
// archive's kind comes from its name; paths and subfolders follow the [Packer] settings.
void PackDroppedFiles(int kind, const std::string& sourceDir, const std::vector<std::string>& names,
                      const std::string& archiveTarget, HWND window);
// Delete (F8) in an archive panel.
void DeleteFromArchiveCommand(HWND window);
// The delete question: text 9 with the name for one entry, else text 10 with the count, then the
// first five names one per line and "..." when there are more.
std::string DeleteFromArchiveQuestion(int count, const std::vector<std::string>& selectedNames,
                                      const std::string& cursorName);
