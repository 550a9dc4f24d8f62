// Layout switches, window positions per screen size, column widths and the panel colours.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/fsworld.h"
#include "foundation/generalmisc.h"
#include "foundation/layoutcfg.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/profile.h"
#include "platform/win16/screensize.h"
#include "platform/win16/user.h"

namespace {

// Settings go to a file inside the test world and are read back through the profile calls, so the
// tests see what is really stored. The layout values are globals and are reset for each test.
class LayoutConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        world.Build(fstest::kLong);
        std::strcpy(SettingsFilePath, "C:\\korvane.ini");
        // The section for positions and column widths depends on the screen size, so it is fixed
        // and does not follow the machine's display.
        kvwin::SetScreenSizeForTests(1024, 768);
        LayoutFlags = TLayoutFlags();
        PanelColors = TPanelColors();
        RestrictInterface = 0;
        // The base of the unit conversion: one character width is four units, so a unit is 6 / 4
        // pixels here.
        PanelCharWidth = 6;
    }
    void TearDown() override
    {
        kvwin::SetScreenSizeForTests(0, 0);
        RestrictInterface = 0;
        std::strcpy(SettingsFilePath, "KALDRITH.INI");
    }
    // A null value removes the key.
    void Put(const char* section, const char* key, const char* value)
    {
        WritePrivateProfileString(section, key, value, SettingsFilePath);
    }
    // The default "<absent>" tells a key that does not exist from one that is empty.
    std::string Key(const char* section, const char* key)
    {
        char value[260];
        GetPrivateProfileString(section, key, "<absent>", value, sizeof value, SettingsFilePath);
        return value;
    }
    std::string Section()
    {
        char s[64];
        GetScreenSizeSection(s);
        return s;
    }
    fstest::World world;
};

TEST_F(LayoutConfig, LayoutSwitchesAndTheirRestrictions)
{
    // Set to the opposite of the default, so the 1 below must come from loading.
    LayoutFlags.ButtonBar = 0;
    LoadLayoutSettings();
    EXPECT_EQ(LayoutFlags.ButtonBar, 1);
    EXPECT_EQ(LayoutFlags.DriveBar1, 0);
    EXPECT_EQ(LayoutFlags.CmdLine, 1);
    EXPECT_EQ(LayoutFlags.HistoryHotlistButtons, 1);   // NT 4.0
    Put("Layout", "CmdLine", "1");
    Put("Layout", "CurDir", "0");
    Put("Layout", "KeyButtons", "7");
    RestrictInterface = 2;
    LoadLayoutSettings();
    EXPECT_EQ(LayoutFlags.CmdLine, 0);                  // restricted wins over the key
    EXPECT_EQ(LayoutFlags.HistoryHotlistButtons, 0);    // no path bars, no buttons beside them
    // A stored 7 becomes 1: any non-zero number simply means on.
    EXPECT_EQ(LayoutFlags.KeyButtons, 1);
}

TEST_F(LayoutConfig, ColoursFromTheirTexts)
{
    // The pointer to a member lets one loop check different colour fields.
    struct Row { const char* key; const char* text; TColor TPanelColors::*field; TColor expected; };
    // Valid numbers get 2 in the top byte, the Windows form for a palette-matched colour: 255
    // becomes 0x020000FF and 65280, which is 0xFF00, becomes 0x0200FF00. Words, trailing letters,
    // negative numbers and numbers too large for a colour all give the field's default.
    const Row rows[] = {
        {"BackColor", "abc", &TPanelColors::BackColor, clWindow},
        {"BackColor", "-1", &TPanelColors::BackColor, clWindow},
        {"BackColor", "255", &TPanelColors::BackColor, 0x020000FF},
        {"BackColor", "99999999999", &TPanelColors::BackColor, clWindow},
        {"ForeColor", "12x", &TPanelColors::ForeColor, clWindowText},
        {"MarkColor", "-5", &TPanelColors::MarkColor, clRed},
        {"MarkColor", "65280", &TPanelColors::MarkColor, 0x0200FF00},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.key) + "=" + r.text);
        Put("Colors", r.key, r.text);
        LoadColors(true, TColorTargets());
        EXPECT_EQ(PanelColors.*(r.field), r.expected);
        // Removes the key, so the next row does not inherit this one's colour.
        Put("Colors", r.key, nullptr);
    }
}

TEST_F(LayoutConfig, InverseSelectionSwitchesTheInverseCursorOff)
{
    // Both switches are asked for; the selection wins and the cursor switch is turned off while
    // loading.
    Put("Colors", "InverseCursor", "1");
    Put("Colors", "InverseSelection", "1");
    Put("Colors", "MarkColor", "255");
    LoadColors(false, TColorTargets());
    EXPECT_TRUE(PanelColors.InverseSelection);
    EXPECT_FALSE(PanelColors.InverseCursor);
    EXPECT_TRUE(PanelColors.HasCursorBrush);
    // The cursor bar takes the mark colour 255 and its text the background colour, so the cursor
    // line looks inverted.
    EXPECT_EQ(PanelColors.CursorBrush, 0x020000FF);
    EXPECT_FALSE(PanelColors.HasCursorPen);   // no CursorColor set
    EXPECT_EQ(PanelColors.CursorText, PanelColors.BackColor);
}

TEST_F(LayoutConfig, ColoursReachTheControlsAndThePanels)
{
    Put("Colors", "BackColor", "0");
    Put("Colors", "ForeColor", "16777215");
    TForm form(nullptr);
    // Owned by the form, which deletes both controls when it goes.
    auto* list = new TEdit(&form);
    auto* combo = new TComboBox(&form);
    bool forgot = false, firstLoad = false;
    TColorTargets t;
    // Controls in this list get the background only; those in backAndText also get the text colour
    // in their font.
    t.backOnly = {list};
    t.backAndText = {combo};
    t.forgetCachedColors = [&] { forgot = true; };
    t.loadColorFilters = [&](bool first) { firstLoad = first; };
    LoadColors(false, t);
    EXPECT_EQ(list->Color(), 0x02000000);
    EXPECT_EQ(combo->Color(), 0x02000000);
    EXPECT_EQ(combo->Font().Color, 0x02FFFFFF);
    EXPECT_TRUE(forgot);
    // The callback receives true although LoadColors was called with false.
    EXPECT_TRUE(firstLoad);
}

TEST_F(LayoutConfig, CharUnitsAndColumnWidths)
{
    // 90 * 6 / 4 = 135, and 135 * 4 / 6 = 90 on the way back.
    EXPECT_EQ(CharUnitsToPixels(90), 135);
    EXPECT_EQ(PixelsToCharUnits(135), 90);
    ColumnStops.t[0] = 135;
    ColumnStops.t[1] = 140;
    ColumnStops.t[2] = 228;
    ColumnStops.t[3] = 300;
    ColumnStops.e = -1;
    AdjustColumnWidth = true;
    SaveColumnWidths(600);
    // Stored in units: 135 gives 90, 140 gives 93 with the fraction dropped, 228 gives 152. Then
    // come the extension stop, the width 600 as 400 and the last stop 300 as 200. The -1 means no
    // aligned extension and is stored unconverted.
    EXPECT_EQ(Key(Section().c_str(), "Tabstops"), "90,93,152,-1,400,200");
    EXPECT_EQ(Key("Tabstops", "4"), "-1");
    EXPECT_EQ(Key("Configuration", "Aligned extension"), "0");
    EXPECT_EQ(Key("Tabstops", "AdjustWidth"), "1");
    ColumnStops.e = 63;
    SaveColumnWidths(600);
    // Now the extension stop is a real position: 63 * 4 / 6 = 42, and the switch for it turns to
    // 1.
    EXPECT_EQ(Key(Section().c_str(), "Tabstops"), "90,93,152,42,400,200");
    EXPECT_EQ(Key("Configuration", "Aligned extension"), "1");
}

TEST_F(LayoutConfig, PositionsAreKeptPerScreenSize)
{
    TForm form(nullptr);
    const HWND h = form.Handle();
    // Nothing stored: the window is left alone.
    form.SetBounds(10, 20, 300, 200);
    EXPECT_FALSE(RestoreWindowPos(h, "Dlg", 300, 200));
    form.SetBounds(40, 50, 320, 240);
    SaveWindowPos(h, "Dlg");
    EXPECT_EQ(Key(Section().c_str(), "DlgX"), "40");
    // The width is stored, not the right edge, which would be 360.
    EXPECT_EQ(Key(Section().c_str(), "DlgDX"), "320");
    EXPECT_EQ(Key(Section().c_str(), "DlgMax"), "0");

    TForm again(nullptr);
    // The stored 320 by 240 wins over the size passed here.
    ASSERT_TRUE(RestoreWindowPos(again.Handle(), "Dlg", 100, 100));
    EXPECT_EQ(again.Left(), 40);
    EXPECT_EQ(again.Top(), 50);
    EXPECT_EQ(again.Width(), 320);
    EXPECT_EQ(again.Height(), 240);

    // Another screen size has its own section: nothing stored there yet.
    kvwin::SetScreenSizeForTests(1920, 1080);
    TForm other(nullptr);
    EXPECT_FALSE(RestoreWindowPos(other.Handle(), "Dlg", 100, 100));
}

TEST_F(LayoutConfig, AMaximisedWindowKeepsItsNormalSize)
{
    const std::string s = Section();
    // The keys are the window's name plus a suffix, as SaveWindowPos writes them.
    Put(s.c_str(), "MainX", "30");
    Put(s.c_str(), "MainY", "40");
    Put(s.c_str(), "MainDX", "500");
    Put(s.c_str(), "MainDY", "400");
    Put(s.c_str(), "MainMax", "1");
    TForm form(nullptr);
    form.Show();
    ASSERT_TRUE(RestoreWindowPos(form.Handle(), "Main", 100, 100));
    EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized);
    WINDOWPLACEMENT p;
    ASSERT_TRUE(GetWindowPlacement(form.Handle(), &p));
    EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // The normal rectangle keeps the stored size while the window itself is maximised.
    EXPECT_EQ(p.rcNormalPosition.right - p.rcNormalPosition.left, 500);
    EXPECT_EQ(p.rcNormalPosition.bottom - p.rcNormalPosition.top, 400);
    SaveWindowPos(form.Handle(), "Again");
    EXPECT_EQ(Key(s.c_str(), "AgainMax"), "1");
    // Saving takes that normal size too; with the maximised size the window could not return to
    // 500 by 400 after the next start.
    EXPECT_EQ(Key(s.c_str(), "AgainDX"), "500");
}

}  // namespace
