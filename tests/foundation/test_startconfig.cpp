// The start-up configuration: every default of an empty settings file, the values that are
// converted on reading, the panel sections and their round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <cstring>
#include <string>

#include "foundation/datetime.h"
#include "foundation/filelist.h"
#include "foundation/filelistbox.h"
#include "foundation/fsworld.h"
#include "foundation/mainport.h"
#include "foundation/mainprocs.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "panels/panelsettings.h"
#include "foundation/startup.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/profile.h"

namespace {

// Writes a few keys into the settings files, loads the configuration and checks the globals and
// panel states it fills; the last tests go the other way and read back the keys that a save
// writes. All of this state is global, so it is reset before and after every test. The [left]
// section belongs to panel 1 and [right] to panel 0, which is easy to mix up in the checks. Most
// keys are in the settings file, while [General] is read from the FTP settings file.
class StartConfig : public ::testing::Test {
protected:
    // A test may call this again to change the mode. The world is built first, because the
    // settings paths on C: lead into it, and the resets then clear what an earlier load left in
    // the globals.
    void Build(const fstest::Mode& mode)
    {
        world.Build(mode);
        std::strcpy(SettingsFilePath, "C:\\korvane.ini");
        std::strcpy(FtpSettingsFilePath, "C:\\ftp.ini");
        std::strcpy(DefaultDriveRoot, "c:\\");
        PanelStartPath[0][0] = PanelStartPath[1][0] = '\0';
        ResetStartConfig();
        ResetMainFormPort();
        ResetPanelState();
        // The comma keeps both steps inside the loop. With position and count at 0, whatever a
        // test finds in a history was put there by its own load.
        for (int side = 0; side < 2; ++side)
            ClearDirHistory(side, 0), DirHistory[side].position = DirHistory[side].count = 0;
    }
    void SetUp() override { Build(fstest::kLong); }
    // The settings path outlives the fixture, so it is turned away from this test's world to a
    // plain file name.
    void TearDown() override
    {
        ResetMainFormPort();
        ResetPanelState();
        ResetStartConfig();
        std::strcpy(SettingsFilePath, "KALDRITH.INI");
    }
    void Put(const char* section, const char* key, const char* value)
    {
        WritePrivateProfileString(section, key, value, SettingsFilePath);
    }
    // The save tests rely on the default text to prove that a key was not written or was deleted.
    std::string Key(const char* section, const char* key)
    {
        char value[260];
        GetPrivateProfileString(section, key, "<absent>", value, sizeof value, SettingsFilePath);
        return value;
    }
    fstest::World world;
};

// The key is just a label for the failure message and is not looked up, so it may carry a remark.
// The function reads the global when the row is checked and brings bool, character and integer
// settings to one type.
struct DefaultRow {
    const char* key;
    std::function<long()> value;
    long expected;
};

TEST_F(StartConfig, EmptySettingsGiveEveryDefault)
{
    // The values are first set to something else, so that each row shows the load.
    ShowCentury = false; Tips = 0; InplaceRename = false; ZipMagic = false; SizeFooter = 7;
    // A preset has to differ from the value its row expects, or a load that skipped the key would
    // pass unnoticed: SizeFooter goes from 7 to 1, SetArchiveBitOnRename from 0 to 0x20. A new row
    // for a default should get its preset here too.
    VersionInOverwrite = false; AppendWarning = false; Resample = false; HistoryAppend = false;
    DeviceChange = false; DirBrackets = false; WarnWrongMode = false; SortDirsByName = false;
    CountMarked = false; UseTrash = false; Viewertype = 0; ZIPlikeDirectory = false; UseRightButton = false;
    Showicons = 0; ShowEXEandLNKicons = 0; DirsInFooter = false; SetArchiveBitOnRename = 0; SortUpper = 3;
    LoadConfiguration();
    // Texts are compared inside the function and give 1 for a match, and drive lists give their
    // length. Some rows hold a derived value and not the key's own: ColorFiltersOff is the reverse
    // of its key, and Netwarebugfix is 1 because the missing key is not 1.
    const DefaultRow rows[] = {
        {"ShowCentury", [] { return ShowCentury; }, 1},
        {"Tips", [] { return Tips; }, 3},
        {"Small83Names (NT)", [] { return Small83Names; }, 0},
        {"InplaceRename", [] { return InplaceRename; }, 1},
        {"InplaceRenamePath", [] { return InplaceRenamePath; }, 1},
        {"AlwaysToRoot", [] { return AlwaysToRoot; }, 0},
        {"LongInStatus", [] { return LongInStatus; }, 0},
        {"CmdUpDown", [] { return CmdUpDown; }, 0},
        {"ZipMagic", [] { return ZipMagic; }, 1},
        {"UseFindForTime", [] { return UseFindForTime; }, 0},
        {"OldStyleTree", [] { return OldStyleTree; }, 0},
        {"SortUpper", [] { return SortUpper; }, 0},
        {"oldcopy", [] { return oldcopy; }, 0},
        {"oldstyledir", [] { return oldstyledir; }, 0},
        {"BrushForCursor", [] { return BrushForCursor; }, 0},
        {"SizeStyle", [] { return SizeStyle; }, 0},
        {"SizeFooter", [] { return SizeFooter; }, 1},
        {"longnamestodos", [] { return longnamestodos; }, 0},
        {"ColorFilters (off flag)", [] { return ColorFiltersOff; }, 0},
        {"spacemovesdown", [] { return spacemovesdown; }, 0},
        {"autotreechange", [] { return autotreechange; }, 0},
        {"1hourdif", [] { return OneHourDif; }, 0},
        {"[Packer] nodelete", [] { return nodelete; }, 0},
        {"[Packer] OpenPartial", [] { return OpenPartial; }, 0},
        {"SetArchiveBitOnRename", [] { return SetArchiveBitOnRename; }, 0x20},
        {"VersionInOverwrite", [] { return VersionInOverwrite; }, 1},
        {"RenameSelOnlyName", [] { return RenameSelOnlyName; }, 0},
        {"BriefViewWidthLimit", [] { return BriefViewWidthLimit; }, 0},
        {"QuickSearchExactMatch", [] { return QuickSearchExactMatch; }, 0},
        {"AppendWarning", [] { return AppendWarning; }, 1},
        {"ActiveRight", [] { return ActiveRight; }, 0},
        {"Resample", [] { return Resample; }, 1},
        {"[Packer] ExpertMode", [] { return ExpertMode; }, 0},
        {"ShowAMPM", [] { return ShowAmPm; }, 0},
        {"DirsInFooter", [] { return DirsInFooter; }, 1},
        {"noreread (empty)", [] { return long(NoRereadDrives.size()); }, 0},
        {"driveisCD (empty)", [] { return long(CDDrives.size()); }, 0},
        {"SingleClickStart", [] { return SingleClickStart; }, 0},
        {"HistoryAppend", [] { return HistoryAppend; }, 1},
        {"ReverseHistory", [] { return ReverseHistory; }, 0},
        {"DeviceChange", [] { return DeviceChange; }, 1},
        {"DirBrackets", [] { return DirBrackets; }, 1},
        {"PanelsVertical", [] { return PanelsVertical; }, 0},
        {"[General] transfermode (unchanged)", [] { return FtpTransferMode; }, 'I'},
        {"[General] WarnWrongMode", [] { return WarnWrongMode; }, 1},
        {"SortDirsByName", [] { return SortDirsByName; }, 1},
        {"Netwarebugfix (set when not 1)", [] { return Netwarebugfix; }, 1},
        {"AltSearch", [] { return AltSearch; }, 0},
        {"MarkDirectories", [] { return MarkDirectories; }, 0},
        {"CountMarked", [] { return CountMarked; }, 1},
        {"CountSpace", [] { return CountSpace; }, 1},
        {"UseTrash (NT counts)", [] { return UseTrash; }, 1},
        {"Viewer", [] { return long(ViewerProgram == "none"); }, 1},
        {"Editor", [] { return long(EditorProgram == "notepad.exe"); }, 1},
        {"Viewertype", [] { return Viewertype; }, 1},
        {"[Packer] ZIPlikeDirectory", [] { return ZIPlikeDirectory; }, 1},
        {"UseRightButton", [] { return UseRightButton; }, 1},
        {"ShowHiddenSystem (mask)", [] { return ShowHiddenSystem; }, 0x21},
        {"Showicons", [] { return Showicons; }, 2},
        {"ShowEXEandLNKicons", [] { return ShowEXEandLNKicons; }, 2},
    };
    for (const DefaultRow& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(r.value(), r.expected);
    }
}

// Unlike a default row, the section and key here are really written to a file. The value must be a
// function, since the table is built before the first load and each row is read after its own.
struct ConversionRow {
    const char* section;
    const char* key;
    const char* text;
    std::function<long()> value;
    long expected;
};

TEST_F(StartConfig, ValuesAreConvertedOnReading)
{
    // Some settings are inverted: ColorFilters 0 sets the off flag and any other number tried
    // clears it, and Netwarebugfix 1 gives 0. ShowHiddenSystem 1 adds the hidden and system bits
    // to the mask, 0x21 + 0x06 = 0x27, but 2 does not. An empty Editor gives "none", while a
    // missing key gives notepad.exe. InplaceRename 0 also switches off InplaceRenamePath. The
    // transfer mode is the capital of the first letter, so "ascii" gives 'A', and an unknown text
    // gives 'I'.
    const ConversionRow rows[] = {
        {"Configuration", "ColorFilters", "0", [] { return ColorFiltersOff; }, 1},
        {"Configuration", "ColorFilters", "5", [] { return ColorFiltersOff; }, 0},
        {"Configuration", "CountSpace", "0", [] { return CountSpace; }, 0},
        {"Configuration", "CountSpace", "1", [] { return CountSpace; }, 1},
        {"Configuration", "CountSpace", "2", [] { return CountSpace; }, 1},
        {"Configuration", "CountSpace", "5", [] { return CountSpace; }, 1},
        {"Configuration", "ShowHiddenSystem", "1", [] { return ShowHiddenSystem; }, 0x27},
        {"Configuration", "ShowHiddenSystem", "2", [] { return ShowHiddenSystem; }, 0x21},
        {"Configuration", "SetArchiveBitOnRename", "0", [] { return SetArchiveBitOnRename; }, 0},
        {"Configuration", "Netwarebugfix", "1", [] { return Netwarebugfix; }, 0},
        {"Configuration", "InplaceRename", "0", [] { return InplaceRenamePath; }, 0},
        {"Configuration", "Viewer", "", [] { return long(ViewerProgram == "none"); }, 1},
        {"Configuration", "Editor", "", [] { return long(EditorProgram == "none"); }, 1},
        {"Configuration", "noreread", "de", [] { return long(NoRereadDrives == "DE"); }, 1},
        {"Configuration", "UseRightButton", "2", [] { return UseRightButton; }, 0},
        {"Packer", "ZIPlikeDirectory", "2", [] { return ZIPlikeDirectory; }, 0},
        {"General", "transfermode", "ascii", [] { return FtpTransferMode; }, 'A'},
        {"General", "transfermode", "zz", [] { return FtpTransferMode; }, 'I'},
    };
    for (const ConversionRow& r : rows) {
        SCOPED_TRACE(std::string(r.key) + "=" + r.text);
        // No row may see the value of the row before it: "zz" has to end at 'I' although "ascii"
        // has just set 'A'.
        ResetStartConfig();
        // The section decides the file, and a [General] key written to the settings file would not
        // reach the transfer mode.
        const char* file = std::strcmp(r.section, "General") == 0 ? FtpSettingsFilePath : SettingsFilePath;
        WritePrivateProfileString(r.section, r.key, r.text, file);
        LoadConfiguration();
        EXPECT_EQ(r.value(), r.expected);
        // A null value deletes the key, so the next row starts from empty files again.
        WritePrivateProfileString(r.section, r.key, nullptr, file);
    }
    // CountSpace 2 follows CountMarked.
    Put("Configuration", "CountMarked", "0");
    // In the table the same 2 gave 1, because CountMarked is 1 by default. Here it is 0, so
    // CountMarked must be settled before CountSpace is worked out.
    Put("Configuration", "CountSpace", "2");
    LoadConfiguration();
    EXPECT_EQ(CountSpace, 0);
}

TEST_F(StartConfig, Small83NamesDefaultsByWindowsVersion)
{
    struct Row { fstest::Mode mode; bool expected; };
    const Row rows[] = {{fstest::kLong, false}, {{"95", true, "Win95"}, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode.label);
        // The Windows version is part of the mode, so the world that SetUp built has to be
        // replaced before the load.
        Build(r.mode);
        // Starts at the opposite value, so the check fails unless the load sets it.
        Small83Names = !r.expected;
        LoadConfiguration();
        EXPECT_EQ(Small83Names, r.expected);
    }
}

TEST_F(StartConfig, PanelSectionsSetFilterViewAndSort)
{
    // The stored filter number is not the internal one plus an offset: 3 becomes kind 2, and the 2
    // in [right] becomes kind 0, the programs filter. The save test checks the same pairs in
    // reverse.
    Put("left", "show", "3");
    Put("left", "userspec", "*.TXT");
    // 0 gives view mode 0. The right panel has no such key and ends at view mode 1.
    Put("left", "ShowAllDetails", "0");
    Put("left", "sortorder", "2");
    Put("left", "negative Sortorder", "1");
    Put("right", "show", "2");
    // Each side's column header shows the sort column and its direction.
    EnsureVclApplication();
    // Declared outside the loop, so that the headers live until the checks at the end of the test.
    std::unique_ptr<THeaderClick> headers[2];
    for (int side = 0; side < 2; ++side) {
        headers[side] = std::make_unique<THeaderClick>(nullptr);
        TPanelControls controls;
        // A plain pointer: the array above stays the owner. The headers are attached before the
        // load, because the load is what sets their column and arrow.
        controls.Header = headers[side].get();
        AttachPanelControls(static_cast<PanelSide>(side), controls);
    }
    LoadConfiguration();
    EXPECT_EQ(PanelState[1].FilterKind, 2);
    EXPECT_EQ(PanelState[1].FilterText, "*.TXT");
    EXPECT_EQ(PanelState[1].UserFilter, "*.TXT");
    EXPECT_EQ(PanelState[1].ViewMode, 0);
    EXPECT_EQ(PanelState[1].SortColumn, 2);
    EXPECT_EQ(PanelState[1].Descending, 1);
    EXPECT_EQ(headers[1]->SelectedHeader(), 2);
    // The arrow is -1 for descending and 1 for ascending. The right panel has no sort keys and
    // shows column 0, ascending.
    EXPECT_EQ(headers[1]->Arrow(), -1);
    EXPECT_EQ(headers[0]->SelectedHeader(), 0);
    EXPECT_EQ(headers[0]->Arrow(), 1);
    EXPECT_EQ(PanelState[0].FilterKind, 0);
    EXPECT_EQ(PanelState[0].FilterText, std::string(kProgramsFilter));
    EXPECT_EQ(PanelState[0].ViewMode, 1);
}

TEST_F(StartConfig, PathOnAMissingDriveStartsAtTheDefaultRootAndKeepsTheOldPath)
{
    // The world has no drive Q:, so the left panel falls back to the default root. The right path
    // exists and is taken over with a backslash added at its end.
    Put("left", "path", "q:\\gone");
    // The world's home folder is the root of C:, so this creates C:\docs. It has to be there
    // before the load.
    std::filesystem::create_directories(world.home + "/docs");
    Put("right", "path", "C:\\docs");
    LoadConfiguration();
    EXPECT_EQ(std::string(GetPanelDir(1)), "c:\\");
    EXPECT_EQ(std::string(GetPanelDir(0)), "C:\\docs\\");
    // A drive that may not be re-read hands its path to the history.
    ResetPanelState();
    Put("Configuration", "noreread", "C");
    Put("right", "path", "C:\\docs");
    // The default root moves to another drive, so that falling back to it cannot be mistaken for
    // opening the path on C:.
    std::strcpy(DefaultDriveRoot, "d:\\");
    LoadConfiguration();
    EXPECT_EQ(std::string(GetPanelDir(0)), "d:\\");
    // Only the first count entries are in use. The search ends there, and that same position means
    // not found, so a stale entry behind it cannot pass.
    const auto& entries = DirHistory[0].entries;
    EXPECT_NE(std::find(entries.begin(), entries.begin() + DirHistory[0].count, "C:\\docs\\"),
              entries.begin() + DirHistory[0].count);
}

TEST_F(StartConfig, SavedPanelsLoadAgain)
{
    // View, filter, column and direction of the left panel all get values that the second half of
    // the test can recognise after the reload.
    PanelState[1].ViewMode = 0;
    PanelState[1].FilterKind = 2;
    PanelState[1].SortColumn = 3;
    PanelState[1].Descending = 1;
    PanelState[0].ViewMode = 1;
    PanelState[0].FilterKind = 0;
    PanelState[0].SortColumn = 150;   // read from a hand-edited file: never written back
    SetPanelPath(1, "C:\\");
    // An empty path is saved as the default root. The lower-case "c:\" checked below tells it from
    // the "C:\" of the left panel.
    SetPanelPath(0, "");
    PanelsVertical = true;
    // The key is put into the file first, so its absence afterwards proves that the save deletes
    // an invalid column and does not merely skip it.
    Put("right", "sortorder", "150");
    ASSERT_TRUE(SavePanelSettings(false));
    EXPECT_EQ(Key("left", "ShowAllDetails"), "0");
    EXPECT_EQ(Key("left", "show"), "3");
    EXPECT_EQ(Key("left", "sortorder"), "3");
    EXPECT_EQ(Key("left", "negative Sortorder"), "1");
    EXPECT_EQ(Key("right", "show"), "2");
    EXPECT_EQ(Key("right", "sortorder"), "<absent>");
    EXPECT_EQ(Key("right", "path"), "c:\\");
    EXPECT_EQ(Key("Configuration", "PanelsVertical"), "1");

    // Clears the state in memory, so that the values checked next can come only from the file.
    ResetPanelState();
    LoadConfiguration();
    EXPECT_EQ(PanelState[1].ViewMode, 0);
    EXPECT_EQ(PanelState[1].FilterKind, 2);
    EXPECT_EQ(PanelState[1].SortColumn, 3);
    EXPECT_EQ(PanelState[1].Descending, 1);
    EXPECT_EQ(PanelState[0].FilterKind, 0);
    EXPECT_EQ(std::string(GetPanelDir(1)), "C:\\");
}

TEST_F(StartConfig, SearchResultSavesTheViewToReturnTo)
{
    PanelState[1].ViewMode = 1;
    PanelState[1].ResultListMark = 1;
    // While the panel lists a search result, its current view 1 is temporary. The save writes this
    // value instead, so the next start opens in the view the user had before.
    PanelState[1].RestoreViewMode = 0;
    SavePanelSettings(false);
    EXPECT_EQ(Key("left", "ShowAllDetails"), "0");
}

TEST_F(StartConfig, SavepanelsOffWritesOnlyThePaths)
{
    // With this switch off the paths are still saved, but the filter, view and sort keys are not,
    // and the result is false.
    Put("Configuration", "Savepanels", "0");
    SetPanelPath(1, "C:\\");
    EXPECT_FALSE(SavePanelSettings(false));
    EXPECT_EQ(Key("left", "path"), "C:\\");
    EXPECT_EQ(Key("left", "show"), "<absent>");
    // The argument true overrides the switch, so the full set is written and the result is true.
    // The stored 1 is the filter of a freshly reset panel.
    EXPECT_TRUE(SavePanelSettings(true));
    EXPECT_EQ(Key("left", "show"), "1");
}

}  // namespace
