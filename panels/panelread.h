// Reading a panel: a typed or remembered path becomes a full path, the directory is listed (or
// handed to the archive, connection or tree readers), filtered into a new FileList, and shown
// while the view stays on the same entries. An unchanged listing (same check value) leaves the
// list window untouched.
#pragma once

#include <string>
#include <vector>

#include "foundation/panelstate.h"

// The position of a re-read: the top entry's name, the cursor entry's name and its distance
// below the top.
struct TPanelPosition {
    std::string TopName;
    std::string CaretName;
    int Distance = 0;
};

// The one entry for (re)reading a panel. False only with failQuietly when the path does not
// exist; true otherwise, also when the read was skipped (PanelReadBusy, empty path).
bool ReadPanelDir(const char* path, const char* filter, PanelSide side, bool keepPosition, bool failQuietly,
                  bool branch);
void GetTopAndCaretNames(const tfilecollection* list, PanelSide side, TPanelPosition& position);
// Makes a freshly built FileList (already stored as the side's FileList) visible.
void ShowPanelList(PanelSide side, char driveLetter, const char* path, bool keepPosition, bool driveChanged,
                   BYTE viewMode, const TPanelPosition& position);
// Shows a path that may run into an archive (archivePartLength: the archive file's name length at
// the start of path, 0 = none; archiveType 0 = detect).
void ShowPathInPanel(PanelSide side, const char* path, int archiveType, int archivePartLength, bool keepPosition);
// Command 540: re-read the active panel.
void RereadActivePanel();
// Sorts entries by the list's comparison and moves them in (an entry the list refuses is freed;
// false then): a large list is built without moving its array for every entry.
bool MoveEntriesSorted(tfilecollection& list, std::vector<tfileitem*>& entries);
// The check value of a list (-1 for an empty list; 0 becomes 1).
std::int32_t ListingCheckValueOf(const tfilecollection& list);
// The panels' start: the archive panels' state.
void InitPanelUnit();
