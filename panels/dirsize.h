// Counting what lies below a directory: files, directories and bytes, also rounded up to the
// cluster sizes of two drives; and the report of the occupied space.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"

// False when the user stopped it (Esc, or any key with keyAbort). Links are counted as entries,
// never entered; levels below 64 are counted but not entered.
bool CountDirectoryTree(LPCSTR path, LPCSTR maskList, std::int64_t& bytes, DWORD& files, DWORD& directories,
                        std::int64_t& sourceRounded, std::int64_t& targetRounded, DWORD sourceCluster,
                        DWORD targetCluster, bool keyAbort);

// The files CountDirectoryTree counts below a directory, without their bytes: a file its folder
// lists as a regular one is counted without reading its status (for a percent bar).
DWORD CountFilesBelow(LPCSTR path);

// The report text: texts 118/119, then 120 or "\r", then 121.
void FormatOccupiedSpace(std::string& text, size_t room, std::int64_t bytes, DWORD files, DWORD directories,
                         std::int64_t sourceRounded, DWORD sourceCluster, std::int64_t targetRounded,
                         DWORD targetCluster, bool treeView);
// "\r\n" root " :  " free "k of " total "k free" of the drive or share of path; nothing when the
// free space is unknown.
void AppendDriveSpaceLine(std::string& text, size_t room, LPCSTR path);

// ---- the occupied-space command ----

// For a panel that lists an archive or a search result: the listed files below the directory
// prefix. False when the side has no list.
bool SumListedEntriesUnder(BYTE side, LPCSTR prefix, std::int64_t& bytes, DWORD& files, DWORD& unused,
                           std::int64_t& targetRounded, DWORD unusedValue, DWORD targetCluster);
// Totals the selection (or only the cursor entry) and shows the report.
void CalcOccupiedSpace(HWND main, bool cursorEntryOnly);
