// The TAR and TGZ packer. It works like the ZIP writer and shares its state and result codes: the
// existing TAR is listed into a list, the list is changed, and a complete new file is written in
// which old entries are copied byte for byte and added files are packed afresh. A level of 1 to 9
// writes a new TGZ: the TAR stream as one gzip member through the deflate library.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "archive/zipwriter.h"

class tTarFileItem {
public:
    std::string Name;             // ANSI, '\' separators; a directory ends with '\'
    std::string Source;           // empty for copied entries
    std::int64_t Extent = 0;      // bytes of the entry in the existing archive
    std::int64_t Start = 0;       // its first header block there (long-name blocks included)
    std::int64_t Size = 0;
    DWORD DateTime = 0;
    BYTE New = 0;
    BYTE Present = 0;
    BYTE Written = 0;
    BYTE Directory = 0;
    std::int64_t HeaderLength = 0;   // main header offset - Start
    char Key = 0;
    std::string Search;              // the name upper-cased
};

class ttarcollection {
public:
    std::vector<std::unique_ptr<tTarFileItem>> Items;
    // Search form -> position of its first entry (as in the ZIP writer's list).
    std::unordered_map<std::string, int> Index;
    bool IndexDirty = true;
    int Count() const { return int(Items.size()); }
    tTarFileItem* At(int i) const { return Items[std::size_t(i)].get(); }
};

// The long-name mode given at open ([Packer] LinuxCompatible): GNU long-name blocks, else the
// POSIX prefix split.
extern bool TarLongNames;

PackResult TarOpenArchive(const char* name, ttarcollection*& list, bool replaceAll, bool longNames);
PackResult TarReadExisting(const char* name, ttarcollection*& list);
PackResult TarAddFile(ttarcollection*& list, const char* source, const char* entryName, std::int64_t size,
                      DWORD dosDateTime, BYTE attributes, int searchLimit);
PackResult TarAddPath(ttarcollection*& list, const char* sourceFolder, const char* entryFolder, DWORD dosDateTime,
                      BYTE attributes, bool recurse, bool storePaths, int searchLimit, bool use83,
                      std::int64_t& runningTotal);
PackResult TarRemoveEntry(ttarcollection* list, const char* name);
PackResult TarRemoveByPrefix(ttarcollection* list, const char* folder);
PackResult TarRemoveEntryAt(ttarcollection* list, std::int64_t mainHeaderOffset);
PackResult TarWriteArchive(ttarcollection* list, const char* existing, const char* newName, int level,
                           bool spanning, const char* tempFolder, std::int64_t totalBytes);
void TarSetDateToNewest(ttarcollection* list, const char* archiveName, int level);
PackResult TarDeleteMovedSources(ttarcollection*& list, const char* archiveName);
void TarFreeList(ttarcollection*& list);

// One header block for an entry (exposed for the tests of the layout); false when a name cannot
// be split without long-name blocks. longBlocks receives the GNU long-name header and its block.
bool BuildTarHeader(const std::string& name, std::int64_t size, std::int64_t unixTime, bool directory,
                    bool longNames, std::string& longBlocks, BYTE header[512]);
