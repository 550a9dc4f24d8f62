// Messages, records and styles of the list boxes, combo boxes and forms that the class library
// and the program exchange, with the USER functions of the system menu.
#pragma once

#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"
#include "platform/win16/wintypes.h"
#include "platform/vcl/graphics.h"

// Function keys after VK_F1.
constexpr int VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76,
              VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B;

constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;

// The class library's own messages.
constexpr UINT CM_ACTIVATE = 0x0F00;
constexpr UINT CM_DEACTIVATE = 0x0F01;
constexpr UINT CM_ENTER = 0x0F00 + 0x2A;  // focus came to the control
constexpr UINT CM_EXIT = 0x0F00 + 0x2B;   // focus left it

// List-box messages.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_SELITEMRANGEEX = 0x0183;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SELITEMRANGE = 0x019B;
constexpr UINT LB_SETANCHORINDEX = 0x019C;
constexpr UINT LB_GETANCHORINDEX = 0x019D;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_SETCOUNT = 0x01A7;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
constexpr LRESULT LB_ERR = -1;

// List-box styles.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_NODATA = 0x2000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD DS_MODALFRAME = 0x00000080;

// Combo-box messages and notifications.
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CBN_CLOSEUP = 8;

// Dialog codes (WM_GETDLGCODE).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Owner drawing.
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_BUTTON = 4;
constexpr DWORD BS_OWNERDRAW = 0x0000000B;
constexpr DWORD BS_TYPEMASK = 0x0000000F;
// The drawing message a parent hands back to the control it came from (the class library's
// notification range, CN_BASE + WM_DRAWITEM).
constexpr UINT CN_DRAWITEM = 0xBC00 + 0x002B;
constexpr UINT ODA_DRAWENTIRE = 1;
constexpr UINT ODA_SELECT = 2;
constexpr UINT ODA_FOCUS = 4;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_LISTBOX;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = 0;
    HDC hDC = 0;          // the list's canvas (TCanvas::FromHandle)
    RECT rcItem;
    std::uintptr_t itemData = 0;
};

struct MEASUREITEMSTRUCT {
    UINT CtlType = ODT_LISTBOX;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    std::uintptr_t itemData = 0;
};

// Scroll codes.
constexpr WPARAM SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
                 SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7,
                 SB_ENDSCROLL = 8;

// ---- the system menu ----

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;

// GetSystemMenu: the window menu of a form. Here a handle that stands for the form's menu; its
// items are the SC_ commands, and removing or greying them changes the frame's buttons.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// DeleteMenu on a system menu: the command is gone (SC_CLOSE greys the close box).
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
// EnableMenuItem on a system menu: greys or enables the command; answers the previous state.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);

namespace vcl {
// Whether a form's system menu offers the command and whether it is greyed (tests and frames).
bool SystemMenuHas(HWND hwnd, UINT command);
bool SystemMenuGrayed(HWND hwnd, UINT command);
}  // namespace vcl

// GetSystemMetrics indexes the class library and the program ask for.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
// GetDoubleClickTime: Qt's double-click interval in milliseconds.
UINT GetDoubleClickTime();
// MulDiv: a * b / c rounded to the nearest, -1 when c is 0.
int MulDiv(int a, int b, int c);
// GetCursorPos: the mouse position on the screen.
BOOL GetCursorPos(POINT* point);
// WindowFromPoint: the window of the program under a screen point, 0 for none.
HWND WindowFromPoint(POINT point);
// SetCapture / ReleaseCapture / GetCapture: the window that gets the mouse.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// GetFocus / SetFocus: the window with the keyboard focus.
HWND GetFocus();
HWND SetFocus(HWND hwnd);
// InvalidateRect: repaint the window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);

// A window's own scroll bars (WS_VSCROLL / WS_HSCROLL): made on the first call for a bar, along
// the window's right or bottom edge. A click on a bar sends the window WM_VSCROLL or WM_HSCROLL
// (wParam the SB_ code, lParam the position for SB_THUMBPOSITION); the window sets the position
// itself. A range of min = max hides the bar.
constexpr int SB_HORZ = 0, SB_VERT = 1;
void SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw);
int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw);
// The width of a vertical bar (the height of a horizontal one) when it shows, else 0.
int ScrollBarSpace(HWND hwnd, int bar);
// ScrollWindow: moves the window's picture by dx, dy pixels; the strip uncovered is painted anew.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// GetWindowRect / GetClientRect: the window's frame on the screen, its client area.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// SetWindowPos with the flags the program uses.
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
               SWP_NOACTIVATE = 0x0010, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
