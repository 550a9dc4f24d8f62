// The viewer's search through its file window: block by block, forward or backward, for a text
// (with or without case, whole words) or a byte string given in hex. Blocks overlap by the
// pattern's length, so a hit across a block border is found. The window moves its view to the hit
// and shows the messages; this part finds the hit and leaves the file window where it was on a miss.
// In UTF-16 mode the text is searched as UTF-16 characters at even positions, case folded per
// character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "viewer/viewfile.h"

namespace kvviewer {

// The search text with its options, shared by all viewer windows.
struct ViewerSearchText {
    std::string text;  // as typed (ANSI), at most 259 characters
    bool wholeWords = false;
    bool caseSensitive = false;
    bool hex = false;
};

// A window's search position.
struct ViewerSearchState {
    bool backwards = false;
    std::int64_t searchStart = -1;   // the last hit, or where the next search starts from
    std::int64_t foundPos = -1000;   // the highlighted hit; -1000 = none
};
constexpr std::int64_t kNoHit = -1000;

enum class ViewerSearchResult { found, notFound, aborted, badHex, busy };

// The search reads the file in pieces of this size, far larger than the window, so that a large
// file is opened and read in few steps.
constexpr std::size_t kSearchBlockSize = std::size_t(1) << 20;

// Searches running in all viewer windows; the program does not end while one runs.
extern WORD RunningSearchCount;

// The bytes searched for: hex digits as bytes, else the text with "\n", "\t" and "\\" expanded,
// lower-cased without case, and in CP437 for the ASCII font. False for a hex text without bytes.
bool PrepareSearchPattern(const ViewerSearchText& t, int fontKind, std::string& pattern);

// A search from the find dialog starts at the screen's top going forward, at its bottom backward.
void StartNewSearch(ViewerSearchState& s, bool backwards, std::int64_t top, std::int64_t bottom);
// Find Next: Shift (not with F7) searches backward this once, Ctrl turns the direction for good;
// backward from a hit no longer on the screen starts at the screen's bottom. True when the
// direction is backward for this search only (the caller clears it afterwards).
bool PrepareFindNext(ViewerSearchState& s, bool shift, bool ctrl, bool keyF7, std::int64_t top, std::int64_t bottom);

// Searches from the state's start, the file read in blocks of kSearchBlockSize (a block overlaps
// the one before by the pattern's length, so a hit across a border is found). `betweenBlocks` runs
// after each block with the percent reached; it serves the message queue, where a key or command
// sets the file window's abort flag. On a hit the window is read at the hit; on a miss or an
// abort, at `top`. A block that does not move on (the file shrank) ends the search, not found.
ViewerSearchResult ViewerSearch(TViewerFile& v, ViewerSearchState& s, const ViewerSearchText& t, std::int64_t top,
                                const std::function<void(int percent)>& betweenBlocks);

}  // namespace kvviewer
