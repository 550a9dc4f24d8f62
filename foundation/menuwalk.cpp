/*
 * Changes and queries menu items by their Tag and runs two popup menus, one for the split ratio
 * and one for the copy mode. The tag functions go through all submenus below the given menu, never
 * touch that menu item itself, and do nothing to a null menu. The ratio popup passes its choice on
 * as a menu command to the main form, while the copy mode popup returns it as changed flag bits.
 */
#include "foundation/mainform.h"
#include "foundation/general.h"
#include "foundation/menuwalk.h"

#include <cstring>

#include "foundation/langunit.h"
#include "foundation/startup.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/placement.h"
#include "foundation/programstart.h"
#include "platform/win16/messages.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"

// Tick count of the latest choice in the split ratio menu, or -1 before any choice and after a
// menu closed without one.
LONG SplitRatioMenuTime = -1;

namespace {

// Visits a parent before its children and goes on into the item after visit returns, so visit must
// not delete it.
template <typename F>
void WalkItems(TMenuItem* item, F&& visit)
{
    if (item == nullptr)
        return;
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        visit(child);
        WalkItems(child, visit);
    }
}

// Right panel tags lie 100 above the left ones, so 301 becomes 401; 0 stays 0 because it stands
// for no tag.
int Raise(int n, bool right) { return (right && n != 0) ? n + 100 : n; }

}  // namespace

void CheckMenuCommands(TMenuItem* menu, int first, int last, int tag1, int tag2, bool rightPanel)
{
    first = Raise(first, rightPanel);
    last = Raise(last, rightPanel);
    tag1 = Raise(tag1, rightPanel);
    tag2 = Raise(tag2, rightPanel);
    WalkItems(menu, [&](TMenuItem* item) {
        // The test for 0 keeps untagged items from being ticked when tag2 is unused and therefore
        // 0. A match is ticked even if it lies outside first to last.
        if (item->Tag != 0 && (item->Tag == tag1 || item->Tag == tag2))
            item->Checked = true;
        else if (item->Tag >= first && item->Tag <= last)
            item->Checked = false;
    });
}

void CheckMenuRadio(TMenuItem* menu, int first, int last, int tag, bool rightPanel)
{
    CheckMenuCommands(menu, first, last, tag, 0, rightPanel);
}

void EnableConnectionMenuItems(TMenuItem* menu, bool enable)
{
    WalkItems(menu, [&](TMenuItem* item) {
        if (item->Tag == 552 || item->Tag == 554 || item->Tag == 555)
            item->Enabled = enable;
    });
}

void RemoveMenuItemByTag(TMenuItem* menu, int tag)
{
    if (menu == nullptr)
        return;
    // Children first, so that an item inside a removed submenu is never visited after the free.
    for (int i = menu->Count() - 1; i >= 0; --i) {
        TMenuItem* child = menu->Items(i);
        RemoveMenuItemByTag(child, tag);
        if (child->Tag == tag)
            menu->Delete(i);
    }
}

void SetMenuCaptionByTag(TMenuItem* menu, int tag, const std::string& text)
{
    WalkItems(menu, [&](TMenuItem* item) {
        if (item->Tag == tag)
            item->Caption = text;
    });
}

bool GetMenuCaptionByTag(TMenuItem* menu, int tag, char* buffer, int room)
{
    // Without room the buffer is left untouched; otherwise it is emptied first, so a tag that is
    // not found leaves an empty text.
    if (room <= 0)
        return false;
    buffer[0] = '\0';
    // The walk does not stop at a match: a later item with the same tag overwrites the text, and
    // the children of a matching item are not searched.
    std::function<void(TMenuItem*)> walk = [&](TMenuItem* item) {
        for (int i = 0; i < item->Count(); ++i) {
            TMenuItem* child = item->Items(i);
            if (child->Tag == tag) {
                std::strncpy(buffer, child->Caption.c_str(), static_cast<size_t>(room));
                // strncpy writes no terminator when the caption fills the room.
                buffer[room - 1] = '\0';
                if (static_cast<int>(child->Caption.size()) < room)
                    buffer[child->Caption.size()] = '\0';
            } else {
                walk(child);
            }
        }
    };
    if (menu != nullptr)
        walk(menu);
    // An item found with an empty caption also answers false.
    return buffer[0] != '\0';
}

void ShowSplitRatioMenu(HWND window, int x, int y)
{
    static const char* const kRatios[] = {"&20/80", "&30/70", "&40/60", "&50/50",
                                          "&60/40", "&70/30", "&80/20"};
    std::vector<kvwin::TrackItem> items;
    // The ids run in table order, so "&50/50" at index 3 is sent as kSplitRatioFirstId + 3.
    for (UINT i = 0; i < 7; ++i)
        items.push_back({kRatios[i], kSplitRatioFirstId + i, false, true});
    POINT p{x, y};
    ClientToScreen(window, &p);
    const UINT chosen = kvwin::TrackPopup(items, p.x, p.y, TPM_RETURNCMD | TPM_RIGHTBUTTON);
    if (chosen != 0) {
        // Set before the message is sent, since SendMessage returns only after the command has
        // been handled.
        SplitRatioMenuTime = static_cast<LONG>(GetTickCount());
        // The choice reaches the main form as its menu command, as a tracked menu sends it.
        if (MainFormHandle() != 0)
            SendMessage(MainFormHandle(), WM_COMMAND, chosen, 0);
    } else {
        SplitRatioMenuTime = -1;
    }
}

DWORD ShowCopyModeMenu(DWORD flags, HWND owner, int x, int y, bool noDefault)
{
    (void)owner;
    // kModeBits is the sum of the mode ids 4, 8, 16, 256 and 512, so an id serves directly as its
    // flag bit.
    constexpr DWORD kModeBits = 0x31C, kProtectedBits = 0x63, kNoChoice = 0x8000;
    std::vector<kvwin::TrackItem> items;
    const DWORD mode = flags & kModeBits;
    auto add = [&](WORD text, UINT id) {
        // Id 2 stands for no mode bit at all and is ticked for mode 0 unless noDefault is set. The
        // whole mode is compared, so flags with two mode bits tick no mode.
        items.push_back({LangStr(text), id, mode == id || (id == 2 && mode == 0 && !noDefault), true});
    };
    add(1530, 2);
    add(1531, 4);
    add(1532, 8);
    add(1533, 16);
    if (IsWin95OrLater) {
        add(1548, 256);
        add(1549, 512);
    }
    items.push_back({"-", 0, false, true});
    items.push_back({LangStr(1534), 32, (flags & kProtectedBits) == kProtectedBits, true});
    const UINT chosen = kvwin::TrackPopup(items, x, y, TPM_RETURNCMD | TPM_RIGHTBUTTON);
    switch (chosen) {
    case 0:
        // Closing the menu without a choice keeps all other flags and adds 0x8000, by which the
        // caller can tell it from a choice.
        SetFlagBits(flags, kNoChoice, true);
        return flags;
    case 2:
        SetFlagBits(flags, kModeBits, false);
        break;
    case 4: case 8: case 16: case 256: case 512:
        // Clearing first keeps the modes exclusive: 0x104 with choice 8 becomes 0x008.
        SetFlagBits(flags, kModeBits, false);
        SetFlagBits(flags, chosen, true);
        break;
    case 32:
        // The protected-file choice toggles: on unless all its bits are on already.
        SetFlagBits(flags, kProtectedBits, (flags & kProtectedBits) != kProtectedBits);
        break;
    default:
        break;
    }
    SetFlagBits(flags, kNoChoice, false);
    return flags;
}
