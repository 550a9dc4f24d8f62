// Window placement, flashing, tracked popup menus and the end of a session, over Qt's top-level
// widgets.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/graphics.h"
#include "platform/win16/wintypes.h"

struct WINDOWPLACEMENT {
    UINT length = 22;
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
constexpr UINT WPF_RESTORETOMAXIMIZED = 2;

// GetWindowPlacement: the window's normal (restored) frame rectangle and how it is shown.
// Here: the frame follows the forms' fixed frame metrics; the normal rectangle is the one Qt
// keeps while the window is maximised or minimised.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// SetWindowPlacement: sets the normal rectangle and the show command. Here: a Wayland desktop
// may ignore the position; the size and the state are always applied. Show command 0 changes
// the rectangle only; WPF_RESTORETOMAXIMIZED with a minimised command restores to maximised.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

// FlashWindow: draws attention to the window; here the desktop's alert for it. Answers whether
// the window was active.
BOOL FlashWindow(HWND hwnd, BOOL invert);

// ExitWindows: on Windows it ends the session. Here it ends only this program's message loop;
// it never logs the user out of the desktop.
BOOL ExitWindows(DWORD reserved, UINT returnCode);

// ClientToScreen: a point of the window's client area in screen coordinates.
BOOL ClientToScreen(HWND hwnd, POINT* point);

// TrackPopupMenu's flags.
constexpr UINT TPM_LEFTALIGN = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_RETURNCMD = 0x0100;

namespace kvwin {

// One item of a tracked popup menu; the text "-" is a separator, an item with sub-items opens a
// submenu (its id is not chosen).
struct TrackItem {
    TrackItem() = default;
    TrackItem(std::string itemText, UINT itemId, bool itemChecked = false, bool itemEnabled = true)
        : text(std::move(itemText)), id(itemId), checked(itemChecked), enabled(itemEnabled)
    {
    }
    std::string text;
    UINT id = 0;
    bool checked = false;
    bool enabled = true;
    std::vector<TrackItem> submenu;
};

// TrackPopupMenu of a menu built from items at a screen point: with TPM_RETURNCMD the chosen id
// (0 for none) is the answer; without it the choice goes to owner as WM_COMMAND.
UINT TrackPopup(const std::vector<TrackItem>& items, int x, int y, UINT flags, HWND owner = 0);

// Tests answer the menu themselves: the hook gets the items and gives the chosen id.
using TrackPopupHook = std::function<UINT(const std::vector<TrackItem>& items)>;
void SetTrackPopupHook(TrackPopupHook hook);

}  // namespace kvwin
