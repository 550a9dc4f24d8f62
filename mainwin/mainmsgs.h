// The main form's own messages. Other units never call the form; they post or send these.
// FIXME: the foundation's shared header of main-window message numbers takes these over.
#pragma once

#include "foundation/panelstate.h"  // WM_REREADPANELS, WM_UPDATEDRIVEINFO
#include "platform/win16/messages.h"

constexpr UINT WM_RELEASEHWNDITEM = WM_USER + 10;
constexpr UINT WM_ACTIVATEPOPUP = WM_USER + 20;
constexpr UINT WM_FONTSCHANGED = WM_USER + 21;
constexpr UINT WM_COLORSCHANGED = WM_USER + 22;
constexpr UINT WM_LAYOUTCHANGED = WM_USER + 23;
constexpr UINT WM_RELOADMENU = WM_USER + 24;
constexpr UINT WM_LANGUAGECHANGED = WM_USER + 25;
constexpr UINT WM_CHANGEDIRS = WM_USER + 26;
constexpr UINT WM_EXECCOMMAND = WM_USER + 51;      // wParam command number, lParam extra
constexpr UINT WM_REREADKEEPSEL = WM_USER + 215;
constexpr UINT WM_FTPLOGLINE = WM_USER + 256;      // wParam line type, lParam the text
