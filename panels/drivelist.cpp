// The drive list, the drive switch and cursor placement by name.
#include "panels/drivelist.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/dos/dos.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/messages.h"

// ---- public ----

std::string DriveEntryText(char drive) { return std::string("[-") + AsciiLowerChar(drive) + "-]"; }

bool FirmwareReportsFloppyA() { return BiosFloppyType(0) != 0; }

// Rebuilds the list from the allowed letters whose FsDriveType answer is not 0, then the open
// connection slots, and filters it when AllowedDrives is not empty. The old choice is found again
// by its text, since entries shift when drives come or go; if it is gone, no index is set here.
void FillDriveCombo(PanelSide side)
{
    TComboBox* combo = PanelState[side & 1].Controls.DriveCombo;
    // No removable drive stays current while the list is built.
    FsChDir(DefaultDriveRoot);
    if (combo == nullptr)
        return;
    const std::string remembered = combo->ItemIndex() >= 0 ? combo->Item(combo->ItemIndex()) : std::string();
    combo->ClearItems();
    for (char letter = 'a'; letter <= 'z'; ++letter)
        if (IsDriveAllowed(letter) && FsDriveType(letter - 'a') != 0)
            combo->AddItem(DriveEntryText(letter));
    // Letters are added in order, so an a: entry can only be the first one; looking at item 0 is
    // enough to avoid adding it twice.
    if ((combo->ItemCount() == 0 || combo->Item(0) != DriveEntryText('a')) && FirmwareReportsFloppyA() &&
        IsDriveAllowed('a'))
        combo->InsertItem(0, DriveEntryText('a'));
    // Bit n of the mask stands for slot n: a mask of 5 adds "[-0-]" and "[-2-]".
    const WORD openSlots = ConnectionServices().openSlotMask ? ConnectionServices().openSlotMask() : WORD(0);
    for (int slot = 0; slot <= 9; ++slot)
        if (openSlots & (1u << slot))
            combo->AddItem(DriveEntryText(static_cast<char>('0' + slot)));
    if (!AllowedDrives.empty())
        FilterDriveCombo(combo);
    for (int i = 0; i < combo->ItemCount(); ++i)
        if (!remembered.empty() && combo->Item(i) == remembered)
            combo->SetItemIndex(i);
    RememberKnownDrives(combo);
    combo->DropDownCount = combo->ItemCount();
    if (const HWND main = PanelMainWindow(); main != 0)
        PostMessage(main, WM_REREADPANELS, 4, 0);
}

void SwitchPanelDrive(PanelSide side)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    p.ListingCheckValue = p.ViewMode == vmTree ? 0 : -1;
    std::string path = GetPanelFullPath(side);
    char chosen = path.empty() ? 0 : path[0];
    if (p.Controls.DriveCombo != nullptr && p.Controls.DriveCombo->ItemIndex() >= 0) {
        const std::string entry = p.Controls.DriveCombo->Item(p.Controls.DriveCombo->ItemIndex());
        // The letter sits at position 2 of the entry: "[-d-]" gives d.
        if (entry.size() > 2)
            chosen = entry[2];
    }
    const bool otherDrive = path.empty() || AsciiLowerChar(path[0]) != AsciiLowerChar(chosen);
    std::string title = LangStr(656);
    const bool searchResult = !path.empty() && StrLCompNoCase(path.c_str(), title.c_str(), static_cast<int>(title.size())) == 0;
    // The path shrinks to "d:" when the drive changes, or when the panel shows a search result or
    // a tree; otherwise the present path is read again.
    if (chosen != 0 && (otherDrive || searchResult || p.ViewMode == vmTree))
        path = std::string(1, chosen) + ":";
    ReadPanelDir(path.c_str(), p.FilterText.c_str(), side, false, false, false);
    FocusPanelList(side);
}

// Takes the component before the last separator, so a directory's path must end in one:
// "c:\work\docs\" is cut to "c:\work\docs" and gives "docs". A null path, a panel without a list,
// a path with too few separators or a name that is not found leaves the panel as it was.
void FocusNameInPanel(PanelSide side, const char* path, bool, int nameOffset)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    if (path == nullptr || !p.FileList)
        return;
    std::string copy = std::string(path).substr(0, 511);
    size_t cut = copy.rfind('\\');
    if (cut == std::string::npos)
        cut = copy.rfind('/');
    if (cut == std::string::npos)
        return;
    copy.resize(cut);
    size_t sep = copy.rfind('\\');
    if (sep == std::string::npos)
        sep = copy.rfind('/');
    if (sep == std::string::npos || sep + 1 >= copy.size())
        return;
    std::string name = copy.substr(sep + 1);
    // The offset is the index of the separator after the archive's name. For "c:\a.zip\sub\x\" it
    // is 8, and the name becomes "sub\x".
    if (nameOffset > 0)
        name = static_cast<size_t>(nameOffset) + 1 < copy.size() ? copy.substr(static_cast<size_t>(nameOffset) + 1) : "";
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    if (!LongNameMode)
        for (char& c : name)
            c = AsciiLowerChar(c);
    const tfilecollection& list = *p.FileList;
    int index = -1;
    if (PanelIsRemote(side)) {
        index = list.FindNameExact(-1, name.c_str());
    } else {
        index = list.FindName(-1, name.c_str());
        if (index < 0)
            index = list.FindName(-1, ("\\" + name).c_str());
    }
    if (index < 0)
        return;
    const int rows = p.VisibleRows > 0 ? p.VisibleRows : 1;
    // Scrolls only when the entry would lie in the last three rows or below them. With 20 rows,
    // top 0 and index 30, 30 exceeds 16, so the top becomes 14 and three rows follow the entry.
    if (index - PanelListTopIndex(side) > rows - 4)
        PanelListSetTopIndex(side, std::max(0, index - rows + 4));
    PanelListSetCaretPartial(side, index);
    p.CursorIndex = index;
    UpdatePanelStatus(side);
}
