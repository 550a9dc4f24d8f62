// The panel accessors: every subsystem reaches the two file panels through these procedures
// instead of touching the main form: the list window of a side, its labels, the path of the
// panel and what kind of place it shows, and the drive rules. All take a PanelSide (1 = left,
// 0 = right); the active side is ActivePanel.
//
// The path accessors return a pointer into one shared buffer of 511 characters; the next call of
// any of them overwrites it, so a caller copies what it keeps.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/entrynames.h"
#include "foundation/panelstate.h"
#include "platform/vcl/graphics.h"

// ---- list-window wrappers (indexes are 32-bit) ----

int PanelListSelCount(PanelSide side);
int PanelListCount(PanelSide side);
int PanelListCaretIndex(PanelSide side);
int GetCursorIndex(PanelSide side);
// Index below 0 raised to 0; the entry is scrolled fully into view.
void PanelListSetCaret(PanelSide side, int index);
// Index below 0 raised to 0; a partly visible entry is not scrolled.
void PanelListSetCaretPartial(PanelSide side, int index);
int PanelListTopIndex(PanelSide side);
void PanelListSetTopIndex(PanelSide side, int index);
int PanelListDeleteItem(PanelSide side, int index);
int PanelListSelItems(PanelSide side, int max, int* buffer);
void PanelListReset(PanelSide side);
bool PanelListIsSelected(PanelSide side, int index);
// Whether entry index of the side's list is selected: the list window holds the selection; a list
// without a window (or one saved by the sort) carries the marks on its items.
bool PanelEntrySelected(PanelSide side, const tfilecollection& list, int index);
// index -1 = all entries.
void PanelListSelect(PanelSide side, bool select, int index);
void PanelListSelectRange(PanelSide side, bool select, int first, int last);
void PanelListSetRedraw(PanelSide side, bool on);
HWND FocusPanelList(PanelSide side);
HWND FocusActivePanel();
// The side's list control takes the focus and becomes its form's active control, as a click on
// it does; nothing before the main form has attached its panels.
void FocusPanelListControl(PanelSide side);
void InvalidatePanelList(PanelSide side, const RECT* rect, bool erase);
void PanelListWindowRect(PanelSide side, RECT& rect);
// The entry whose rectangle holds the client point, walking from the top entry; -1 when none.
int PanelListItemAt(PanelSide side, POINT point);
// LB_ERR when the index is invalid.
int PanelListItemRect(PanelSide side, int index, RECT& rect);

// ---- labels ----

void SetPathLabel(PanelSide side, const char* text);
void GetPathLabel(PanelSide side, char* buffer, int room);
void SetSizeLabel(PanelSide side, const char* text);
// The info line, then the drive bars' info text, then the side's ResultListMark (text 656
// "Search result:" in any case marks the side, any other text clears the mark).
void SetInfoLabel(PanelSide side, const char* text);
bool IsValidItemIndex(int index, PanelSide side);
// The side's file list (nil before the main form creates the panels).
tfilecollection* PanelFileList(PanelSide side);
// Whether the side shows the inside of an archive (its list has an archive path length).
bool IsArchivePanel(PanelSide side);

// ---- paths (results in the shared buffer) ----

const char* GetPanelFullPath(PanelSide side);
const char* GetPanelPath(PanelSide side);
const char* GetPanelDir(PanelSide side);
// The archive file an archive panel shows: its panel path, which ends right after the archive's
// name, without the trailing "\".
std::string GetPanelArchiveFile(PanelSide side);
const char* GetPanelDirShort(PanelSide side);
const char* GetPanelPathShort(PanelSide side);
void SetPanelPathEx(PanelSide side, const char* path, bool addToHistory);
void SetPanelPath(PanelSide side, const char* path);
void SetPanelPathRaw(PanelSide side, const char* path);

// ---- entry names ----

// The file that an entry name of the side's list names (the rule of foundation/entrynames.h).
std::string PanelEntryFullName(PanelSide side, const std::string& name);
// The rows of the search results shown take the names their files were moved or renamed to since
// the last call (the moves noted by the engines, NoteEntryMoved); the log is emptied either way.
void FollowMovedEntriesInResults();

// ---- kinds ----

bool PanelIsRemote(PanelSide side);
bool SourceIsRemote();
bool TargetIsRemote();
bool PanelIsNetworkRoot(PanelSide side);
bool TargetIsNetworkRoot();

// ---- display ----

// Cases a path for display, in place.
void DisplayCasePath(char* path);
void UpdateCmdLinePrompt();
// Tree view only: appends the cursor entry's name and "\" within room - 1 characters.
void AppendTreeSelection(PanelSide side, char* bufferEnd, int room);

// ---- drive rules ----

// The one answer to [Configuration] Allowed for the whole program.
bool IsDriveAllowed(char letter);
void FilterDriveCombo(TComboBox* combo);
void RememberKnownDrives(TComboBox* combo);
char FindNewDrive();
bool AutoRereadAllowed(const char* path);
bool IsCDDrive(char letter);
// The 26 known-drive flags (A to Z).
extern bool KnownDrives[26];
