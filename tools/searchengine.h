// The search behind Find Files: walks the start folders (or the entries the user selected, or one
// archive), tests every entry against the criteria, looks inside archives, collects the hits, and
// for a duplicate search keeps only the sets of equal files. It asks and reports only through its
// run; the dialog owns the state and shows the hits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/filelist.h"
#include "panels/matchfile.h"

// The longest path the walk handles; a longer one is skipped and counted, never cut.
constexpr std::size_t SearchPathRoom = 511;

// An entry of the active panel that a search of the selection starts from.
struct TSelectedStart {
    std::string path;  // full Windows path
    bool directory = false;
    std::uint64_t size = 0;
    DWORD time = 0;
    BYTE attributes = 0;
    BYTE extFlags = 0;
};

// What a search needs and what it leaves; the Find Files form holds one.
struct TSearchState {
    TMatchFile criteria;
    std::unique_ptr<tfilecollection> results;
    std::int32_t filesFound = 0;
    std::int32_t directoriesFound = 0;
    std::int32_t pathsTooLong = 0;
    std::string statusText;
    std::string pathBuffer;
    bool severalStartPaths = false;
    bool allNamesMask = false;  // list every name and test the mask per entry
    bool running = false;
    bool stop = false;
    bool abortAll = false;
    bool startPathFailed = false;
    bool notSupported = false;  // a duplicate search by contents refused for the start path
    // The selected entries of the active panel, when only those are searched; subdirectories of
    // selected folders are entered unless selectionFlat.
    bool onlySelected = false;
    bool selectionFlat = false;
    std::vector<TSelectedStart> selection;
    // The order of the result list (the active panel's) outside a duplicate search.
    int sortMode = smName;
    bool sortDescending = false;
    // Where the run is: its progress shows the folder walked, its stop ends the walk.
    EngineRun* run = nullptr;
    // Told of each hit as it is added (the dialog's result box); may be empty.
    std::function<void(const tfileitem&)> onHit;
    // Device and inode of each folder on the walk's path.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> onPath;
};

void RunSearch(TSearchState& state);
void SearchDirectory(TSearchState& state, bool recurse);
void SearchInArchive(TSearchState& state, const std::string& archivePath);
[[nodiscard]] bool AddSearchResult(TSearchState& state, const std::string& directory, const std::string& name,
                                   std::uint64_t size, DWORD dateTime, std::int64_t searchValue, BYTE attributes,
                                   BYTE extFlags, WORD group);
void GroupDuplicates(TSearchState& state);
void CompareRunContents(TSearchState& state, int first, int count);
// 0 equal, 1 different, -1 the first file cannot be opened, -2 the second.
int CompareFilesBinary(const std::string& fileA, const std::string& fileB);
// MD5 of the file, or with quick of its first 4096 bytes: -1 unreadable, 1 the quick digest
// covers the whole file, else 0.
int DigestFile(const std::string& fileName, BYTE digest[16], bool quick);
