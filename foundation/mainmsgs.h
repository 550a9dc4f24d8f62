// The main window's own messages (numbers from WM_USER upward) and the command numbers of the
// progress window: the contract between the main form and every unit that posts to it.
//
// The main form's handle comes from MainFormHandle (foundation/mainform.h).
#pragma once

#include "platform/win16/messages.h"
#include "platform/win16/wintypes.h"

// ---- messages the main form answers ----

// Re-read the panels; wParam: the RereadFlags below, lParam passed on to the re-read (posted).
constexpr UINT WM_REREADPANELS = WM_USER + 3;
// Rebuild a drive information line: wParam 1 the left side, any other value the right side.
constexpr UINT WM_UPDATEDRIVEINFO = WM_USER + 4;
// A viewer window that closes: wParam is its handle, taken off the viewer list.
constexpr UINT WM_RELEASEHWNDITEM = WM_USER + 10;
// Activate the window in wParam when it exists and is not active.
constexpr UINT WM_ACTIVATEPOPUP = WM_USER + 20;
// The options dialog changed the fonts, the colours, the layout, the menu, the language.
constexpr UINT WM_FONTSCHANGED = WM_USER + 21;
constexpr UINT WM_COLORSCHANGED = WM_USER + 22;
constexpr UINT WM_LAYOUTCHANGED = WM_USER + 23;
constexpr UINT WM_RELOADMENU = WM_USER + 24;
constexpr UINT WM_LANGUAGECHANGED = WM_USER + 25;
// Change both panels' directories to the paths another program sent (posted after WM_COPYDATA).
constexpr UINT WM_CHANGEDIRS = WM_USER + 26;
// Run a command: wParam the command number (foundation/commands.h), lParam its extra value.
constexpr UINT WM_EXECCOMMAND = WM_USER + 51;
// Sent to the quick-search popup: wParam a character to add.
constexpr UINT WM_QUICKSEARCHCHAR = WM_USER + 102;
// Answered and ignored.
constexpr UINT WM_IGNOREDUSER212 = WM_USER + 212;
// Re-read the sides in wParam (bits 1, 2) keeping their selection (posted by remote panels).
constexpr UINT WM_REREADKEEPSEL = WM_USER + 215;
// Append the text lParam points to to the connection log (sent).
constexpr UINT WM_FTPLOGLINE = WM_USER + 256;

// The wParam bits of WM_REREADPANELS.
constexpr WPARAM RereadLeft = 0x01;
constexpr WPARAM RereadRight = 0x02;
constexpr WPARAM RereadDriveBars = 0x04;
constexpr WPARAM RereadCheckConnections = 0x08;
constexpr WPARAM RereadRescanDrives = 0x10;
constexpr WPARAM RereadAccepted20 = 0x20;  // accepted, no effect
constexpr WPARAM RereadBoth = RereadLeft | RereadRight;

// The message a second copy posts to the first one's application window; lParam carries the
// check value that every copy uses, and the receiver acts on nothing else.
constexpr UINT WM_ACTIVATEINSTANCE = 0x600;
constexpr LPARAM kActivateInstanceCheck = 0x4B564E31;

// The dwData of the WM_COPYDATA that asks for a change of directories: the letters "C", "D".
constexpr DWORD ChangeDirRequestData = 0x4443;

// ---- the progress window's commands (wParam of WM_COMMAND to it) ----

constexpr WPARAM PC_SETPERCENT = 120;    // lParam: address of a 16-bit percent; answered through it
constexpr WPARAM PC_SETPERCENT2 = 121;   // lParam: percent (posted)
constexpr WPARAM PC_SETTEXT = 122;       // lParam: text; result 1 when aborted
constexpr WPARAM PC_SHOWACTION = 123;    // lParam: action text; shows the window
constexpr WPARAM PC_SETTOTAL = 124;      // lParam: address of a 64-bit total
constexpr WPARAM PC_SETFILEBYTES = 125;  // lParam: address of two 64-bit values
// Posted to the progress window from another thread: lParam the percent.
constexpr UINT WM_ASYNCPERCENT = WM_USER + 258;
