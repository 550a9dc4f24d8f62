// The per-drive directory tree file: one "[path]" line per directory below the root, its
// location (the program's cache unless [Configuration] treefilelocation names one), reading
// (with repair), writing, scanning a drive, the incremental updates from the tree change queues,
// and the tree lines that both tree displays draw.
#pragma once

#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/wintypes.h"

// Set whenever a tree file was deleted, updated or rewritten; the tree view rescans on it.
extern BYTE TreeFilesChanged;

// The tree file name of a path's drive (empty when none: A:, B:, an empty per-drive setting, a
// cache that no drive holds). By default "treeinfo_<letter>.kd" in the program's cache folder.
std::string TreeFileName(const char* path);

// A tree line as stored: "[a\b\c]" with "." and empty components dropped, no drive or root in
// front, lower case outside long-name mode. Empty when the line names no directory, climbs with
// ".." or would be longer than the 511 characters a reader takes of a line.
std::string NormalizeTreeLine(const std::string& line);
// The text between the brackets.
std::string StripBrackets(const std::string& line);

// The lines of a drive's tree file, normalised and without brackets; false when there is none.
bool ReadTreeFileStrings(const char* root, std::vector<std::string>& lines);
// Adds the missing parents of every line; true when one was added.
bool AddMissingParents(std::vector<std::string>& lines);
// Reads the tree file of root into a new tree list (entry 0 the root marker); a file that lacked
// parents is rewritten. False (list null) when there is no readable file.
bool ReadTreeFile(const char* root, tfilecollection*& list);
// Writes the names (entries 1.. of a tree list, or lines) as the tree file; a list without a
// directory deletes the file. False on failure (the file is then deleted).
bool WriteTreeFile(const char* root, const std::vector<std::string>& names);
bool WriteTreeFile(const char* root, const tfilecollection& list);
void DeleteTreeFile(const char* path);

// A new empty tree list with the root marker, its text the given path.
tfilecollection* NewTreeList(const char* path);
// Scans the directories of path's drive into a new list and stores it as the tree file;
// false when Esc stopped the scan (the partial tree is stored).
bool ScanDriveTree(HWND owner, const char* path, tfilecollection*& list, const char* progressFormat);
// The root's direct subdirectories, each with bit 31 when it has subdirectories of its own.
bool ReadTopLevelTree(HWND owner, const char* path, tfilecollection*& list);
// The line mask of every entry from the depths.
void ComputeTreeLines(tfilecollection& list);
// One row's tree lines; the caller's pen draws the lines.
void DrawTreeLines(TCanvas& canvas, const RECT& row, int depth, DWORD mask, bool drawBox);

// The tree file after a directory was renamed or moved on the same drive.
void RenameInTreeFile(const char* oldPath, const char* newPath);
// Merges the queued added and removed directories into the tree files.
void ApplyTreeChanges();
void FreeTreeChangeQueues();
void InitTreeFileUnit();

// A tree list entry's depth (its time field) and line mask (its low size field).
inline int TreeDepth(const tfileitem& e) { return static_cast<int>(static_cast<std::int32_t>(e.Time)); }
