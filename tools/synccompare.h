// The comparison behind the synchronize window: both sides (a folder, a path inside an archive or
// a remote folder) read into one list of tCompareFileItem entries sorted by path, each entry telling
// on which side its file exists, which copy is newer and what is to be done with it; directory
// headers for the rows; and on request the byte-by-byte pass over pairs that look equal.
//
// The engine opens no window: it reports through the state's status line and the program's
// engine questions, and polls the user's stop through the state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "foundation/mainport.h"
#include "platform/win16/wintypes.h"

class EngineProgress;

// Presence of an entry.
enum : BYTE { psHeader = 0, psLeft = 1, psRight = 2, psBoth = 3 };
// Newer of an entry.
enum : BYTE { nwSame = 0, nwLeft = 1, nwRight = 2 };
// Action of an entry.
enum : BYTE { acNothing = 0, acToRight = 1, acToLeft = 2, acDeleteRight = 4 };
// Detail of a pair of the same date.
enum : BYTE {
    dtIdentical = 0,
    dtSameDateSize = 1,   // same date and size, contents not compared (yet)
    dtOtherSize = 2,
    dtContentsDiffer = 3,
    dtLineFeedsOnly = 255,  // the sizes differ only by the line feeds of a text transfer
};

// What the comparison reads and writes; the synchronize window owns it.
struct SyncState {
    std::unique_ptr<tfilecollection> Entries;
    std::string LeftPath, RightPath;
    int TimeOffsetHours = 0;
    // Names selected in the main window's panels ("Only selected"), sorted, case ignored.
    std::unique_ptr<std::vector<std::string>> SelectionList;
    bool Asymmetric = false;
    bool Subdirs = false;
    bool IgnoreDates = false;
    bool Aborted = false;
    int BusyState = 0;
    DWORD LastPumpTime = 0;
    // The text of the window's "dT=" field, read before a remote side.
    std::string DeltaText = "0";
    bool ByContent = false;
    int DirCounter = 0;
    // The window's status line; empty function: nothing shown.
    std::function<void(const std::string&)> Status;
    std::function<std::string()> StatusText;
    // The user's stop: true when Esc is down over the window (PollSyncEscape sets Aborted).
    std::function<bool()> EscapeDown;
    // An entry's row is repainted after the contents pass changed it.
    std::function<void(int entry)> EntryChanged;
};

// The compared entry at an index.
inline tCompareFileItem* CompareEntryAt(const tfilecollection& list, int index)
{
    return static_cast<tCompareFileItem*>(list.At(index));
}

// Kinds of a side.
enum class SideKind { Invalid, Local, Archive, Remote };

// The archive type of the longest prefix of path that is an archive file, and that prefix's
// length; 0 (and the whole length) when none is.
WORD FindArchiveInPath(const std::string& path, std::size_t& prefixLength);
SideKind KindOfSide(const std::string& path);

// Builds state.Entries from both roots; on an invalid root or an abort the list is dropped.
void CompareDirectoryTrees(SyncState& state, const std::string& left, const std::string& right,
                           const std::string& mask, bool ignoreDates);

// Adds one file of a side (0 left, 1 right); false for a second name equal to one there
// (reported). remoteCode: 1 this is a remote right side, 2 the left side is remote.
bool AddCompareEntry(SyncState& state, tfilecollection& list, const std::string& name, std::uint64_t size,
                     DWORD time, BYTE attr, std::int64_t fileTime, int side, int depth, std::int64_t readOrder,
                     bool ignoreDates, int remoteCode, BYTE extraFlags);

// The readers of one side.
void ListLocalFiles(SyncState& state, tfilecollection& list, const std::string& directory,
                    const std::string& subpath, const std::string& mask, int side, int depth, bool ignoreDates);
void WalkLocalSubdirs(SyncState& state, tfilecollection& list, const std::string& root, const std::string& subpath,
                      const std::string& mask, int side, int depth, bool ignoreDates);
void ListArchiveSide(SyncState& state, tfilecollection& list, const std::string& path, const std::string& mask,
                     int side, bool subdirs, bool ignoreDates, std::size_t prefixLength);
void ListRemoteSide(SyncState& state, tfilecollection& list, const std::string& path, const std::string& mask,
                    int side, bool subdirs, bool ignoreDates);

// Header entries before the files of each directory that holds listed files.
void InsertDirectoryHeaders(tfilecollection& list);

// The byte-by-byte pass over pairs of the same date and size; true when an entry changed.
bool CompareContentsPass(SyncState& state, const std::string& leftRoot, const std::string& rightRoot);
// 1 identical, 0 different, -1 a file cannot be opened, -2 aborted.
int CompareFilePair(SyncState& state, const std::string& left, const std::string& right);
// The file's size less its line feeds; -1 when it cannot be opened.
std::int64_t SizeWithoutLineFeeds(const std::string& path);

// The names selected in both panels; IsInSelection is true without a list.
void BuildSelectionList(SyncState& state);
bool IsInSelection(const SyncState& state, const std::string& name);
// Esc held over the window for 100 ms sets Aborted.
void PollSyncEscape(SyncState& state);

// The hours offset of a connection's host ([TimeZone] of the connection settings; 0 deletes).
void SaveFtpTimeZone(const std::string& connectionPath, int hours);
int ReadFtpTimeZone(const std::string& connectionPath);

// ---- remote sides ----

