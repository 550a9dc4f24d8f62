// The main form: placement at start, fonts and row height, the divider drag and its menu, the
// connection log list, the command line's Ctrl keys, the close, and a start as a new user.
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mainform_world.h"
#include "archive/arctemp.h"
#include "config/buttonbar.h"
#include "foundation/fileio_shell.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/mainprocs.h"
#include "foundation/progress.h"
#include "foundation/menuwalk.h"
#include "foundation/netdrives.h"
#include "foundation/share_driver.h"
#include "mainwin/cmdlinekeys.h"
#include "mainwin/mainmsgs.h"
#include "panels/panelread.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "remote/ftpcmds.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"
#include "viewer/viewedfiles.h"

namespace {

// Adds a temp folder to the form's world and undoes the hooks and the screen resolution that tests
// change. Settings the form has to find at its start are written with Put before Make; a test that
// builds several forms in a row ends one with form.reset() before making the next.
class MainForm_ : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        std::filesystem::create_directories(world.home + "/tmp");
        // Points TEMP into the test's own C: drive before the form is made, so temporary files
        // asked for through it land there. The environment belongs to the process, hence the
        // unsetenv in TearDown.
        setenv("TEMP", "C:\\tmp", 1);
    }
    void TearDown() override
    {
        unsetenv("TEMP");
        // Some hooks hold references to locals of the test that set them. They go before the base
        // cleans up, so a box shown during that cannot call into a finished test.
        kvwin::SetMessageBoxHook(nullptr);
        Screen->PixelsPerInch = 96;
        MainFormWorld::TearDown();
    }
    // The name follows the screen size at the moment of the call, so it has to be asked again
    // after SetScreenSizeForTests.
    std::string Section()
    {
        char s[64];
        GetScreenSizeSection(s);
        return s;
    }
};

// The first show reads the driver's dialog capabilities, so the first listing already marks the
// folders the driver shares.
TEST_F(MainForm_, TheFirstShowAsksTheNetworkDriverWhatItCanDo)
{
    std::filesystem::create_directories(world.home + "/shared");
    std::filesystem::create_directories(world.home + "/plain");
    // Has to come before Make, because the capabilities are read at the first show.
    InstallShareDriver();
    Make();
    kvwin::ProcessMessages();
    const tfilecollection& list = *PanelState[LeftPanel].FileList;
    auto shared = [&](const char* name) {
        const int i = list.FindName(-1, name);
        EXPECT_GE(i, 0) << name;
        return i >= 0 && (list.At(i)->ExtFlags & efShared) != 0;
    };
    EXPECT_TRUE(shared("shared"));
    EXPECT_FALSE(shared("plain"));
    ResetNetProviders();
    NetDialogCaps = 0;
}

TEST_F(MainForm_, AnEmptySettingsFileCentresTheWindow)
{
    TKORVANE& f = Make();
    EXPECT_EQ(f.Width(), 800);
    EXPECT_EQ(f.Height(), 600);
    EXPECT_EQ(f.Left(), (1024 - 800) / 2);
    EXPECT_EQ(f.Top(), (768 - 600) / 2);
    EXPECT_EQ(f.CurrentDivider(), 500);
    // The divider counts in thousandths of the width, so 500 is the middle.
    EXPECT_EQ(Divider, 500);
    EXPECT_EQ(PanelState[0].ViewMode, vmFull);
    EXPECT_EQ(PanelState[1].ViewMode, vmFull);
    EXPECT_EQ(ActivePanel, 1);
    EXPECT_EQ(f.Caption(), "Korvane " + f.VersionText);
    EXPECT_EQ(f.idbCopy->Caption(), "F5 Copy");
    EXPECT_EQ(f.idbExit->Tag, 1);
    EXPECT_EQ(f.LeftHeader->Section(2), "Size");
}

TEST_F(MainForm_, StoredPlacementAndItsEdgeCases)
{
    // x, y, dx and max are the stored texts, where nullptr leaves the key out, and show is the
    // start request. The rest is expected, with left, top and width describing the normal
    // rectangle also for a maximised window. A stored place needs both x and y: without y the x of
    // 10 is dropped too, and a window 700 wide comes to (1024 - 700) / 2 = 162.
    struct Row { const char* x; const char* y; const char* dx; const char* max; int show;
                 int left, top, width; bool maximised; const char* note; };
    const Row rows[] = {
        {"10", "40", "700", "0", SW_SHOWNORMAL, 10, 40, 700, false, "stored place"},
        {"10", nullptr, "700", "0", SW_SHOWNORMAL, (1024 - 700) / 2, (768 - 600) / 2, 700, false, "y missing: centred"},
        {"10", "40", "700", "0", SW_SHOWMAXIMIZED, 10, 40, 700, true, "a maximised start request"},
        {"10", "40", "700", "1", SW_SHOWNORMAL, 10, 40, 700, true, "stored maximised"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // Rows share the settings file and the globals, so both are set anew before a form is
        // made; the four keys are written or removed in every row.
        ResetGlobals();
        const std::string s = Section();
        Put(s.c_str(), "x", r.x);
        Put(s.c_str(), "y", r.y);
        Put(s.c_str(), "dx", r.dx);
        Put(s.c_str(), "maximized", r.max);
        FirstShowState = r.show;
        TKORVANE& f = Make();
        if (FirstShowState == SW_SHOWMAXIMIZED)
            f.SetWindowState(TWindowState::wsMaximized);
        EXPECT_EQ(f.Maximised(), r.maximised);
        WINDOWPLACEMENT p;
        ASSERT_TRUE(GetWindowPlacement(f.Handle(), &p));
        EXPECT_EQ(p.rcNormalPosition.left, r.left);
        EXPECT_EQ(p.rcNormalPosition.top, r.top);
        EXPECT_EQ(p.rcNormalPosition.right - p.rcNormalPosition.left, r.width);
        form.reset();
    }
}

TEST_F(MainForm_, StartedMinimisedWhileStoredMaximisedRestoresMaximised)
{
    Put(Section().c_str(), "maximized", "1");
    FirstShowState = SW_SHOWMINNOACTIVE;
    TKORVANE& f = Make(false);
    // Both states are set at once: minimised is how the window stands now, maximised is what it
    // returns to when restored.
    EXPECT_TRUE(f.Widget()->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(f.Widget()->windowState() & Qt::WindowMinimized);
}

TEST_F(MainForm_, AllowedDrivesMoveTheDefaultRoot)
{
    Put("Configuration", "Allowed", "de");
    Make();
    // Drive letters are kept in upper case, and the first allowed one becomes the default root in
    // place of C.
    EXPECT_EQ(AllowedDrives, "DE");
    EXPECT_EQ(DefaultDriveRoot[0], 'D');
}

TEST_F(MainForm_, SavePositionStoresTheNormalRectangleAndTheDivider)
{
    TKORVANE& f = Make();
    f.SetDivider(333);
    // Maximised before saving, so that dx has to come from the normal rectangle: 800, not the
    // width of the screen.
    f.SetWindowState(TWindowState::wsMaximized);
    f.SavePosition();
    const std::string s = Section();
    EXPECT_EQ(Key(s.c_str(), "maximized"), "1");
    EXPECT_EQ(Key(s.c_str(), "dx"), "800");
    EXPECT_EQ(Key(s.c_str(), "Divider"), "333");
    EXPECT_NE(Key(s.c_str(), "Tabstops"), "<absent>");
    // Another screen size keeps its own place.
    kvwin::SetScreenSizeForTests(1920, 1080);
    EXPECT_EQ(Key(Section().c_str(), "dx"), "<absent>");
}

TEST_F(MainForm_, RowHeightFollowsTheIconSize)
{
    TKORVANE& f = Make();
    EXPECT_GE(f.ComputeListItemHeight(), 16);
    Screen->PixelsPerInch = 120;
    Put(Section().c_str(), "FontSize", "1");
    // 9 points at 120 pixels per inch: (15 * 4 / 3) = 20, not the 16-pixel icon row.
    EXPECT_EQ(f.ComputeListItemHeight(), std::max(20, PanelFontHeight));
    MEASUREITEMSTRUCT m;
    f.CNMeasureItem(m);
    EXPECT_EQ(m.itemWidth, 1000u);
}

TEST_F(MainForm_, ShortOrBrokenTabstopsKeepTheDefaults)
{
    for (const char* text : {"1,2,3", "a,b,c,d,e,f", "90,93,152,42,600,93"}) {
        SCOPED_TRACE(text);
        ResetGlobals();
        Put(Section().c_str(), "Tabstops", text);
        Put("Tabstops", "AdjustWidth", "0");
        Make();
        // The built-in stops count in character units while ColumnStops holds pixels, so the
        // checks convert 90 and 152 the same way.
        EXPECT_EQ(ColumnStops.t[0], CharUnitsToPixels(90));
        EXPECT_EQ(ColumnStops.t[2], CharUnitsToPixels(152));
        form.reset();
    }
    // A stored divider above 1000 is cut to 1000, the right edge.
    Put(Section().c_str(), "Divider", "4000");
    Make();
    EXPECT_EQ(form->CurrentDivider(), 1000);
}

TEST_F(MainForm_, DividerSnapsAndShowsItsRatio)
{
    struct Row { int in, out; };
    // The stops are 0, 250, 500, 750 and 1000. The step to 250 comes midway, at 125, but the one
    // to 1000 already at 825 and not at 875, so 850 gives 1000 although 750 is nearer.
    for (const Row& r : {Row{0, 0}, Row{124, 0}, Row{125, 250}, Row{374, 250}, Row{500, 500},
                         Row{800, 750}, Row{824, 750}, Row{825, 1000}, Row{850, 1000}})
        EXPECT_EQ(TKORVANE::SnapDivider(r.in), r.out) << r.in;
    EXPECT_EQ(TKORVANE::DividerTipText(333), "33.3 %");
    EXPECT_EQ(TKORVANE::DividerTipText(500), "50.0 %");

    TKORVANE& f = Make();
    const int cw = f.ClientWidth();
    const int leftBefore = f.LeftPanel->Width();
    f.SplitPanelMouseDown(TMouseButton::mbLeft, ssShift, 0, 5);
    // Mouse positions are relative to the divider, so its Left is taken off the wanted place. With
    // Shift the 85 percent snap to 1000 and the 80 percent below to 750.
    f.SplitPanelMouseMove(ssShift, cw * 85 / 100 - f.SplitPanel->Left(), 5);
    EXPECT_EQ(f.CurrentDivider(), 1000);
    EXPECT_EQ(f.LeftPanel->Width(), leftBefore);   // the panels wait for the release
    f.SplitPanelMouseMove(ssShift, cw * 80 / 100 - f.SplitPanel->Left(), 5);
    EXPECT_EQ(f.CurrentDivider(), 750);
    // Until here just the divider has moved; the release hands its place to the two panels, which
    // together with its 3 pixels fill the client width.
    f.SplitPanelMouseUp(TMouseButton::mbLeft, ssShift, 0, 5);
    EXPECT_FALSE(f.Dragging());
    EXPECT_EQ(f.LeftPanel->Width(), f.SplitPanel->Left());
    EXPECT_EQ(f.LeftPanel->Width() + 3 + f.RightPanel->Width(), cw);
}

TEST_F(MainForm_, ADividerDragWithoutRoomChangesNothing)
{
    TKORVANE& f = Make();
    // Frame and caption are added to 2 pixels each way, so the client area is narrower than the 3
    // pixel divider and no room is left to share.
    f.SetBounds(0, 0, 2 * FormFrameX + 2, FormCaptionY + FormFrameX + 2);
    f.FormResize();
    const int before = f.CurrentDivider();
    f.SplitPanelMouseDown(TMouseButton::mbLeft, 0, 0, 0);
    f.SplitPanelMouseMove(0, 50, 0);
    f.SplitPanelMouseUp(TMouseButton::mbLeft, 0, 50, 0);
    EXPECT_EQ(f.CurrentDivider(), before);
    EXPECT_GE(f.LeftPanel->Width(), 0);
    EXPECT_GE(f.RightPanel->Width(), 0);
}

TEST_F(MainForm_, TheRatioMenuSetsTheDivider)
{
    TKORVANE& f = Make();
    // The hook plays the user: the returned id is the choice, here the second of the seven ratios.
    // Releasing the right button over the divider opens this menu.
    kvwin::SetTrackPopupHook([](const std::vector<kvwin::TrackItem>& items) {
        EXPECT_EQ(items.size(), 7u);
        EXPECT_EQ(items[1].text, "&30/70");
        return items[1].id;
    });
    f.SplitPanelMouseUp(TMouseButton::mbRight, 0, 1, 1);
    EXPECT_EQ(f.CurrentDivider(), 300);
    // A late id is not taken as a ratio.
    SplitRatioMenuTime = static_cast<LONG>(GetTickCount()) - 5000;
    SendMessage(f.Handle(), WM_COMMAND, kSplitRatioFirstId + 3, 0);
    EXPECT_EQ(f.CurrentDivider(), 300);
}

TEST_F(MainForm_, TheLogListReplacesProgressAndKeepsAThousandLines)
{
    // The connections' log file takes every line the list keeps for good.
    WritePrivateProfileString("General", "LogFile", "C:\\ftp.log", ConnectionSettingsFile().c_str());
    FreeFtpLogNames();
    TKORVANE& f = Make();
    // Reads the log file back as lines. They end in CR LF: getline takes the LF, and the text is
    // cut at the CR.
    const auto written = [this] {
        std::ifstream in(world.home + "/ftp.log", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find('\r')));
        return lines;
    };
    // A line that starts with this text is a download's progress. The 10% line is added to list
    // and file; the 20% line takes its place in the list and writes nothing, so the file still
    // says 10%.
    const std::string download = LangStr(1184);
    SendMessage(f.Handle(), WM_FTPLOGLINE, 0, reinterpret_cast<LPARAM>("220 ready"));
    SendMessage(f.Handle(), WM_FTPLOGLINE, 0, reinterpret_cast<LPARAM>((download + " 10%").c_str()));
    SendMessage(f.Handle(), WM_FTPLOGLINE, 0, reinterpret_cast<LPARAM>((download + " 20%").c_str()));
    EXPECT_EQ(f.LogLines(), (std::vector<std::string>{"220 ready", download + " 20%"}));
    EXPECT_EQ(written(), (std::vector<std::string>{"220 ready", download + " 10%"}));
    SendMessage(f.Handle(), WM_FTPLOGLINE, 0, 0);   // no text: nothing
    // Two lines are there already, so 1002 pass through and the two oldest fall out, which leaves
    // "0" in front.
    for (int i = 0; i < 1000; ++i)
        SendMessage(f.Handle(), WM_FTPLOGLINE, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    const std::vector<std::string> lines = f.LogLines();
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), "0");
    EXPECT_EQ(lines.back(), "999");
    EXPECT_FALSE(f.LogList()->Visible());
}

TEST_F(MainForm_, CommandLineCtrlKeys)
{
    struct Row { WORD key; const char* text; int caret; const char* after; int caretAfter; const char* note; };
    // In the Ctrl+W row the caret stands after the a of abc: characters 5 to 8, the word and one
    // blank, go and the caret drops from 6 to 5. In the Ctrl+T row with three blanks the caret
    // first moves from 4 to 7, then ab goes.
    const Row rows[] = {
        {8, "copy a b", 0, "copy a b", 0, "Ctrl+Backspace at the start deletes nothing"},
        {84, "copy a b", 0, "a b", 0, "Ctrl+T at the start deletes the first word and a blank"},
        {87, "copy abc d", 6, "copy d", 5, "Ctrl+W inside a word deletes all of it and a blank"},
        {8, "copy abc", 8, "copy ", 5, "Ctrl+Backspace at the end deletes the last word"},
        {8, "copy   ", 7, "  ", 0, "blanks before the caret lead to the word before them"},
        {84, "copy   ab", 4, "copy   ", 7, "Ctrl+T skips blanks and deletes the next word"},
        {75, "copy a b", 5, "copy ", 5, "Ctrl+K cuts at the caret"},
        {76, "copy", 2, "copy", 2, "other keys change nothing"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        std::string text = r.text;
        int caret = r.caret;
        CmdLineEditKey(r.key, text, caret);
        EXPECT_EQ(text, r.after);
        EXPECT_EQ(caret, r.caretAfter);
    }
    TKORVANE& f = Make();
    f.CmdLine->SetText("copy a");
    WORD key = 87;
    f.CmdLineKeyDown(key, ssCtrl | ssShift);   // only plain Ctrl counts
    EXPECT_EQ(key, 87);
    EXPECT_EQ(f.CmdLine->Text(), "copy a");
    char32_t c = 13;
    // Setting the character to 0 swallows Enter, so that the edit control does not handle it as
    // well.
    f.CmdLineKeyPress(c);
    EXPECT_EQ(c, 0u);
}

TEST_F(MainForm_, CloseRemovesAnEmptyTempFolderAndSavesPathsAndHistory)
{
    TKORVANE& f = Make();
    const std::string temp = ArchiveTempDirName();
    ASSERT_FALSE(temp.empty());
    FsMkDir(temp.c_str());
    ASSERT_TRUE(FsExists(temp.c_str()));
    std::vector<DWORD> helperKinds;
    // A window with the class and title of the Properties program stands for it and notes the
    // dwData of what it is sent. Its handler refers to helperKinds, so the window is destroyed
    // before the test ends.
    const HWND helper = kvwin::CreateHandle(kPropertiesClass, kPropertiesTitle, [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_COPYDATA)
            helperKinds.push_back(static_cast<DWORD>(reinterpret_cast<const COPYDATASTRUCT*>(l)->dwData));
        return msg == WM_COPYDATA ? 0 : DefWindowProc(h, msg, w, l);
    });
    SetPanelPath(1, "C:\\");
    f.CmdLine->AddItem("make");
    bool canClose = false;
    f.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(ClosingStarted, 1);
    EXPECT_EQ(helperKinds, std::vector<DWORD>{kPropertiesQuit}) << "the Properties program quits too";
    DestroyWindow(helper);
    EXPECT_FALSE(FsExists(temp.c_str()));
    EXPECT_EQ(Key("left", "path"), "C:\\");
    EXPECT_EQ(Key("Command line history", "0"), "make");
}

TEST_F(MainForm_, CloseKeepsAFullTempFolderAndIsRefusedDuringACopy)
{
    TKORVANE& f = Make();
    const std::string temp = ArchiveTempDirName();
    FsMkDir(temp.c_str());
    const std::string file = temp + "\\kept.txt";
    FsClose(FsCreate(file.c_str()));
    // A copy shows the progress window.
    ProgressActive = 1;
    bool canClose = true;
    f.FormCloseQuery(canClose);
    // A refused close must leave nothing behind: no closing flag and no saved path. The same form
    // can then close once the copy is over.
    EXPECT_FALSE(canClose);
    EXPECT_EQ(ClosingStarted, 0);
    EXPECT_EQ(Key("left", "path"), "<absent>");
    ProgressActive = 0;
    f.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(FsExists(file.c_str()));
}

TEST_F(MainForm_, AsTheShellTheCloseAsksText39AndNeverClosesItself)
{
    char module[MAX_PATH];
    // system.ini has to name the running program as the shell, so the entry is made from the
    // module's name without its folders. If there were no backslash, npos + 1 is 0 and the whole
    // name stays.
    GetModuleFileName(0, module, MAX_PATH);
    const std::string name = std::string(module).substr(std::string(module).find_last_of('\\') + 1);
    WritePrivateProfileString("boot", "shell", name.c_str(), "system.ini");
    IsShell = 1;
    TKORVANE& f = Make();
    std::string asked;
    // Both answers leave canClose false: even OK does not let the form close this way.
    for (int answer : {IDCANCEL, IDOK}) {
        kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
            asked = text;
            return answer;
        });
        bool canClose = true;
        f.FormCloseQuery(canClose);
        EXPECT_FALSE(canClose);
        EXPECT_EQ(asked, LangStr(39));
        EXPECT_EQ(ClosingStarted, 0);
    }
    IsShell = 0;
    WritePrivateProfileString("boot", "shell", nullptr, "system.ini");
}

TEST_F(MainForm_, StartedAsANewUserTheFormOpensOnTheHomeFolderAndCloses)
{
    TKORVANE& f = Make();
    EXPECT_EQ(FindWindow("TKORVANE", nullptr), f.Handle());
    EXPECT_EQ(std::string(GetPanelDir(LeftPanel)), "c:\\");
    EXPECT_EQ(std::string(GetPanelDir(RightPanel)), "c:\\");
    // Both panels get their controls; their first reading is posted and lists the home folder.
    EXPECT_EQ(PanelState[LeftPanel].Controls.List, f.LeftList);
    EXPECT_EQ(PanelState[RightPanel].Controls.DriveCombo, f.RightDrives);
    // Made after the form but before its posted messages run, so finding them proves that the
    // first reading had not happened yet.
    std::filesystem::create_directories(world.home + "/projects");
    std::ofstream(world.home + "/notes.txt") << "x";
    kvwin::ProcessMessages();
    for (PanelSide side : {LeftPanel, RightPanel}) {
        SCOPED_TRACE(side);
        const tfilecollection* list = PanelFileList(side);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(PanelListCount(side), list->Count());
        std::vector<std::string> names;
        for (int i = 0; i < list->Count(); ++i)
            names.push_back(list->At(i)->Name);
        EXPECT_NE(std::find(names.begin(), names.end(), "projects"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "notes.txt"), names.end());
    }
    // The cursor keys move the cursor of the list that has them.
    const int before = PanelListCaretIndex(LeftPanel);
    SendMessage(f.LeftList->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), before + 1);
    SendMessage(f.LeftList->Handle(), WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), PanelListCount(LeftPanel) - 1);
    // KV_SCREENSHOT names a PNG file that receives the form as it looks now (for a person's eye).
    if (const char* shot = std::getenv("KV_SCREENSHOT"); shot != nullptr && shot[0] != '\0')
        EXPECT_TRUE(f.Widget()->grab().save(QString::fromLocal8Bit(shot)));
    // The built-in menu: Start holds its two Change items; unavailable items are gone.
    ASSERT_NE(f.StartItem(), nullptr);
    ASSERT_EQ(f.StartItem()->Count(), 2);
    EXPECT_EQ(f.StartItem()->Items(0)->Tag, 700);
    EXPECT_EQ(f.StartItem()->Items(1)->Tag, 900);
    SendMessage(f.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(ClosingStarted, 1);
    EXPECT_FALSE(f.Visible());
    EXPECT_NE(Key("right", "path"), "<absent>");
}

TEST_F(MainForm_, ASideSavedInTheBriefViewStartsInIt)
{
    // A value of 0 means brief. The list then has columns set, while the full view keeps Columns
    // at 0, one entry per row.
    Put("left", "ShowAllDetails", "0");
    TKORVANE& f = Make();
    EXPECT_EQ(PanelState[LeftPanel].ViewMode, vmBrief);
    EXPECT_NE(f.LeftList->Columns(), 0);   // many columns
    EXPECT_EQ(PanelState[RightPanel].ViewMode, vmFull);
    EXPECT_EQ(f.RightList->Columns(), 0);
}

TEST_F(MainForm_, CommandsWithoutADispatcherSayNotImplemented)
{
    TKORVANE& f = Make();
    std::string shown;
    kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        shown = text;
        return IDOK;
    });
    SendMessage(f.Handle(), WM_EXECCOMMAND, 12345, 0);   // a number without a row
    EXPECT_EQ(shown, "Function not implemented!");
    shown.clear();
    // Layout toggles are the form's own: 2910 twice leaves [Layout] CmdLine as it was.
    SendMessage(f.Handle(), WM_EXECCOMMAND, 2910, 0);
    EXPECT_EQ(LayoutFlags.CmdLine, 0);
    SendMessage(f.Handle(), WM_EXECCOMMAND, 2910, 0);
    EXPECT_EQ(LayoutFlags.CmdLine, 1);
    EXPECT_EQ(Key("Layout", "CmdLine"), "1");
    EXPECT_TRUE(shown.empty());
}

TEST_F(MainForm_, RereadIsDroppedOnceClosingStartedAndNeverNested)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    // The left panel shows an archive that is damaged afterwards: its read reports it in a box,
    // and while the box is open a re-read posted earlier comes along.
    ASSERT_EQ(std::system(("cd '" + world.home + "' && echo x > m.txt && zip -q a.zip m.txt").c_str()), 0);
    ShowPathInPanel(LeftPanel, "c:\\a.zip", 0, 0, false);
    ASSERT_GT(PanelFileList(LeftPanel)->ArchivePathLen, 0);
    // Overwrites the archive in place with bytes that are no zip, while the panel still shows it.
    std::ofstream(world.home + "/a.zip", std::ios::trunc) << std::string(3000, 'z');
    static int boxes = 0;
    boxes = 0;
    // Running messages inside the box lets the posted re-read arrive in the middle of the first
    // one. If it were let in, it would meet the same damaged archive and show another box, so
    // boxes would go past 1.
    kvwin::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) {
        ++boxes;
        kvwin::ProcessMessages();   // the posted re-read is handled inside the read
        return IDOK;
    });
    PostMessage(f.Handle(), WM_REREADPANELS, 1, 0);
    f.RereadPanels(1, 0);
    EXPECT_EQ(boxes, 1) << "the nested re-read is refused";
    std::ofstream(world.home + "/late.txt") << "x";
    ClosingStarted = 1;
    f.RereadPanels(3, 0);
    ClosingStarted = 0;
    EXPECT_LT(PanelFileList(LeftPanel)->FindName(-1, "late.txt"), 0) << "nothing is read once closing started";
}

}  // namespace

namespace {

// The same fixture under another name, so the connection tests form a suite of their own.
class MainFormConnections : public MainForm_ {};

TEST_F(MainFormConnections, TheToolbarComesWithAConnectionAndKeepsTheLog)
{
    TKORVANE& f = Make();
    // The connections' part of the program's start; a slot made as a connection makes it.
    InstallRemoteSeams();
    // Connections get a recording transport, so no network is touched.
    SetTransportFactory([](TransportKind) {
        return std::unique_ptr<TProtoFtp>(std::make_unique<kvtest::RecordingTransport>());
    });
    EXPECT_EQ(CreateFtpToolbar(), 0);
    EXPECT_EQ(FtpToolbar.bar, nullptr);   // no connection: no bar
    ASSERT_TRUE(CreateSlotConnection(0, f.Handle(), false, false));
    // Logged before the bar exists; the same line is still in the list after the bar has gone.
    SendMessage(f.Handle(), WM_FTPLOGLINE, 0, reinterpret_cast<LPARAM>("230 logged in"));
    CreateFtpToolbar();
    ASSERT_NE(FtpToolbar.bar, nullptr);
    EXPECT_EQ(FtpToolbar.modeLabel->Caption(), "Transfer mode");
    EXPECT_EQ(FtpToolbar.disconnect->Caption(), "Disconnect");
    ASSERT_EQ(FtpToolbar.modeBox->ItemCount(), 3);
    EXPECT_EQ(FtpToolbar.modeBox->ItemIndex(), 1);   // binary by default
    EXPECT_TRUE(f.LogList()->Visible());
    // The panels move down by the bar's height.
    EXPECT_GE(f.LeftPanel->Top(), FtpToolbar.bar->Top() + FtpToolbar.bar->Height());
    // While a connection remains, the bar stays.
    EXPECT_NE(RemoveFtpToolbar(), 0);
    ASSERT_NE(FtpToolbar.bar, nullptr);
    // The order counts: with the slot still in use RemoveFtpToolbar keeps the bar and returns
    // non-zero, and after it is freed the same call takes the bar away.
    FreeSlotConnection(0);
    EXPECT_EQ(RemoveFtpToolbar(), 0);
    EXPECT_EQ(FtpToolbar.bar, nullptr);
    EXPECT_EQ(f.LogLines(), (std::vector<std::string>{"230 logged in"}));
    EXPECT_FALSE(f.LogList()->Visible());
}

TEST_F(MainFormConnections, TheLogFileTakesTheNextFreeName)
{
    const std::string folder = "C:\\tmp\\_kv";
    FsMkDir(folder.c_str());
    // The function offers a name and does not create the file, so a name has to be made before the
    // next is offered: .txt, then .000, then .001.
    EXPECT_EQ(FtpLogFileName(folder), folder + "\\kdftplog.txt");
    FsClose(FsCreate((folder + "\\kdftplog.txt").c_str()));
    EXPECT_EQ(FtpLogFileName(folder), folder + "\\kdftplog.000");
    FsClose(FsCreate((folder + "\\kdftplog.000").c_str()));
    EXPECT_EQ(FtpLogFileName(folder), folder + "\\kdftplog.001");
}

TEST_F(MainFormConnections, AShownLogGoesToItsFileAndItsViewerIsRemembered)
{
    TKORVANE& f = Make();
    SendMessage(f.Handle(), WM_FTPLOGLINE, 0, reinterpret_cast<LPARAM>("one"));
    SendMessage(f.Handle(), WM_FTPLOGLINE, 0, reinterpret_cast<LPARAM>("two"));
    f.FtpLogClick();
    ASSERT_EQ(ViewerWindowList.size(), 1u);
    const std::string shown = ViewerGiven(ViewerWindowList[0]);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], '\t') << "the viewer deletes the log's copy when it closes";
    char text[64] = {};
    // The name has a tab in front as a mark, so the file is opened from the second character on.
    const FsHandle h = FsOpen(shown.c_str() + 1, 0);
    WORD got = 0;
    FsRead(h, text, sizeof text - 1, got);
    FsClose(h);
    EXPECT_STREQ(text, "one\r\ntwo\r\n");
    SendMessage(f.Handle(), WM_RELEASEHWNDITEM, static_cast<WPARAM>(ViewerWindowList[0]), 0);
    EXPECT_TRUE(ViewerWindowList.empty());
    CloseViewers();
}

TEST_F(MainFormConnections, AFiredTimerDoesNotFireAgain)
{
    TKORVANE& f = Make();
    f.SetTimerRunning(2, true);
    // A Windows timer goes on until it is stopped, so the handler itself has to stop it. The
    // message is sent by hand and no delay has to pass.
    SendMessage(f.Handle(), WM_TIMER, 2, 0);
    EXPECT_FALSE(f.TimerRunning(2));
}

}  // namespace

namespace {

class MainFormBars : public MainForm_ {};

TEST_F(MainFormBars, AButtonBarNeedsItsFileAndButtons)
{
    ShipCommandList();
    Put("Buttonbar", "Buttonbar", "C:\\my.bar");
    TKORVANE& f = Make();
    EXPECT_EQ(f.ButtonBar(), nullptr);          // no bar file
    // The shipped bar, first with its count at 0.
    std::filesystem::copy_file(std::string(KV_PROGRAM_DIR) + "/default.bar", world.home + "/my.bar");
    // Read before the key is set to 0, so the shipped number can be put back and compared with
    // Count.
    const std::string count = std::to_string(GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, "C:\\my.bar"));
    WritePrivateProfileString("Buttonbar", "Buttoncount", "0", "C:\\my.bar");
    f.CreateButtonBar();
    EXPECT_EQ(f.ButtonBar(), nullptr);          // no buttons
    WritePrivateProfileString("Buttonbar", "Buttoncount", count.c_str(), "C:\\my.bar");
    // Lays the form out again now that the file has buttons; no direct call of CreateButtonBar is
    // needed.
    f.ArrangeControls();
    f.FormResize();
    ASSERT_NE(f.ButtonBar(), nullptr);
    auto* bar = dynamic_cast<TButtonBar*>(f.ButtonBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(std::to_string(bar->Count()), count);
    EXPECT_EQ(bar->BarFile(), "C:\\my.bar");
    EXPECT_EQ(bar->ButtonSize(), 29);  // the settings' default height
    EXPECT_EQ(f.ButtonBar()->Top(), f.ClientTop() + 2);   // under its separator line
    EXPECT_GT(f.LeftPanel->Top(), f.ButtonBar()->Top() + f.ButtonBar()->Height());
    SendMessage(f.Handle(), WM_EXECCOMMAND, 2901, 0);      // the switch takes the bar away
    EXPECT_EQ(f.ButtonBar(), nullptr);
    EXPECT_EQ(Key("Layout", "ButtonBar"), "0");
}

TEST_F(MainFormBars, ASizedHeaderMovesTheColumnStops)
{
    TKORVANE& f = Make();
    ColumnStops.e = 10;
    const int widths[] = {100, 40, 60, 80, 30};
    for (int i = 0; i < 5; ++i)
        f.LeftHeader->SetSectionWidth(i, widths[i]);
    ColumnWidthsChanged = 0;
    // The stops are running sums of the widths 100, 40, 60 and 80. e ends 2 pixels short of the
    // first section, at 98; t[1] is 100 + 40 plus E; t[2] is 200 and t[3] 280, both without E.
    f.HeaderSized(1);
    const int E = CharUnitsToPixels(28);
    EXPECT_EQ(ColumnStops.e, 98);
    EXPECT_EQ(ColumnStops.t[1], 140 + E);
    EXPECT_EQ(ColumnStops.t[2], 60 + 140);
    EXPECT_EQ(ColumnStops.t[3], 80 + 200);
    EXPECT_EQ(ColumnWidthsChanged, 1);
    // The other side's header takes over the widths of the one that was sized; the last section is
    // not compared.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.RightHeader->SectionWidth(i), widths[i]) << i;
}

}  // namespace
