// F3 and F4 as a user meets them: which files reach the internal viewer, how an outside viewer's
// or the editor's command line is made, and what happens to the copies of archive members.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/arctemp.h"
#include "foundation/langunit.h"
#include "mainwin/maintimer.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "panels/dropactions.h"
#include "platform/host/hostpath.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"
#include "mainwin/realform.h"
#include "toolrun.h"
#include "viewer/viewlaunch.h"
#include "viewer/viewedfiles.h"

namespace {

using realform::Stroke;

// Where a window of the shell's Quick View program stands before the program places it (its title
// bar on the screen).
const QRect kAside(10, 40, 100, 80);

// A window of the shell's Quick View program showing a file, as it stands on the desktop.
struct QuickViewWindow {
    explicit QuickViewWindow(const std::string& title)
    {
        widget.setAttribute(Qt::WA_ShowWithoutActivating);
        widget.setGeometry(kAside);
        handle = kvwin::CreateHandle("Fileviewer", title.c_str(),
                                     [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }, 0,
                                     &widget);
        widget.show();
    }
    ~QuickViewWindow() { DestroyWindow(handle); }
    QuickViewWindow(const QuickViewWindow&) = delete;
    QuickViewWindow& operator=(const QuickViewWindow&) = delete;
    QWidget widget;
    HWND handle = 0;
};

class ViewLaunch : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        MakeRecorder("rec");
        MakeRecorder("rec2");
    }
    void TearDown() override
    {
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        CloseViewers();
        RealFormTest::TearDown();
    }
    // The program as the user starts it; what its viewer windows are given is read from them.
    void StartWithViewer()
    {
        Start();
    }
    // The program started with the viewer, the left panel on ftp://me@host/pub (served from the
    // home folder's "served/pub" by a recording transport), opened by Ctrl+N; r.txt must be there.
    void StartOnTheServersFolder()
    {
        StartWithViewer();
        SetTransportFactory([this](TransportKind) {
            return std::unique_ptr<TProtoFtp>(std::make_unique<kvtest::RecordingTransport>(Host("served")));
        });
        AnswerNextDialog({"ftp://me@host/pub", Stroke(Qt::Key_Return)});
        Press(Qt::Key_N, Qt::ControlModifier);
        Settle();
        ASSERT_NE(RowOf(LeftPanel, "r.txt"), -1) << "the server's folder is shown";
    }
    void Configure(const char* section, const char* key, const char* value)
    {
        WritePrivateProfileString(section, key, value, SettingsFilePath);
    }
    // A program that writes each of its arguments on a line of bin/<name>.out; the file appears
    // whole (renamed into place from a file of its own run), so a reader never sees it half
    // written, even while another run of it writes.
    void MakeRecorder(const std::string& name)
    {
        Write("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.$$.part\" && "
                             "mv \"$0.$$.part\" \"$0.out\"\n");
        std::filesystem::permissions(Host("bin/" + name), std::filesystem::perms::owner_all);
    }
    // The arguments the recorder got, once it has run; its record is taken away for the next run.
    std::vector<std::string> Recorded(const std::string& name)
    {
        const std::string out = "bin/" + name + ".out";
        QDeadlineTimer deadline(20000);
        while (!Exists(out) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::vector<std::string> lines;
        const std::string text = Exists(out) ? Read(out) : "<not run>\n";
        std::filesystem::remove(Host(out));
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    // The shell's Quick View program c:\\bin\\qv, registered for the extension key given (".txt";
    // nullptr: for none).
    void RegisterQuickView(const char* extensionKey)
    {
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "QuickView\\shell\\open\\command", REG_SZ, "c:\\bin\\qv", 0),
                  ERROR_SUCCESS);
        for (const char* old : {".txt", ".TXT", ".doc"})
            (void)RegDeleteKey(HKEY_CLASSES_ROOT, (std::string("QuickView\\") + old).c_str());
        HKEY key = 0;
        if (extensionKey != nullptr) {
            ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, (std::string("QuickView\\") + extensionKey).c_str(), &key),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
    }
    // The Windows version the platform plays (platform.ini [Windows] Version), taken in as the
    // program does at its start.
    void PlayWindows(const std::string& version)
    {
        const std::string ini = world.root + "/config/korvane/platform.ini";
        std::ifstream in(ini);
        std::string text(std::istreambuf_iterator<char>(in), {});
        const size_t at = text.find("Version=");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find('\n', at) - at, "Version=" + version);
        std::ofstream(ini) << text;
        InitWindowsVersionFlags();
    }
    std::string LeftFolder() const { return PanelPath(LeftPanel) + (PanelPath(LeftPanel).back() == '\\' ? "" : "\\"); }
    void Zip(const std::string& archive, const std::string& folder, const std::vector<std::string>& members)
    {
        std::string command = "cd '" + Host(folder) + "' && zip -q '" + Host(archive) + "'";
        for (const std::string& m : members)
            command += " '" + m + "'";
        int status = -1;
        kvtest::ToolOutput(command, &status);
        ASSERT_EQ(status, 0) << command;
    }
};

// Viewertype 1: F3 shows the selection (or the cursor file), Shift+F3 the cursor file, Alt+F3 the
// outside viewer; 1006 on a user's key always the cursor file; only folders give "No files selected!".
TEST_F(ViewLaunch, F3ChoosesTheFilesAndTheViewerByItsKeys)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        Write(std::string("left/") + name, name);
    std::filesystem::create_directories(Host("left/sub"));
    Configure("Configuration", "Viewer", "c:\\bin\\rec");
    Configure("Shortcuts", "CS+F3", "cm_ViewInternal");
    ShipCommandList();
    StartWithViewer();
    const std::string left = LeftFolder();
    CursorTo("a.txt");
    Press(Qt::Key_F3);
    EXPECT_EQ(TakeViewed(), std::vector<std::string>{left + "a.txt"});
    CursorTo("b.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);   // b and c selected, the cursor on the row after c
    Press(Qt::Key_F3);
    EXPECT_EQ(TakeViewed(), std::vector<std::string>{left + "b.txt\tc.txt"});
    CursorTo("a.txt");
    Press(Qt::Key_F3, Qt::ShiftModifier);
    Press(Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(TakeViewed(), (std::vector<std::string>{left + "a.txt", left + "a.txt"}));
    Press(Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(Recorded("rec"), std::vector<std::string>{Host("left/a.txt")});

    // Only folders chosen: they are deselected and nothing opens.
    CursorTo("b.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);   // b and c unselected again
    CursorTo("sub");
    Press(Qt::Key_Insert);
    CloseViewers();
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F3);
    EXPECT_TRUE(ViewedTexts().empty());
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find(LangStr(51)), std::string::npos) << answeredTexts[0];
    EXPECT_TRUE(SelectedNames(LeftPanel).empty());
}

// Which viewer F3 opens, and on what, by the viewer type (0, 1, 2) and the modifier keys held: the
// selection (b, c) or the cursor file (a) in the internal viewer, or a in the outside viewer.
TEST_F(ViewLaunch, TheViewerTypeAndTheKeysChooseTheRoad)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        Write(std::string("left/") + name, name);
    Configure("Configuration", "Viewer", "c:\\bin\\rec");
    StartWithViewer();
    CursorTo("b.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    CursorTo("a.txt");
    const std::string selection = LeftFolder() + "b.txt\tc.txt", cursor = LeftFolder() + "a.txt";
    const std::string outside = "outside";
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    struct Row {
        WORD type;
        Qt::KeyboardModifiers keys;
        std::string opened;
    };
    const std::vector<Row> rows = {
        {0, none, cursor},  {0, shift, selection}, {0, alt, outside}, {0, shift | alt, cursor},
        {1, none, selection}, {1, shift, cursor},  {1, alt, outside}, {1, shift | alt, cursor},
        {2, none, outside}, {2, shift, selection}, {2, alt, cursor},  {2, shift | alt, cursor},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(int(row.keys)));
        Viewertype = row.type;   // as the options dialog keeps it
        CloseViewers();
        Press(Qt::Key_F3, row.keys);
        if (row.opened == outside) {
            EXPECT_EQ(Recorded("rec"), std::vector<std::string>{Host("left/a.txt")});
            EXPECT_TRUE(ViewedTexts().empty());
        } else {
            EXPECT_EQ(ViewedTexts(), std::vector<std::string>{row.opened});
        }
    }
    EXPECT_FALSE(Exists("bin/rec.out")) << "the outside viewer ran only where it should";
}

// The selection's names, one byte more for each, may take 64,700 bytes (with the list's own 300,
// 65,000); one byte more is refused with "Too many files selected!" and nothing opens.
TEST_F(ViewLaunch, ASelectionOfNamesUpTo65000BytesOpens)
{
    auto nameOf = [](int i, size_t length) {
        std::string name = "f" + std::to_string(1000 + i);
        return name + std::string(length - name.size(), 'x');
    };
    for (int i = 0; i < 260; ++i)
        Write("left/" + nameOf(i, i < 200 ? 249 : 244), "x");   // 200 * 250 + 60 * 245 = 64,700
    StartWithViewer();
    Press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(SelectedNames(LeftPanel).size(), 260u);
    // An answer waits in case a box comes up: it serves the refusal below when none does here.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F3);
    EXPECT_EQ(UnusedAnswers(), 1u) << "no box";
    const std::vector<std::string> viewed = TakeViewed();
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(std::count(viewed[0].begin(), viewed[0].end(), '\t'), 259);

    std::filesystem::rename(Host("left/" + nameOf(0, 249)), Host("left/" + nameOf(0, 250)));
    Press(Qt::Key_F2);
    Press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(SelectedNames(LeftPanel).size(), 260u);
    Press(Qt::Key_F3);
    EXPECT_TRUE(ViewedTexts().empty());
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find(LangStr(115)), std::string::npos) << answeredTexts[0];
}

// Viewertype 2: the outside viewer's command table. "%1" (also in quotes, with options around it),
// no "%1", an [Extensions] line with its "^" document part, and "none" there or as the viewer;
// a name with blanks, ";", "$" and a quote arrives as one argument.
TEST_F(ViewLaunch, TheOutsideViewersCommandTakesTheFileWhole)
{
    const std::string name = "it's a;$b c.txt";
    Write("left/" + name, "x");
    Write("left/plain", "x");
    Configure("Configuration", "Viewertype", "2");
    struct Row {
        const char* viewer;
        const char* extension;   // [Extensions] txt, nullptr for none
        const char* file;
        const char* program;     // the recorder that runs, nullptr for the internal viewer
        std::vector<std::string> args;   // "@" stands for the file's host path
    };
    const std::vector<Row> rows = {
        {"c:\\bin\\rec %1", nullptr, name.c_str(), "rec", {"@"}},
        {"c:\\bin\\rec -a \"%1\" -b", nullptr, name.c_str(), "rec", {"-a", "@", "-b"}},
        {"c:\\bin\\rec -a %1 -b", nullptr, name.c_str(), "rec", {"-a", "@", "-b"}},
        {"c:\\bin\\rec -x", nullptr, name.c_str(), "rec", {"-x", "@"}},
        {"c:\\bin\\rec", "c:\\bin\\rec2 -v ^.txt", name.c_str(), "rec2", {"-v", "@"}},
        {"c:\\bin\\rec", "c:\\bin\\rec2 %1", "plain", "rec", {"@"}},
        {"c:\\bin\\rec", "none", name.c_str(), nullptr, {}},
        {"none", nullptr, name.c_str(), nullptr, {}},
    };
    StartWithViewer();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.viewer) + " / " + (row.extension ? row.extension : "-") + " / " + row.file);
        // What the options dialog's Edit/View page keeps: the viewer in memory, the lines of
        // [Extensions] read at each use.
        ViewerProgram = row.viewer;
        Configure("Extensions", "txt", row.extension);
        CloseViewers();
        CursorTo(row.file);
        Press(Qt::Key_F3);
        if (row.program == nullptr) {
            EXPECT_EQ(ViewedTexts(), std::vector<std::string>{LeftFolder() + row.file});
        } else {
            std::vector<std::string> expected = row.args;
            for (std::string& a : expected)
                if (a == "@")
                    a = Host(std::string("left/") + row.file);
            EXPECT_EQ(Recorded(row.program), expected);
            EXPECT_TRUE(ViewedTexts().empty());
        }
    }
}

// Without long names a command line over 119 characters is refused with the start error, never
// cut into another command; a shorter one starts.
TEST_F(ViewLaunch, ALongCommandLineWithoutLongNamesIsRefused)
{
    Write("left/a.txt", "x");
    Configure("Configuration", "UseLongNames", "0");
    Configure("Configuration", "Viewertype", "2");
    StartWithViewer();
    ASSERT_EQ(LongNameMode, 0);
    const std::string options(100, 'o');
    const std::string name = Names(LeftPanel).back();
    ViewerProgram = "c:\\bin\\rec -" + options;   // with the file: 120 characters and more
    CursorTo(name);
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F3);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find(LangStr(30012)), std::string::npos) << answeredTexts[0];
    Settle();
    EXPECT_FALSE(Exists("bin/rec.out")) << "nothing started";
    ViewerProgram = "c:\\bin\\rec -" + options.substr(0, 80);
    Press(Qt::Key_F3);
    const std::vector<std::string> args = Recorded("rec");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "-" + options.substr(0, 80));
}

// F4 gives the editor the cursor file; a name without a dot goes with one, so the editor adds no
// extension of its own.
TEST_F(ViewLaunch, F4HandsTheFileToTheEditor)
{
    Write("left/a", "x");
    Write("left/it's a;$b c.txt", "x");
    Configure("Configuration", "Editor", "c:\\bin\\rec -e");
    StartWithViewer();
    CursorTo("a");
    Press(Qt::Key_F4);
    EXPECT_EQ(Recorded("rec"), (std::vector<std::string>{"-e", Host("left/a") + "."}));
    CursorTo("it's a;$b c.txt");
    Press(Qt::Key_F4);
    EXPECT_EQ(Recorded("rec"), (std::vector<std::string>{"-e", Host("left/it's a;$b c.txt")}));
}

// Shift+F4 asks for a name and makes the file when it is not there (a name without a dot gets
// one); a file that is there is never emptied, even when it cannot be opened for writing.
TEST_F(ViewLaunch, ShiftF4EditsANewFileAndLeavesAnExistingOneAlone)
{
    Write("left/keep.txt", "kept");
    std::filesystem::permissions(Host("left/keep.txt"), std::filesystem::perms::owner_read);
    Configure("Configuration", "Editor", "c:\\bin\\rec");
    StartWithViewer();
    AnswerNextDialog({Stroke(Qt::Key_A, Qt::ControlModifier), "new", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "Shift+F4 asked for the name";
    EXPECT_EQ(Recorded("rec"), std::vector<std::string>{Host("left/new.")});
    EXPECT_TRUE(Exists("left/new.")) << "made empty";
    AnswerNextDialog({Stroke(Qt::Key_A, Qt::ControlModifier), "keep.txt", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(Recorded("rec"), std::vector<std::string>{Host("left/keep.txt")});
    EXPECT_EQ(Read("left/keep.txt"), "kept");
    std::filesystem::permissions(Host("left/keep.txt"), std::filesystem::perms::owner_all);
}

// The F3 and F4 buttons clicked with the mouse: Shift on F3 views the cursor file alone.
TEST_F(ViewLaunch, TheButtonsViewAndEdit)
{
    Write("left/a.txt", "a");
    Write("left/b.txt", "b");
    Configure("Configuration", "Editor", "c:\\bin\\rec");
    StartWithViewer();
    CursorTo("a.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    CursorTo("a.txt");
    QTest::mouseClick(Korvane->idbList->Widget(), Qt::LeftButton);
    Settle();
    QTest::mouseClick(Korvane->idbList->Widget(), Qt::LeftButton, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(ViewedTexts(), (std::vector<std::string>{LeftFolder() + "a.txt\tb.txt", LeftFolder() + "a.txt"}));
    QTest::mouseClick(Korvane->idbEdit->Widget(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Recorded("rec"), std::vector<std::string>{Host("left/a.txt")});
}

// A drop of the selection on the F3 button views the dropped files.
TEST_F(ViewLaunch, ADropOnTheViewButtonViewsTheSelection)
{
    Write("left/a.txt", "a");
    Write("left/b.txt", "b");
    StartWithViewer();
    CursorTo("a.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    const TControl* button = Korvane->idbList;
    const TPoint centre = button->ClientToScreen(TPoint{button->Width() / 2, button->Height() / 2});
    DropInsideMainWindow(Korvane->Handle(), 10, POINT{centre.x, centre.y});
    EXPECT_EQ(ViewedTexts(), std::vector<std::string>{LeftFolder() + "a.txt\tb.txt"});
}

// F3 on a member of a ZIP made by zip: the outside viewer gets a copy in the temporary folder,
// which is gone once the viewer has ended; the internal viewer gets a copy marked temporary. F4
// there asks first (text 171); No starts nothing.
TEST_F(ViewLaunch, F3AndF4InAZipWorkOnTemporaryCopies)
{
    Write("pack/m.txt", "member");
    Write("pack/n.txt", "n");
    Zip("left/a.zip", "pack", {"m.txt", "n.txt"});
    Configure("Configuration", "Viewertype", "2");
    Configure("Configuration", "Viewer", "c:\\bin\\rec");
    Configure("Configuration", "Editor", "c:\\bin\\rec2");
    const std::string zipped = Read("left/a.zip");
    StartWithViewer();
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "m.txt"), -1) << "Enter opened the archive";
    CursorTo("m.txt");
    Press(Qt::Key_F3);
    const std::vector<std::string> args = Recorded("rec");
    ASSERT_EQ(args.size(), 1u);
    const auto temp = kvhost::HostPathOf(GetArchiveTempDir());
    ASSERT_TRUE(temp.has_value());
    EXPECT_EQ(args[0].rfind(*temp, 0), 0u) << args[0] << " lies in " << *temp;
    EXPECT_EQ(std::filesystem::path(args[0]).filename(), "m.txt");
    QDeadlineTimer deadline(20000);
    while (!TempCopies().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(TempCopies().empty()) << "the copy is deleted once the viewer has ended";
    EXPECT_EQ(Read("pack/m.txt"), "member");

    Press(Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_EQ(ViewedTexts().size(), 1u);
    EXPECT_EQ(ViewedTexts()[0].substr(0, 1), "\t") << "the copy's folder is temporary";
    const auto copy = kvhost::HostPathOf(ViewedTexts()[0].substr(1));
    ASSERT_TRUE(copy.has_value());
    std::ifstream in(*copy);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "member");
    CloseViewers();

    // Shift+F3 on a selection of members: unpacked together into a private folder of their own.
    CursorTo("m.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    Press(Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_EQ(ViewedTexts().size(), 1u);
    const size_t first = ViewedTexts()[0].find('\t', 1);
    ASSERT_NE(first, std::string::npos) << ViewedTexts()[0];
    EXPECT_EQ(ViewedTexts()[0].substr(first + 1), "n.txt");
    const std::string folder = ViewedTexts()[0].substr(1, ViewedTexts()[0].rfind('\\', first));
    EXPECT_NE(folder, GetArchiveTempDir()) << "a folder of their own";
    for (const char* member : {"m.txt", "n.txt"}) {
        const auto host = kvhost::HostPathOf(folder + member);
        ASSERT_TRUE(host.has_value());
        std::ifstream file(*host);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), std::string(member) == "m.txt" ? "member" : "n");
    }
    CloseViewers();   // the viewer deletes its copies

    CursorTo("m.txt");
    AnswerNextDialog({Stroke(Qt::Key_N)});
    Press(Qt::Key_F4);
    EXPECT_EQ(UnusedAnswers(), 0u) << "F4 asked";
    ASSERT_FALSE(answeredTexts.empty());
    EXPECT_NE(answeredTexts.back().find(LangStr(171)), std::string::npos) << answeredTexts.back();
    Settle();
    EXPECT_FALSE(Exists("bin/rec2.out")) << "No starts nothing";

    // Yes: the editor gets a copy, which goes once the editor has ended; the archive is as it was.
    AnswerNextDialog({Stroke::Click("Yes")});
    Press(Qt::Key_F4);
    EXPECT_EQ(UnusedAnswers(), 0u) << "F4 asked";
    const std::vector<std::string> edited = Recorded("rec2");
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].rfind(*temp, 0), 0u) << edited[0];
    EXPECT_EQ(std::filesystem::path(edited[0]).filename(), "m.txt");
    QDeadlineTimer end(20000);
    while (!TempCopies().empty() && !end.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(TempCopies().empty()) << "the copy is deleted once the editor has ended";
    EXPECT_EQ(Read("left/a.zip"), zipped) << "the archive is untouched";
}

// The viewer's File menu offers "Open..." for a file of a folder, never while it shows temporary
// copies (another file opened there would leave the copies behind when the viewer closes); the
// copies are gone once the viewer is closed.
TEST_F(ViewLaunch, AViewerOfTemporaryCopiesOffersNoOtherFile)
{
    Write("pack/m.txt", "member");
    Zip("left/a.zip", "pack", {"m.txt"});
    Write("left/plain.txt", "plain");
    StartWithViewer();
    struct Case {
        const char* name;
        bool inArchive;
        bool openOffered;
    };
    for (const Case& c : {Case{"plain.txt", false, true}, Case{"m.txt", true, false}}) {
        SCOPED_TRACE(c.name);
        if (c.inArchive) {
            CursorTo("a.zip");
            Press(Qt::Key_Return);
        }
        CursorTo(c.name);
        Press(Qt::Key_F3);
        ASSERT_EQ(ViewerWindowList.size(), 1u);
        QDeadlineTimer shown(20000);
        while (QGuiApplication::focusWindow() == MainWindow() && !shown.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_NE(QGuiApplication::focusWindow(), MainWindow()) << "the viewer has the keys";
        // The user opens the viewer's File menu and looks at "Open...".
        PressInFocusWindow(Qt::Key_F, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Alt+F opened no menu";
        std::optional<bool> offered;
        for (QAction* a : menu->actions())
            if (a->text().remove('&').startsWith("Open"))
                offered = a->isEnabled();
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(offered.has_value()) << "the File menu showed Open...";
        EXPECT_EQ(*offered, c.openOffered);
        CloseViewers();
    }
    EXPECT_TRUE(TempCopies().empty()) << "the copies went with the viewer";
}

// A file of a server in a panel: downloaded into the temporary folder for the viewer, a second copy
// of the same name beside the first one, and for an outside viewer a copy that goes when it ends.
TEST_F(ViewLaunch, AServersFileIsDownloadedForTheViewer)
{
    Write("served/pub/r.txt", "remote");
    ASSERT_NO_FATAL_FAILURE(StartOnTheServersFolder());
    CursorTo("r.txt");
    Press(Qt::Key_F3);
    Press(Qt::Key_F3);
    const std::string temp = GetArchiveTempDir();
    EXPECT_EQ(ViewedTexts(), (std::vector<std::string>{"\t" + temp + "r.txt", "\t" + temp + "r.000.txt"}));
    for (const char* copy : {"r.txt", "r.000.txt"}) {
        std::ifstream in(*kvhost::HostPathOf(temp + copy));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "remote") << copy;
    }
    CloseViewers();   // the viewer deletes its copies
    ViewerProgram = "c:\\bin\\rec";
    Press(Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(Recorded("rec"), std::vector<std::string>{*kvhost::HostPathOf(temp + "r.txt")});
    QDeadlineTimer deadline(20000);
    while (!TempCopies().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(TempCopies().empty()) << "the copy is deleted once the viewer has ended";
}

// F4 on a server's file: once the editor has ended, a changed copy is offered for upload to the
// folder it came from (text 1229), and Yes sends it back under its own name.
TEST_F(ViewLaunch, AServersFileChangedInTheEditorGoesBackToTheServer)
{
    Write("served/pub/r.txt", "remote");
    Write("bin/change", "#!/bin/sh\nprintf 'changed here' > \"$1\"\n");
    std::filesystem::permissions(Host("bin/change"), std::filesystem::perms::owner_all);
    Configure("Configuration", "Editor", "c:\\bin\\change");
    ASSERT_NO_FATAL_FAILURE(StartOnTheServersFolder());
    CursorTo("r.txt");
    AnswerNextDialog({Stroke::Click("Yes")});  // "... has changed. Do you want to upload it back ..."
    Press(Qt::Key_F4);
    QDeadlineTimer deadline(20000);
    while (UnusedAnswers() != 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the changed copy was offered for upload";
    ASSERT_FALSE(answeredTexts.empty());
    EXPECT_NE(answeredTexts.back().find("upload it back"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(Read("served/pub/r.txt"), "changed here");
    while (!TempCopies().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(TempCopies().empty()) << "the uploaded copy is deleted";
}

// Viewertype 2 with the shell's Quick View program registered (Windows 95 and later): F3 starts it
// on a file of an extension it is registered for and places its window as the viewer's own
// (maximised, or moved to the stored x, y, dx, dy when all four are there). An [Extensions] line
// wins and is no Quick View, unless it names the same program; no subkey for the extension or
// Windows 3.1 gives the viewer of the settings. A Quick View window that never comes is given up
// after 30 s of the clock and nothing is moved.
TEST_F(ViewLaunch, TheShellsQuickViewIsStartedAndItsWindowPlaced)
{
    Write("left/a.txt", "a");
    Write("left/b.txt", "b");
    MakeRecorder("qv");
    MakeRecorder("other/qv");
    Configure("Configuration", "Viewertype", "2");
    Configure("Configuration", "Viewer", "c:\\bin\\rec");
    for (const auto& [key, value] : {std::pair{"x", "40"}, {"y", "30"}, {"dx", "300"}})
        Configure("Lister", key, value);
    struct Row {
        const char* windows;        // platform.ini [Windows] Version
        const char* registeredFor;  // the QuickView key's subkey; nullptr: none
        const char* extensions;     // [Extensions] txt; nullptr: none
        const char* maximized;      // [Lister] Maximized
        const char* dy;             // [Lister] dy; nullptr: not stored
        const char* file;
        const char* program;        // the recorder that runs
        const char* placed;         // "moved", "maximised" or "" (left where it stood)
    };
    const std::vector<Row> rows = {
        {"NT 4.0", ".txt", nullptr, "0", "200", "a.txt", "qv", "moved"},
        {"95", ".TXT", nullptr, "1", "200", "a.txt", "qv", "maximised"},
        {"NT 4.0", ".txt", nullptr, "0", nullptr, "a.txt", "qv", ""},
        {"NT 4.0", ".doc", nullptr, "0", "200", "a.txt", "rec", ""},
        {"NT 4.0", nullptr, nullptr, "0", "200", "a.txt", "rec", ""},
        {"3.1", ".txt", nullptr, "0", "200", "a.txt", "rec", ""},
        {"NT 4.0", ".txt", "c:\\bin\\rec2", "0", "200", "a.txt", "rec2", ""},
        {"NT 4.0", ".txt", "c:\\bin\\other\\QV", "0", "200", "a.txt", "other/qv", "moved"},
        {"NT 4.0", ".txt", nullptr, "0", "200", "b.txt", "qv", ""},
    };
    StartWithViewer();
    QuickViewWindow window("a.txt - Quick View");
    // The clock runs on while the program waits, so that a wait for a window that never comes
    // ends at once.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [] { AdvanceTickCount(10000); });
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.windows) + " / " + (row.registeredFor ? row.registeredFor : "-") + " / " +
                     (row.extensions ? row.extensions : "-") + " / " + row.file);
        ASSERT_NO_FATAL_FAILURE(PlayWindows(row.windows));
        ASSERT_NO_FATAL_FAILURE(RegisterQuickView(row.registeredFor));
        Configure("Extensions", "txt", row.extensions);
        Configure("Lister", "Maximized", row.maximized);
        Configure("Lister", "dy", row.dy);
        ShowWindow(window.handle, SW_SHOWNORMAL);
        window.widget.setGeometry(kAside);
        CursorTo(row.file);
        clock.start(1);
        Press(Qt::Key_F3);
        clock.stop();
        EXPECT_EQ(Recorded(row.program), std::vector<std::string>{Host(std::string("left/") + row.file)});
        EXPECT_EQ(IsZoomed(window.handle) != FALSE, std::string(row.placed) == "maximised");
        if (std::string(row.placed) == "moved") {
            EXPECT_EQ(QRect(window.widget.pos(), window.widget.size()), QRect(40, 30, 300, 200)) << "its frame moved";
        } else if (std::string(row.placed).empty()) {
            EXPECT_EQ(window.widget.geometry(), kAside);
        }
    }
    PlayWindows("NT 4.0");
}

// F3 pressed twice more while the first F3 waits for the Quick View window: the third wait is
// refused, and that ends the two waits before it too; a window that shows up after is left alone.
TEST_F(ViewLaunch, AThirdWaitForTheQuickViewWindowEndsThemAll)
{
    Write("left/a.txt", "a");
    MakeRecorder("qv");
    Configure("Configuration", "Viewertype", "2");
    for (const auto& [key, value] : {std::pair{"x", "40"}, {"y", "30"}, {"dx", "300"}, {"dy", "200"}})
        Configure("Lister", key, value);
    ASSERT_NO_FATAL_FAILURE(RegisterQuickView(".txt"));
    StartWithViewer();
    CursorTo("a.txt");
    std::optional<QuickViewWindow> window;
    int presses = 1;
    std::function<void()> pressAgain = [&] {
        // Before the third F3: the window comes, which a third wait would place.
        if (++presses == 3)
            QTimer::singleShot(0, [&] { window.emplace("a.txt - Quick View"); });
        else
            QTimer::singleShot(0, pressAgain);
        Press(Qt::Key_F3);
    };
    QTimer::singleShot(0, pressAgain);
    Press(Qt::Key_F3);
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(Recorded("qv"), std::vector<std::string>{Host("left/a.txt")});
    ASSERT_TRUE(window.has_value()) << "the window came while the program waited";
    EXPECT_EQ(window->widget.geometry(), kAside) << "no wait placed it";
}

// F3 on a ZIP member and on a server's file with the shell's Quick View: its program may end as soon
// as its window shows the copy, so the copy is watched by that window. It stays while the window is
// open and goes once the window is closed.
TEST_F(ViewLaunch, AQuickViewCopyIsKeptWhileItsWindowIsOpen)
{
    Write("pack/m.txt", "member");
    Zip("left/a.zip", "pack", {"m.txt"});
    Write("served/pub/m.txt", "remote");
    Write("served/pub/r.txt", "r");
    MakeRecorder("qv");
    Configure("Configuration", "Viewertype", "2");
    ASSERT_NO_FATAL_FAILURE(RegisterQuickView(".txt"));
    struct Row {
        const char* panel;
        std::function<void()> open;   // shows the panel that lists m.txt
    };
    const std::vector<Row> rows = {
        {"zip",
         [&] {
             StartWithViewer();
             CursorTo("a.zip");
             Press(Qt::Key_Return);
         }},
        {"server", [&] { ASSERT_NO_FATAL_FAILURE(StartOnTheServersFolder()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.panel);
        row.open();
        ASSERT_NE(RowOf(LeftPanel, "m.txt"), -1);
        CursorTo("m.txt");
        std::optional<QuickViewWindow> window;
        window.emplace("m.txt - Quick View");
        Press(Qt::Key_F3);
        const std::vector<std::string> args = Recorded("qv");
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(std::filesystem::path(args[0]).filename(), "m.txt");
        ASSERT_FALSE(TempCopies().empty());
        ASSERT_FALSE(TempFileWatchList.empty());
        EXPECT_EQ(TempFileWatchList.back()->Kind, 1) << "the watch waits for a window";
        EXPECT_EQ(TempFileWatchList.back()->Program, window->handle) << "the Quick View window";
        window.reset();
        QDeadlineTimer deadline(20000);
        while (!TempCopies().empty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(TempCopies().empty()) << "the copy went with its window";
        EndProgram();
        FirstShowState = SW_SHOWNORMAL;   // the next start comes up as a new process would
    }
}

// A window is found by its class and the start of its title, both without regard to case; a
// title given with ".EXE" is compared without it; no class or no title matches any. Of the
// windows that match, the one on top.
TEST_F(ViewLaunch, AWindowIsFoundByClassAndTitlePrefix)
{
    auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
    const HWND notes = kvwin::CreateHandle("KvQuickLook", "Notes.txt - Quick Look", proc);
    const HWND readme = kvwin::CreateHandle("KvQuickLook", "Readme.txt - Quick Look", proc);
    const HWND other = kvwin::CreateHandle("KvOther", "Readme.doc", proc);
    struct Row {
        const char* className;
        const char* prefix;
        HWND found;
    };
    const Row rows[] = {
        {"KvQuickLook", "README.TXT", readme}, {"KvQuickLook", "readme.exe", readme},
        {"kvquicklook", "Notes", notes},       {"KvQuickLook", nullptr, readme},
        {nullptr, "readme", other},            {"KvQuickLook", "other", 0},
        {"KvNoSuchClass", "Readme", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.className ? row.className : "-") + " " + (row.prefix ? row.prefix : "-"));
        EXPECT_EQ(FindWindowByClassTitle(row.className, row.prefix), row.found);
    }
    BringWindowToTop(notes);
    EXPECT_EQ(FindWindowByClassTitle("KvQuickLook", nullptr), notes) << "the one on top";
    for (HWND h : {notes, readme, other})
        DestroyWindow(h);
}

}  // namespace
