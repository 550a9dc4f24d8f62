// The outside branches of the archive commands: packing a file list, deleting entries, unpacking or
// testing a whole archive or a selection, and repacking a changed copy with the outside packers.
//
// An outside program cannot be trusted to keep an archive's names inside a target: it unpacks into
// a fresh private folder (below the program's temporary folder), and the entries asked for are
// then moved into the target through the one unpack gate (foundation/unpacktarget.h): the names
// checked again, no link followed, every file written complete under a new name and renamed into
// place, the overwrite questions asked as for the built-in engines.
#pragma once

#include <string>
#include <vector>

#include "archive/arctype.h"
#include "archive/packdrivers.h"
#include "platform/win16/wintypes.h"

// The words of options typed behind a target, split by the Windows rules.
std::vector<std::string> SplitPackerOptions(const std::string& options);

// 0 success, else the packer's exit code; 1 when nothing could run (the reason shown), -1 after a
// Cancel.
int ExternalPackFiles(const PackDriverArgs& args, PackerTypeCode type, const std::string& options);

// Removes entries (Windows names, folders with a trailing '\', every entry below them going too).
// The packer's exit code (0 success).
int ExternalDeleteEntries(PackerTypeCode type, const std::string& archive, const std::vector<std::string>& names,
                          HWND window);

struct ExtUnpackRequest {
    PackerTypeCode type = PackerZip;
    std::string archive;                // Windows path
    std::string target;                 // Windows folder; empty: test
    std::string options;                // typed behind the target
    std::string password;
    std::string mask = "*.*";           // whole archive: the names unpacked
    // The entries asked for (Windows names from the listing, folders with a trailing '\'); empty:
    // the whole archive through the mask.
    std::vector<std::string> members;
    // Folders selected inside a subfolder of the archive with paths: each runs as a step of its own.
    std::vector<std::string> folderSteps;
    std::size_t innerLength = 0;        // the panel's folder inside the archive, cut off each name
    bool withPaths = true;
    BYTE* flags = nullptr;              // the unpack overwrite flags (archive/unpacksel.h)
    HWND window = 0;
    bool busyWindow = true;
    bool multiVolume = false;           // ARJ: a multi-volume set
};
// The parts of an ARJ set in order: the archive, then each later volume that is there (x.arj,
// x.a01, x.a02, ...). One element: no later volume exists, whatever the archive's flags say.
std::vector<std::string> ArjVolumeParts(const std::string& archive);

// True when the packer went through (exit code 0) and every entry asked for was placed.
bool ExternalUnpack(const ExtUnpackRequest& r);
// The folder steps of a selection unpacked inside a subfolder of the archive with paths.
bool UnpackFoldersByBatch(const ExtUnpackRequest& r);

// Packs copyName (relative to copyFolder, a Windows folder with '\'; empty: the archive temporary
// folder TEMP\_kv\) back into archive.
bool ExternalRepack(PackerTypeCode type, const std::string& copyName, const std::string& archive,
                    const std::string& innerFolder, HWND window, const std::string& password,
                    const std::string& copyFolder = {});

// The password an outside packer needs for encrypted entries, from the password question (text
// 173 as its prompt). False when the user cancelled. It goes on the packer's argv only.
bool AskArchivePassword(HWND window, std::string& password);
