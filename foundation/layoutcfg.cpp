/*
 * Carries layout switches, window placement, column stops and panel colours between the settings
 * file and the running program. The loaders fill the globals LayoutFlags and PanelColors, while
 * SaveColumnWidths writes ColumnStops out through the pixel-to-unit conversion, which depends on
 * PanelCharWidth. RestrictInterface has to hold its final value before LoadLayoutSettings runs,
 * because it overrides a stored switch there. LoadColors also pushes the colours into the controls
 * it is given and calls back for the work that depends on them.
 */
#include "foundation/layoutcfg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/generalmisc.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

TLayoutFlags LayoutFlags;
WORD RestrictInterface = 0;
// Divisor in PixelsToCharUnits, so it must not become 0: MulDiv then returns -1, and every width
// would be saved as -1.
int PanelCharWidth = 6;
TColumnStops ColumnStops;
BYTE ColumnWidthsChanged = 0;
bool AdjustColumnWidth = true;

namespace {

// The palette-relative flag Windows adds to a colour chosen by the user.
constexpr TColor kPaletteRelative = 0x02000000;

BYTE LayoutFlag(const char* key, int defaultValue)
{
    return GetPrivateProfileInt("Layout", key, defaultValue, SettingsFilePath) != 0 ? 1 : 0;
}

std::string ScreenSection()
{
    char section[64];
    GetScreenSizeSection(section);
    return section;
}

int ReadScreenInt(const std::string& section, const std::string& key, int defaultValue)
{
    return static_cast<int>(ReadIniLong(section.c_str(), key.c_str(), defaultValue, SettingsFilePath));
}

// A colour the user set, palette-relative; -1 stays -1.
TColor UserColor(LONG value) { return value == -1 ? -1 : (value | kPaletteRelative); }

}  // namespace

void LoadLayoutSettings()
{
    LayoutFlags.ButtonBar = LayoutFlag("ButtonBar", 1);
    LayoutFlags.DriveBar1 = LayoutFlag("DriveBar1", 0);
    LayoutFlags.DriveBar2 = LayoutFlag("DriveBar2", 0);
    LayoutFlags.DriveBarFlat = LayoutFlag("DriveBarFlat", 1);
    LayoutFlags.InterfaceFlat = LayoutFlag("InterfaceFlat", 1);
    LayoutFlags.DriveCombo = LayoutFlag("DriveCombo", 1);
    LayoutFlags.CurDir = LayoutFlag("CurDir", 1);
    LayoutFlags.TabHeader = LayoutFlag("TabHeader", 1);
    LayoutFlags.StatusBar = LayoutFlag("StatusBar", 1);
    LayoutFlags.CmdLine = LayoutFlag("CmdLine", 1);
    // Bit 2 beats the stored CmdLine switch: a value of 3 hides the command line, 4 does not. Only
    // the flag in memory changes, not the setting.
    if ((RestrictInterface & 2) != 0)
        LayoutFlags.CmdLine = 0;
    LayoutFlags.KeyButtons = LayoutFlag("KeyButtons", 1);
    LayoutFlags.HistoryHotlistButtons = LayoutFlag("HistoryHotlistButtons", IsWin95OrLater ? 1 : 0);
    // These buttons cannot be on without CurDir, whatever their own setting says.
    if (!LayoutFlags.CurDir)
        LayoutFlags.HistoryHotlistButtons = 0;
}

// MulDiv rounds to the nearest whole number, so a round trip may shift a pixel: at width 6, 15
// pixels are 10 units and come back as 15, but 16 pixels are 11 units and come back as 17.
int CharUnitsToPixels(int n) { return MulDiv(n, PanelCharWidth, 4); }
int PixelsToCharUnits(int n) { return MulDiv(n, 4, PanelCharWidth); }

void SaveWindowPos(HWND window, const char* keyPrefix)
{
    WINDOWPLACEMENT placement;
    if (!GetWindowPlacement(window, &placement))
        return;
    const std::string section = ScreenSection(), k = keyPrefix;
    // The normal rectangle is the restored one even while the window is maximised, so its size
    // survives beside the Max flag. A minimised window is stored with Max 0.
    RECT r = placement.rcNormalPosition;
    if (r.left == -1)
        r.left = 0;
    WriteIniInt(r.left, (k + "X").c_str(), section.c_str());
    WriteIniInt(r.top, (k + "Y").c_str(), section.c_str());
    WriteIniInt(r.right - r.left, (k + "DX").c_str(), section.c_str());
    WriteIniInt(r.bottom - r.top, (k + "DY").c_str(), section.c_str());
    WriteIniInt(placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0, (k + "Max").c_str(), section.c_str());
}

// X alone decides whether a position was stored: without it the window is left untouched and false
// tells the caller so. A missing DX or DY falls back to the default size.
bool RestoreWindowPos(HWND window, const char* keyPrefix, int defaultWidth, int defaultHeight)
{
    const std::string section = ScreenSection(), k = keyPrefix;
    const int x = ReadScreenInt(section, k + "X", -100);
    if (x == -100)
        return false;
    const int y = ReadScreenInt(section, k + "Y", -100);
    const int dx = ReadScreenInt(section, k + "DX", defaultWidth);
    const int dy = ReadScreenInt(section, k + "DY", defaultHeight);
    const bool maximised = ReadScreenInt(section, k + "Max", 0) != 0;
    WINDOWPLACEMENT placement;
    placement.rcNormalPosition = {x, y, x + dx, y + dy};
    placement.ptMinPosition = {-1, -1};
    placement.ptMaxPosition = {-1, -1};
    placement.showCmd = maximised ? SW_SHOWMAXIMIZED : SW_SHOW;
    SetWindowPlacement(window, &placement);
    // Reads the placement back and applies it once more when the top edge is not the one asked
    // for; the other edges are not compared.
    WINDOWPLACEMENT now;
    if (GetWindowPlacement(window, &now) && now.rcNormalPosition.top != y)
        SetWindowPlacement(window, &placement);
    return true;
}

void WriteColumnWidth(int pixels, const char* key)
{
    WriteIniInt(PixelsToCharUnits(pixels), key, "Tabstops");
}

// The result is added to the stops. Going from 800 to 600 gives -100, but with the size edge at
// 200 that would leave 100, so -50 is returned. An edge already below 150 can even yield a
// positive shift while the width shrinks.
int ColumnShiftForWidth(int sizeEdge, int fromWidth, int toWidth)
{
    constexpr int kLeastSizeEdge = 150;
    const int shift = (toWidth - fromWidth) / 2;
    return sizeEdge + shift < kLeastSizeEdge ? kLeastSizeEdge - sizeEdge : shift;
}

void SaveColumnWidths(int width)
{
    // With PanelsVertical set, half the width is taken off each stop before conversion: at width
    // 800 a stop at 500 is saved as 100 pixels, which is 67 units at character width 6.
    const int s = GetPrivateProfileInt("Configuration", "PanelsVertical", 0, SettingsFilePath) != 0
                      ? width / 2 : 0;
    const TColumnStops& c = ColumnStops;
    auto q = [&](int pixels) { return std::to_string(PixelsToCharUnits(pixels - s)); };
    // The joined list runs t0, t1, t2, e, width, t3, matching the single keys 0, 1, 3, 4, 6, 5.
    // Both forms must keep this order in step.
    std::string text = q(c.t[0]) + "," + q(c.t[1]) + "," + q(c.t[2]) + ",";
    WriteColumnWidth(c.t[0] - s, "0");
    WriteColumnWidth(c.t[1] - s, "1");
    WriteColumnWidth(c.t[2] - s, "3");
    if (c.e >= 0) {
        WriteIniString("Configuration", "Aligned extension", "1");
        WriteColumnWidth(c.e - s, "4");
        text += q(c.e) + ",";
    } else {
        // The -1 is a marker, not a position, so it skips the subtraction of s and the unit
        // conversion.
        text += "-1,";
        WriteIniInt(-1, "4", "Tabstops");
        WriteIniString("Configuration", "Aligned extension", "0");
    }
    text += q(width);
    WriteColumnWidth(width - s, "6");
    WriteColumnWidth(c.t[3] - s, "5");
    text += "," + q(c.t[3]);
    WriteIniString(ScreenSection().c_str(), "Tabstops", text.c_str());
    WriteIniInt(AdjustColumnWidth ? 1 : 0, "AdjustWidth", "Tabstops");
}

LONG ReadColorValue(const char* key)
{
    char text[32];
    GetPrivateProfileString("Colors", key, "-1", text, sizeof text, SettingsFilePath);
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // A text that is no number, or one out of the 32-bit range, is the default.
    if (end == text || *end != '\0' || errno != 0 || value < INT32_MIN || value > UINT32_MAX)
        return -1;
    return static_cast<LONG>(static_cast<std::int64_t>(value));
}

// Background and text colours are settled first because the cursor colours fall back on them.
// freeOld is false on the first load, which loadColorFilters receives inverted as firstLoad.
void LoadColors(bool freeOld, const TColorTargets& targets)
{
    TPanelColors& c = PanelColors;
    if (freeOld) {
        c.HasCursorBrush = false;
        c.HasCursorPen = false;
    }
    const LONG back = ReadColorValue("BackColor");
    const LONG fore = ReadColorValue("ForeColor");
    c.BackColor = back == -1 ? clWindow : UserColor(back);
    c.ForeColor = fore == -1 ? clWindowText : UserColor(fore);
    for (TControl* t : targets.backOnly)
        t->SetColor(c.BackColor);
    for (TControl* t : targets.backAndText) {
        t->SetColor(c.BackColor);
        // The font is changed in a copy, so SetFont is needed for the control to get the new
        // colour.
        TFont f = t->Font();
        f.Color = c.ForeColor;
        t->SetFont(f);
    }
    if (targets.forgetCachedColors)
        targets.forgetCachedColors();

    const LONG mark = ReadColorValue("MarkColor");
    // Unlike the other colours, any negative value means the default here, not just -1.
    c.MarkColor = mark < 0 ? clRed : UserColor(mark);
    c.InverseCursor = GetPrivateProfileInt("Colors", "InverseCursor", 0, SettingsFilePath) != 0;
    c.InverseSelection = GetPrivateProfileInt("Colors", "InverseSelection", 0, SettingsFilePath) != 0;
    // Inverse selection wins when both switches are set.
    if (c.InverseSelection)
        c.InverseCursor = false;
    const LONG cursor = ReadColorValue("CursorColor");
    c.CursorColor = UserColor(cursor);
    c.HasCursorBrush = false;
    c.HasCursorPen = false;
    // Inverse selection fills with the mark colour and adds a pen only if a cursor colour is set.
    // Inverse cursor alone fills with the cursor colour, or the text colour when none is set. With
    // neither switch there is just a pen, and without a cursor colour not even that.
    if (c.InverseCursor || c.InverseSelection) {
        const TColor cursorColour = cursor == -1 ? c.ForeColor : c.CursorColor;
        if (c.InverseSelection && cursor != -1) {
            c.HasCursorPen = true;
            c.CursorPen = c.CursorColor;
        }
        c.HasCursorBrush = true;
        c.CursorBrush = c.InverseSelection ? c.MarkColor : cursorColour;
        const LONG cursorText = ReadColorValue("CursorText");
        c.CursorText = cursorText == -1 ? c.BackColor : UserColor(cursorText);
    } else if (cursor != -1) {
        c.HasCursorPen = true;
        c.CursorPen = c.CursorColor;
    }
    if (targets.loadColorFilters)
        targets.loadColorFilters(!freeOld);
}
