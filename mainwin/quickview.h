// The quick view: a viewer pane over the other panel that shows the entry under the cursor of
// its side: a file as itself, a directory by the viewer's directory display, an archive by its
// best description member, and a member of an archive panel by an unpacked temporary copy.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TKORVANE;
struct ArchiveSearchRecord;

// The description member of an archive listing: the best rank of members below 32768 bytes
// (1 file_id.diz, the last one; 2 "read*" that is no .com; 3 .nfo; 4 .txt; 5 .doc; the first of
// each of 2 to 5). True when one was found; name, size and header offset describe it.
struct TDescriptionMember {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t headerOffset = 0;
};
int DescriptionRank(const std::string& memberName, std::uint64_t size);
bool FindDescriptionMember(const char* archive, TDescriptionMember& best);

// Shows the cursor entry of the quick-view side (callers ignore the answer).
WORD UpdateQuickView();
// Opens the quick view for a side (it covers the other one); closes it.
void OpenQuickView(TKORVANE& form, PanelSide side);
void CloseQuickView();
bool QuickViewOpen();
// The open pane's window; 0 when the quick view is closed or its pane has no window.
HWND QuickViewWindow();
// Whether the open quick view covers that side.
bool QuickViewCovers(PanelSide side);
PanelSide QuickViewSide();
// Gives the open quick view the keyboard focus and shows the path bar of the side it covers as
// the active one; false (nothing done) when no quick view covers that side.
bool FocusQuickViewOver(TKORVANE& form, PanelSide covered);
// Timer 6: the quick view follows the cursor once the arrow keys rest.
void QuickViewTimer(HWND window);

// The layout's part: hides the covered side's list, header and status line and places the pane
// over them (nothing while the quick view is closed).
void PlaceQuickViewPane(TKORVANE& form);

// Registers rows 104, 204 and 304.
void InstallQuickViewCommands();
// Forgets the open quick view (the test world).
void ResetQuickView();
