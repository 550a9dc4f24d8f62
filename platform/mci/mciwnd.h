// Video for Windows' multimedia window (MCIWnd, from MSVIDEO.DLL): a child window that opens,
// plays and stops one media file and tells its parent of its mode, position and size.
//
// Here the window is made over Qt Multimedia: a player, a video widget and an audio output (which
// stays silent when the machine has no sound device). The library is "loaded" by checking that
// Qt has a working media backend; without one the load fails with a reason.
#pragma once

#include <string>

#include "platform/win16/messages.h"
#include "platform/win16/user.h"
#include "platform/win16/wintypes.h"

// MCI command messages (16-bit forms; lParam of MCI_OPEN is the file name).
constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_SEEK = 0x0807;
constexpr UINT MCI_STOP = 0x0808;
// MCI_SEEK's wParam for "to the position in lParam" (MCI_TO with MCI_WAIT).
constexpr WPARAM MCI_SEEK_TO = 0x0102;

constexpr UINT MCIWNDM_GETPOSITION = WM_USER + 102;
constexpr UINT MCIWNDM_GETLENGTH = WM_USER + 104;
constexpr UINT MCIWNDM_SETTIMEFORMAT = WM_USER + 119;
constexpr UINT MCIWNDM_GETTIMEFORMAT = WM_USER + 120;
constexpr UINT MCIWNDM_SETINACTIVETIMER = WM_USER + 131;
constexpr UINT MCIWNDM_GET_DEST = WM_USER + 142;
// What the window tells its parent: wParam = the multimedia window, lParam = the new mode or
// position (the size notice has lParam 0).
constexpr UINT MCIWNDM_NOTIFYMODE = WM_USER + 200;
constexpr UINT MCIWNDM_NOTIFYPOS = WM_USER + 201;
constexpr UINT MCIWNDM_NOTIFYSIZE = WM_USER + 202;

// Time formats and modes.
constexpr int MCI_FORMAT_MILLISECONDS = 0;
constexpr int MCI_FORMAT_FRAMES = 3;
constexpr LPARAM MCI_MODE_NOT_READY = 524;
constexpr LPARAM MCI_MODE_STOP = 525;
constexpr LPARAM MCI_MODE_PLAY = 526;
constexpr LPARAM MCI_MODE_SEEK = 528;
constexpr LPARAM MCI_MODE_PAUSE = 529;
constexpr LPARAM MCI_MODE_OPEN = 530;

// Error answers of the commands.
constexpr LRESULT MCIERR_INVALID_FILE = 296;
constexpr LRESULT MCIERR_UNSUPPORTED_FUNCTION = 274;
constexpr LRESULT MCIERR_NO_WINDOW = 346;

// Window styles of MCIWndCreate.
constexpr DWORD MCIWNDF_NOPLAYBAR = 0x0002;
constexpr DWORD MCIWNDF_NOTIFYMODE = 0x0100;
constexpr DWORD MCIWNDF_NOTIFYPOS = 0x0200;
constexpr DWORD MCIWNDF_NOTIFYSIZE = 0x0400;

// The export "_MCIWndCreate" of MSVIDEO.DLL: parent, instance, style, file (none here).
using MciWndCreateProc = HWND (*)(HWND parent, HINSTANCE instance, DWORD style, LPCSTR file);

namespace kvwin {

// LoadLibrary("MSVIDEO.DLL") + GetProcAddress("_MCIWndCreate"): the creator, or null with the
// reason (for standard error) when Qt has no working media backend. Loaded once per run.
MciWndCreateProc LoadMsVideo(std::string* reason);
// FreeLibrary of it: the next load checks the backend again.
void FreeMsVideo();

// For tests: the media backend counts as missing, with this reason ("" = ask Qt again). Reset
// with the test world.
void SetMediaBackendMissingForTests(const std::string& reason);

}  // namespace kvwin
