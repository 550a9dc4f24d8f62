// The dispatchers every archive command uses: pack a file list into an archive, delete entries,
// unpack or test a whole archive (each choosing between the built-in engines and an outside
// packer), and the small ZIP changes of the panels (a new folder, a rename, packing what a list
// file names).
#pragma once

#include <string>
#include <vector>

#include "archive/arctype.h"
#include "archive/packdrivers.h"
#include "platform/win16/wintypes.h"

// The active panel's folder (the current folder when no panel shows one): a relative archive
// name is taken from there.
std::string ActivePanelFolder();

// The built-in pack drivers run from a command: a relative archive name is taken from the active
// panel's folder, and the ZIP and TAR drivers show their progress window over a.Window (opened
// when they first show progress, unless one is open already).
int RunPackZip(PackDriverArgs a);
// type: PackerTar or PackerTgz (a plug-in code is passed on unchanged).
int RunPackTar(PackDriverArgs a, PackerTypeCode type);
int RunPackGzip(PackDriverArgs a);

// mode 1 add, 3 move. sourceFolder empty: the active panel's path. 0 success, else an outside
// packer's exit code or a built-in packer's error code.
int PackFiles(int mode, PackerTypeCode type, const std::string& archive, bool withPaths, bool recurse,
              HWND window, const std::vector<PackListEntry>& list, const std::string& sourceFolder,
              bool deleteSourceFolder, bool deselectAfter, const std::string& password);
// list nullptr: the active panel's selection (archive: the active panel's archive when empty).
void DeleteFromArchive(HWND window, const std::vector<PackListEntry>* list, const std::string& archive);
// target empty: test. True when the archive went through.
bool UnpackArchive(HWND window, PackerTypeCode type, const std::string& archive, const std::string& target,
                   const std::string& mask, bool withPaths, BYTE& flags, bool reread, bool busyWindow,
                   bool single);
bool MakeDirInZip(const std::string& name, const std::string& archive, HWND window);
bool RenameInZip(const std::string& oldName, const std::string& newName, const std::string& archive, HWND window);
void PackFromListFile(const std::string& listFile, const std::string& archive);
// The entry MakeDirInZip or RenameInZip made last ('\' separated, no trailing '\'), for the cursor.
std::string& LastCreatedName();
