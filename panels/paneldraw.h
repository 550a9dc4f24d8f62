// Panel drawing: how one row of a panel looks in brief, full and tree view, the helpers that
// shorten and case names and format attributes, and the list-layout helpers of the view commands.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/vclmsgs.h"

// The control type of a draw into the status line.
constexpr UINT ODT_STATUSLINE = 5;

// Draws one row; statusMode draws into the status line.
void DrawPanelItem(HWND listWindow, const DRAWITEMSTRUCT& item, bool statusMode);
// Cases an 8.3 name for display in place (name: the whole shown name, ext: the extension).
void LowerCase83Name(const tfilecollection& list, const tfileitem& entry, std::string& name, std::string& ext,
                     BYTE attr, BYTE viewMode);
// Shortens text in place to fit width pixels; -1 when it fitted unchanged, else the final width.
int ShortenNameToFit(TCanvas& canvas, std::string& text, BYTE attr, int width, int tabStop);
// "----" with r, a, h, s (or L and the octal mode of a remote entry), "e" and "c" appended.
std::string FormatAttributes(const tfileitem& entry, bool remote, bool archive);
void FitBriefColumnWidth(PanelSide side);
void LayoutPanelHeader(PanelSide side);
// Switches a list between brief (multi-column) and full/tree (single-column) style.
void SetPanelListStyle(PanelSide side, bool brief);
// Every entry of the side's list takes its colour-filter colour anew, and the list is repainted.
void ForgetCachedColors(PanelSide side);
// The main form's width for the header layout (set by the main form; 0 = the list's width).
extern int PanelFormWidth;
