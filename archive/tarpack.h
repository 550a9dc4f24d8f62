// The TAR and TGZ packer. It works like the ZIP writer and shares its state and result codes: the
// existing TAR is listed into a list, the list is changed, and a complete new file is written in
// which old entries are copied byte for byte and added files are packed afresh. A level of 1 to 9
// writes a new TGZ: the TAR stream as one gzip member through the deflate library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zipwriter.h"

// The texts of a list's items, kept together in a few large blocks: a text once kept never moves
// and ends with a zero byte (a source goes to the host's calls as it is). Freeing the list frees
// a handful of blocks instead of three strings per item.
class TarTextStore {
public:
    std::string_view Keep(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;
    std::size_t room_ = 0;
};

class tTarFileItem {
public:
    std::string_view Name;        // ANSI, '\' separators; a directory ends with '\'
    std::string_view Source;      // empty for copied entries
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
    std::string_view Search;         // the name upper-cased
    // The file its data was read from (see tZipFileItem::ReadFrom).
    kvhost::FileIdentity ReadFrom;
    bool ReadKnown = false;
    // A symbolic link stored as one (type '2'): its text, and the file it names is never read.
    // ReadFrom is the link's own identity.
    BYTE Link = 0;
    std::string_view LinkText;
};

// The search form -> position of the first item of that form, open-addressed over the items'
// own search texts (no allocation per item).
class TarSearchIndex {
public:
    void Clear();
    // Adds the item at `at` unless an earlier item has its search form.
    void Add(const std::vector<tTarFileItem>& items, int at);
    int Find(const std::vector<tTarFileItem>& items, std::string_view search) const;

private:
    std::vector<int> slots_;   // item position + 1; 0 is an empty slot
    std::size_t used_ = 0;

    void Grow(const std::vector<tTarFileItem>& items);
};

class ttarcollection {
public:
    std::vector<tTarFileItem> Items;
    TarTextStore Texts;
    TarSearchIndex Index;
    bool IndexDirty = true;
    // The folder the sources were chosen in (see OpenPackSource).
    std::string SourceRoot;
    int Count() const { return int(Items.size()); }
    tTarFileItem* At(int i) { return &Items[std::size_t(i)]; }
    const tTarFileItem* At(int i) const { return &Items[std::size_t(i)]; }
};

// The long-name mode given at open ([Packer] LinuxCompatible): GNU long-name blocks, else the
// POSIX prefix split.
extern bool TarLongNames;

PackResult TarOpenArchive(const char* name, ttarcollection*& list, bool replaceAll, bool longNames);
PackResult TarReadExisting(const char* name, ttarcollection*& list);
PackResult TarAddFile(ttarcollection*& list, const char* source, const char* entryName, std::int64_t size,
                      DWORD dosDateTime, BYTE attributes, int searchLimit);
// A symbolic link found at source, added under entryName as a link.
PackResult TarAddLink(ttarcollection*& list, const char* source, const char* entryName, const PackLink& link,
                      DWORD dosDateTime, int searchLimit);
PackResult TarAddPath(ttarcollection*& list, const char* sourceFolder, const char* entryFolder, DWORD dosDateTime,
                      BYTE attributes, bool recurse, bool storePaths, int searchLimit, bool use83,
                      std::int64_t& runningTotal);
PackResult TarRemoveEntry(ttarcollection* list, const char* name);
PackResult TarRemoveByPrefix(ttarcollection* list, const char* folder);
PackResult TarRemoveEntryAt(ttarcollection* list, std::int64_t mainHeaderOffset);
// newName is the file written; finalName (when given) is the name the archive will have, which a
// TGZ's header names its TAR after.
PackResult TarWriteArchive(ttarcollection* list, const char* existing, const char* newName, int level,
                           bool spanning, const char* tempFolder, std::int64_t totalBytes,
                           const char* finalName = nullptr);
void TarSetDateToNewest(ttarcollection* list, const char* archiveName, int level);
PackResult TarDeleteMovedSources(ttarcollection*& list, const char* archiveName);
void TarFreeList(ttarcollection*& list);

// One header block for an entry (exposed for the tests of the layout); false when a name cannot
// be split without long-name blocks. longBlocks receives the GNU long-name header and its block.
bool BuildTarHeader(const std::string& name, std::int64_t size, std::int64_t unixTime, bool directory,
                    bool longNames, std::string& longBlocks, BYTE header[512]);
// The same for a symbolic link (type '2', mode 777, no data) with its text in the link field;
// a text longer than the field goes into a GNU long-link header and its blocks in long-name
// mode, and cannot be stored otherwise (false).
bool BuildTarLinkHeader(const std::string& name, const std::string& linkText, std::int64_t unixTime, bool longNames,
                        std::string& longBlocks, BYTE header[512]);
