// The built-in ZIP writer. It never changes an archive in place: the existing archive's central
// directory is read into a list, the list is changed (files added, entries removed or renamed),
// and a complete new archive is written from it, old entries copied byte for byte and added
// files compressed afresh through the deflate library. The packing drivers choose the new file's
// name and put it in place of the old one.
//
// No Zip64: a source of 2 GiB - 1 or more, or an offset past 4 GiB - 1, ends the write with
// PackTooLarge, and an existing Zip64 archive is refused as damaged (PackBadArchive).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "platform/host/safeopen.h"
#include "platform/win16/wintypes.h"

// ---- result codes ----

// The result of every packer operation (ZIP, TAR/TGZ and GZ).
using PackResult = WORD;
constexpr PackResult PackOk = 0;
constexpr PackResult PackReadError = 1;       // the existing archive cannot be read
constexpr PackResult PackWriteError = 2;      // the new archive cannot be created or written
constexpr PackResult PackBadArchive = 3;      // no valid end record / directory / local header
constexpr PackResult PackNoMemory = 4;        // also a TAR name that cannot be split
constexpr PackResult PackCancelled = 5;
constexpr PackResult PackSourceRead = 6;      // a source could not be read (or a seek failed)
constexpr PackResult PackSourceOpen = 7;      // a source could not be opened
constexpr PackResult PackDeflateError = 8;    // the deflate library failed, or a verify CRC differs
constexpr PackResult PackNoLibrary = 9;       // the deflate library is missing
constexpr PackResult PackNoTempFile = 10;
constexpr PackResult PackNotDeleted = 11;     // some moved sources could not be deleted
constexpr PackResult PackSkipped = 12;        // internal: a file skipped after a read error
constexpr PackResult PackVerifyFailed = 13;
constexpr PackResult PackVerifyCancelled = 14;
constexpr PackResult PackNoFiles = 15;
constexpr PackResult PackTooLarge = 16;       // 2 GiB - 1 or more, or past the 32-bit offsets
constexpr PackResult PackRenameFailed = 17;

// The largest source and the largest offset the 32-bit fields hold.
constexpr std::int64_t PackMaxFileSize = 2147483647;   // a file of this size or more is refused
constexpr std::int64_t ZipMaxOffset = 0xFFFFFFFFll;

// ---- the list ----

// One entry: its central-directory header image (all computed fields live there) and the data
// that travels with it.
class tZipFileItem {
public:
    BYTE Header[46] = {};
    std::string Name;            // as stored: OEM, or UTF-8 with flag bit 11; '/' separators
    std::string Source;          // the file or folder to pack; empty for copied entries
    std::vector<BYTE> Extra;     // the central extra field of a copied entry
    std::vector<BYTE> Comment;
    std::int64_t Offset = 0;     // local header in the existing archive
    std::int64_t End = -1;       // where its stored bytes end there
    BYTE New = 0;                // data from a file
    BYTE Present = 0;            // an added folder that exists as an entry already
    BYTE Written = 0;            // reached the new archive
    char Key = 0;                // first character of the search form
    std::string Search;          // the search form itself (kept with the name)
    // The file its data was read from (device and inode), known once it was read: a move deletes
    // its source only while this same file stands at its name.
    kvhost::FileIdentity ReadFrom;
    bool ReadKnown = false;
    // A symbolic link stored as one (zip -y's form): its text is the member's data, and the file
    // it names is never read. ReadFrom is the link's own identity.
    bool Link = false;
    std::string LinkText;

    WORD Get16(int at) const { return WORD(Header[at] | (Header[at + 1] << 8)); }
    DWORD Get32(int at) const { return DWORD(Get16(at)) | (DWORD(Get16(at + 2)) << 16); }
    void Set16(int at, WORD v) { Header[at] = BYTE(v); Header[at + 1] = BYTE(v >> 8); }
    void Set32(int at, DWORD v) { Set16(at, WORD(v)); Set16(at + 2, WORD(v >> 16)); }
    bool IsDirectory() const { return !Name.empty() && Name.back() == '/'; }
};

// Offsets of the central header's fields.
namespace zipcd {
constexpr int MadeBy = 4, Needed = 6, Flags = 8, Method = 10, Time = 12, Date = 14, Crc = 16,
              Packed = 20, Size = 24, NameLen = 28, ExtraLen = 30, CommentLen = 32, Disk = 34,
              Internal = 36, External = 38, LocalOffset = 42;
constexpr WORD FlagUtf8 = 0x0800;
constexpr WORD FlagDescriptor = 0x0008;
}

class tzipcollection {
public:
    std::vector<std::unique_ptr<tZipFileItem>> Items;
    std::int64_t PrefixSize = 0;   // bytes in front of the first entry (a self-extractor head)
    WORD CurrentDisk = 0;
    WORD CommentLength = 0;
    std::int64_t CommentPosition = 0;
    // Search form -> position of its first entry, rebuilt after removals and renames, so that
    // adding a tree of many files does not compare every name with every other.
    std::unordered_map<std::string, int> Index;
    bool IndexDirty = true;
    // The folder the sources were chosen in (see OpenPackSource).
    std::string SourceRoot;

    int Count() const { return int(Items.size()); }
    tZipFileItem* At(int i) const { return Items[std::size_t(i)].get(); }
};

// ---- writer state (shared by the ZIP and the TAR writer; one operation at a time) ----

// The state of one write. The writers ask and show their progress through the operation's
// context: the driver's run (Run) when it gave one, else a run of their own that the open
// operation made with the [Confirmation] start values.
struct PackWriterState {
    EngineRun* Run = nullptr;
    std::shared_ptr<EngineRun> OwnRun;
    std::int64_t TotalBytes = 0;
    std::int64_t BytesDone = 0;
    bool TotalFromList = false;
    DWORD LastProgressTime = 0;
    bool ReplaceAll = false;  // every entry of the same name is replaced without a question
};
extern PackWriterState ZipState;
// The context of the current write (never null once an archive was opened).
EngineRun& PackRun();
// Opens the writer state of a new operation: no run of the caller's yet, an own run made.
void ResetPackWriterState(bool replaceAll);

// ---- operations, in the order the packing drivers use them ----

// Starts an operation; with a name reads the existing archive into list (nil when it is empty).
PackResult ZipOpenArchive(const char* name, tzipcollection*& list, bool willCompress, bool replaceAll);
PackResult ZipAddFile(tzipcollection*& list, const char* source, const char* entryName, std::int64_t size,
                      DWORD dosDateTime, BYTE attributes, int searchLimit);
// A symbolic link met by a pack: stored as a link (its text), never followed and never read
// through. identity is the link's own, so that a move deletes it only while this same link stands
// at its name.
struct PackLink {
    std::string text;
    kvhost::FileIdentity identity;
};
// A symbolic link found at source, added under entryName as a link.
PackResult ZipAddLink(tzipcollection*& list, const char* source, const char* entryName, const PackLink& link,
                      DWORD dosDateTime, int searchLimit);
PackResult ZipAddPath(tzipcollection*& list, const char* sourceFolder, const char* entryFolder, DWORD dosDateTime,
                      BYTE attributes, bool recurse, bool storePaths, int searchLimit, bool use83,
                      std::int64_t& runningTotal);
PackResult ZipAddTree(tzipcollection*& list, std::string& folder, std::string& entryFolder, bool recurse,
                      bool storePaths, int searchLimit, bool use83, std::int64_t& runningTotal);
PackResult ZipRemoveEntry(tzipcollection* list, const char* name);
PackResult ZipRemoveByPrefix(tzipcollection* list, const char* folder);
PackResult ZipRenameEntries(tzipcollection* list, const char* oldName, const char* newName);
PackResult ZipRemoveEntryAt(tzipcollection* list, std::int64_t localHeaderOffset);
// finalName: the name newName is renamed to afterwards, when it differs (a new archive is written
// under a private name first); its extension decides a self-extractor's head as newName's does.
PackResult ZipWriteArchive(tzipcollection* list, const char* existing, const char* newName, int level,
                           bool spanning, const char* tempFolder, std::int64_t totalBytes,
                           const char* finalName = nullptr);
void ZipSetDateToNewest(tzipcollection* list, const char* archiveName);
PackResult ZipVerifyArchive(tzipcollection*& list, const char* archiveName, bool spanning);
PackResult ZipDeleteMovedSources(tzipcollection*& list, const char* existingArchive);
void ZipFreeList(tzipcollection*& list);

// Compresses (level 1-9) or stores (level 0) an open source into an open output; crc receives
// the CRC-32 and bytesRead what was read. PackTooLarge when the source reaches 2 GiB - 1.
PackResult DeflateFileData(FsHandle source, FsHandle output, DWORD& crc, int level, std::int64_t& bytesRead);

// Unit start: no library handle and no password.
void InitZipWriter();

// ---- shared with the span unit and the TAR packer ----

// The search form of a name given by a caller: '\' -> '/', upper-cased.
std::string ZipSearchForm(const std::string& name);
// The search form of an entry as stored (host-system rule, the UTF-8 flag).
std::string ZipEntrySearchForm(const tZipFileItem& item);
// Drops a drive, leading separators and "." / ".." components; '\' becomes sep.
std::string SafeEntryName(const std::string& name, char sep);
// The same in place; a name that needs no cleaning is left as it is.
void MakeSafeEntryName(std::string& name, char sep);
// Pumps messages and answers true when the user cancelled.
bool PackCancelRequested();
// Asks the read-error question for a source that cannot be opened: PackOk to retry, PackSkipped
// or PackCancelled.
PackResult AskSourceReadError(const std::string& source);
// Writes exactly count bytes; false on a failed or short write.
bool WriteAll(FsHandle h, const void* data, std::size_t count);
bool ReadAll(FsHandle h, void* data, std::size_t count);
// The folder walk of ZipAddTree, shared with the TAR packer through the add calls it is given:
// files below 2 GiB - 1 (else PackTooLarge), folders when recursing (never through a link),
// links as links.
// Without storedAttributes the entries' attributes leave out the stored hidden, system and
// archive bits (a writer that keeps only the folder bit need not read them).
using PackAddFileFn = PackResult (*)(void*& list, const char* source, const char* entryName, std::int64_t size,
                                     DWORD dosDateTime, BYTE attributes, int searchLimit);
// A link of a walked tree is added through addLink (never descended into, never read through).
using PackAddLinkFn = PackResult (*)(void*& list, const char* source, const char* entryName, const PackLink& link,
                                     DWORD dosDateTime, int searchLimit);
PackResult WalkPackTree(void*& list, PackAddFileFn add, PackAddLinkFn addLink, std::string& folder,
                        std::string& entryFolder, bool recurse,
                        bool storePaths, int searchLimit, bool use83, std::int64_t& runningTotal,
                        bool storedAttributes = true);
