// Selection helpers and listing check values: the copy of a panel's selected entries that file
// operations work on, the saved selection by names, and the Adler-32 check value by which a
// re-read tells whether a listing changed.
#pragma once

#include <memory>
#include <vector>

#include "foundation/panelstate.h"

// A new file list (sort mode -1 = unsorted ascending) holding copies of the side's selected
// entries, in list order; with nothing selected the entry under the cursor is copied (and the
// panel shows nothing selected afterwards). prefixLength characters are cut from each name.
std::unique_ptr<tfilecollection> CollectSelectedFiles(HWND window, PanelSide side, int prefixLength,
                                                      int sortMode, bool descending);
// The names of the selected entries, each followed by a zero byte, then one more; at most 65000
// bytes of names (the name that would pass it and every later one are left out).
void PackSelectedNames(PanelSide side, std::vector<char>& block, DWORD& size);
void SaveSelection(PanelSide side);
void RestoreSelection(PanelSide side);
// Selects the entries named in a packed name block (case-insensitive name or exact 8.3 name).
void SelectByNames(PanelSide side, const char* names);
// Adler-32 continued over the entry's name (at most 511 characters) and its 24-byte record.
DWORD ChecksumFileItem(const tfileitem& entry, DWORD value);
// Adler-32 continued over the text upper-cased (at most 511 characters).
DWORD ChecksumUpperString(DWORD value, const char* text);
