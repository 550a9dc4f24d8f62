// Quick search: typing a name in the active panel moves its cursor to the first entry whose name
// begins with the typed text; the entry found carries the hit mark.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// Whether an entry name matches the typed text (the part after the last "\" of the name; a typed
// "." splits off an extension that the entry's extension must begin with).
bool QuickSearchMatches(const std::string& entryName, const std::string& typed);
// Scans the side's list from start (forward or backward, then once more from the end that wraps);
// on a match moves the hit mark, the caret and the cursor there.
bool QuickSearchFind(PanelSide side, int start, const std::string& text, bool forward);
// Adds a character at the caret of the search text and searches; the text grows only on a match,
// and the same last letter again steps to the next match.
void QuickSearchAddChar(char character);

// The open search (0 when none).
extern HWND QuickSearchWindow;
void ShowQuickSearch(PanelSide side, WORD key, bool keyIsCharacter);
void CloseQuickSearch();
// The search text and the hit index of the open search.
const std::string& QuickSearchText();
int QuickSearchHitIndex();
