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
// The two files compare by content takes, before members of archives and files of servers are
// copied: their full names (empty for no such file), entries and sides, the first always of the
// left panel.
struct TCompareFiles {
    std::string first, second;
    const tfileitem* firstItem = nullptr;
    const tfileitem* secondItem = nullptr;
    PanelSide firstSide = LeftPanel, secondSide = LeftPanel;
};
TCompareFiles ChooseCompareFiles();
// The found-file text split as GoToFoundFile reads it: the folder (with an archive: the archive
// file and the folder inside it) and the name to find.
struct TFoundFile {
    bool inArchive = false;
    std::string folder, archive, innerFolder, name;
};
TFoundFile SplitFoundFile(const std::string& text);

// Registers the find and compare rows with the dispatcher.
void InstallFindCommands();
