// The front ends of find files and compare by content, whose work the file tools do: the start
// folder and files they are given, and what becomes of a found file or a result list.
#pragma once

#include <string>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

void FindFilesCommand(HWND window, bool useCursor, LONG start);
void ShowSearchResultList(PanelSide side, tfilecollection* list, bool kind2);
void GoToFoundFile(const std::string& text);
void CompareByContentCommand(HWND window);
// The found-file text split as GoToFoundFile reads it: the folder (with an archive: the archive
// file and the folder inside it) and the name to find.
struct TFoundFile {
    bool inArchive = false;
    std::string folder, archive, innerFolder, name;
};
TFoundFile SplitFoundFile(const std::string& text);

// Registers the find and compare rows with the dispatcher.
void InstallFindCommands();
