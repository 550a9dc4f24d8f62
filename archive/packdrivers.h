// The drivers around the built-in writers: they turn a command (add, move, delete, rename, make a
// folder) and a file list into calls on the ZIP writer or the TAR packer, write the new archive
// under a name of its own, verify it, put it in place of the old one in one step, delete moved
// sources and report errors. A third driver writes a single-file GZ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/arctype.h"
#include "archive/zipwriter.h"
#include "foundation/filelist.h"

// Driver modes.
constexpr int PackModeAdd = 1;
constexpr int PackModeDelete = 2;
constexpr int PackModeMove = 3;
constexpr int PackModeRename = 5;
// Driver results beyond the writers' codes.
constexpr int PackStoppedQuietly = -100;

// One entry of the list the drivers get: a name relative to the source folder (or absolute), its
// 8.3 name, attributes, size, date-time and, for entries of an archive, its header position.
struct PackListEntry {
    std::string Name;
    std::string SecondName;
    BYTE Attr = 0;
    std::uint64_t Size = 0;
    DWORD Time = 0;
    std::int64_t ReadOrder = 0;
};

struct PackDriverArgs {
    int Mode = PackModeAdd;
    std::string SourceFolder;
    std::string Archive;
    std::string InnerFolder;
    bool WithPaths = true;
    bool Recurse = true;
    HWND Window = 0;
    const std::vector<PackListEntry>* List = nullptr;
    std::string SingleName;
    std::string SingleSource;
    bool Spanned = false;
    int Reserved = 0;
    bool DeleteSourceFolder = false;
    // What was packed is deselected after a success: the commands' runners do it (RunPackZip in
    // archive/arccmds.h); the driver only reports moved sources it could not delete then.
    bool DeselectAfterwards = false;
    int OpenOption = 0;
    std::string Password;
    // The caller's progress (the commands give the progress window, see RunPackZip in
    // archive/arccmds.h); none: nothing is shown and no stop is seen.
    EngineProgress* Progress = nullptr;
    // The folder a relative archive name is taken from (the commands give the active panel's);
    // empty: the current folder.
    std::string BaseFolder;
};

// What was packed or unpacked is deselected in the active panel (by the main form; nothing
// without one).
void DeselectActivePanelEntries();

// A panel entry as the drivers list it.
PackListEntry PackListEntryOf(const tfileitem& e);

int PackZipInternal(const PackDriverArgs& a);
// type: PackerTar or PackerTgz (a plug-in code is passed on unchanged).
int PackTarInternal(const PackDriverArgs& a, PackerTypeCode type);
int PackGzipInternal(const PackDriverArgs& a);

// The name a new archive is written under before it replaces target (target changed in place): a
// fresh private name beside target, of the form whose leftovers the next write into the folder
// removes once their writer is gone; on a nearly full removable disk the alternative (or the
// temporary) folder's name with extension, or a free one with '#' at its end ("a.zi#", "a.z#0").
bool TempArchiveName(std::string& target, const std::string& alternativeFolder, const char* extension);
// Puts the new file in place of the target in one step (synced, then renamed over it; copy mode
// copies beside the target first); the old archive is never deleted first. 0 or -1.
int ReplaceArchive(EngineRun& run, bool copy, std::int64_t oldSize, const std::string& newFile,
                   const std::string& target, tzipcollection* list);
// Copies the new file to a create-new name beside the target; -1000 on Cancel, 2 on a write
// error, 0 when done (the copy's name in copied).
int CopyNewArchive(EngineRun& run, const std::string& newFile, const std::string& target, std::string& copied);
void ShowInternalPackError(EngineRun& run, int code, const std::string& name, PackerTypeCode type);
// Replaces the first "zip" (any case) by "GZ ", "TAR" or "TGZ" for types 8, 9 and 12.
void ReplaceZipWord(std::string& text, PackerTypeCode type);
// The numbered text a driver code shows (1120 for 1, ... 1132 for an unknown code).
int PackErrorTextNumber(int code);
