// Opening the entry under the cursor and the panel front ends: directories, "..", archives shown
// as folders, a false archive, the tool commands of special files, a program and a document
// started for real, synchronised browsing, the drive list, and the copy/move/delete routing by the
// kinds of the two panels.
#include <gtest/gtest.h>

#include "foundation/userkeys.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>

#include "mainform_world.h"
#include "archive/packinfd.h"
#include "foundation/dialog_driver.h"
#include "foundation/langunit.h"
#include "platform/host/hostpath.h"
#include "platform/win16/ticks.h"
#include "archive/arcfront.h"
#include "archive/arctemp.h"
#include "archive/unzipdl.h"
#include "archive/zipdl.h"
#include "foundation/fileio.h"
#include "mainwin/maintimer.h"
#include "foundation/tovinform.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "panels/copymove.h"
#include "panels/inpcombo.h"
#include "panels/panelarchive.h"
#include "panels/drivelist.h"
#include "panels/panelread.h"
#include "platform/win16/keystate.h"

namespace {

// What the engines that take plain function pointers recorded.
std::vector<std::string>& EngineCalls()
{
    // A static, because the show hooks in this file are lambdas without captures and cannot reach
    // a test's locals. It outlives a test, so whoever uses it clears it first.
    static std::vector<std::string> calls;
    return calls;
}

// A system data folder with the machine's MIME database and no applications, the same for the
// whole program (the MIME database keeps the folders it found first); outside every test world,
// which goes away after its test.
class SystemDataFolder {
public:
    // The process id in the name keeps two runs of the tests at the same time out of each other's
    // folder.
    SystemDataFolder() : dir_("/tmp/kv-openentry-" + std::to_string(getpid()))
    {
        std::filesystem::create_directories(dir_);
        // With an error code a failed link, for instance one that is already there, does not
        // throw.
        std::error_code ec;
        std::filesystem::create_directory_symlink("/usr/share/mime", dir_ + "/mime", ec);
    }
    ~SystemDataFolder()
    {
        // The error code form keeps the destructor from throwing on a failed removal. remove_all
        // deletes the mime link itself and does not follow it into the machine's database.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
};

const std::string& SystemData()
{
    // Made at the first call and destroyed at program exit, so the folder stays in place from one
    // test to the next.
    static const SystemDataFolder folder;
    return folder.Dir();
}

// A main form over a temporary world, with helpers to fill the panels, point the cursor and read
// back where a panel is. Tests act through command numbers or the front-end functions and then
// compare paths, the cursor and the recorded message boxes.
class OpenEntry : public MainFormWorld {
protected:
    void SetUp() override
    {
        // The base comes first: it sets up the world whose home folder is used below.
        MainFormWorld::SetUp();
        // No association of the machine takes part: only the test's own data folders count.
        setenv("XDG_DATA_DIRS", SystemData().c_str(), 1);
        setenv("XDG_CONFIG_DIRS", SystemData().c_str(), 1);
        // Opening entries changes the current directory; each test starts in its own world.
        std::filesystem::current_path(world.home);
        ResetOpenEntry();
        ResetPanelEvents();
        // Each message box is answered with OK at once and its text kept, so no test stops at a
        // box. A test that needs another answer puts in its own hook.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // A test that fails early returns before it releases its keys; a Shift left down would
        // change how the next test opens an archive.
        for (int key : {VK_SHIFT, VK_MENU, VK_CONTROL, VK_DOWN})
            kvwin::SetKeyDown(key, false);
        // One test's hook writes through a pointer to a vector on that test's stack, so no hook
        // may stay installed after the test.
        SetModalShowHook(nullptr);
        unsetenv("XDG_DATA_DIRS");
        unsetenv("XDG_CONFIG_DIRS");
        MainFormWorld::TearDown();
    }
    // Both panels show the same path and the left one is active, which is what the commands in
    // most tests act on. Messages waiting from the form's creation are handled before the panels
    // are read.
    TKORVANE& MakeIn(const std::string& path)
    {
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        Show(LeftPanel, path);
        Show(RightPanel, path);
        f.ActivatePanel(LeftPanel);
        return f;
    }
    void Show(PanelSide side, const std::string& path)
    {
        PanelState[side].ListingCheckValue = -1;
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // and its own checks fail after this one. Point and Zip behave the same way.
        ASSERT_TRUE(ReadPanelDir(path.c_str(), "*.*", side, false, true, false)) << path;
    }
    // Puts the cursor on an entry by name.
    void Point(PanelSide side, const char* name)
    {
        const int index = PanelFileList(side)->FindName(-1, name);
        // The streamed part runs only on failure; it then lists all names of the panel, which
        // tells a missing file from a panel in the wrong folder.
        ASSERT_GE(index, 0) << name << " in " << Path(side) << " " << [&] {
            std::string all;
            for (int i = 0; i < PanelFileList(side)->Count(); ++i)
                all += PanelFileList(side)->At(i)->Name + "|";
            return all;
        }();
        PanelListSetCaret(side, index);
    }
    std::string Cursor(PanelSide side)
    {
        // An index outside the list gives an empty name instead of a read past its end.
        const int index = GetCursorIndex(side);
        char name[MAX_PATH] = "";
        if (index >= 0 && index < PanelFileList(side)->Count())
            PanelFileList(side)->At(index)->GetNameN(name, MAX_PATH - 1);
        return name;
    }
    std::string Path(PanelSide side) { return GetPanelFullPath(side); }
    void Zip(const std::string& archive, const std::string& folder, const std::vector<std::string>& members)
    {
        // The archive is packed from inside the folder, so members are stored without its name:
        // packing "sub" and "top.txt" from "pack" gives sub/deep.txt and top.txt, with no pack/ in
        // front. The zip program has to be installed.
        const std::string cmd = "cd '" + world.home + "/" + folder + "' && zip -qr '" + world.home + "/" + archive +
                                "'" + [&] {
                                    std::string s;
                                    for (const std::string& m : members)
                                        s += " '" + m + "'";
                                    return s;
                                }();
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The main form inside C:\a.zip (one member, top.txt) with an empty copy of the member made for
    // a program, as the open commands make one; returns the copy's path.
    std::string OpenZipWithACopy(TKORVANE*& form)
    {
        world.Write("pack/top.txt");
        Zip("a.zip", "pack", {"top.txt"});
        form = &MakeIn("C:\\");
        Point(LeftPanel, "a.zip");
        form->ExecuteCommand(1001, 0);
        // The folder for copies is asked for only after the archive has been entered, and the copy
        // has the member's name, as WatchArchiveCopy is later given it.
        const std::string copy = GetArchiveTempDir() + "top.txt";
        // Created and closed at once, the copy has zero bytes, so a later write to it changes its
        // size.
        FsClose(FsCreate(copy.c_str()));
        return copy;
    }
    // Waits for a file that a started process writes (the process is the signal).
    std::string WaitForFile(const std::string& path)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(path);
            std::stringstream s;
            s << in.rdbuf();
            // The final newline marks the text as complete; a file caught half written is read
            // again 20 ms later.
            if (!s.str().empty() && s.str().back() == '\n')
                return s.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // An empty result means that 20 seconds went by; a file that was found has at least its
        // newline.
        return std::string();
    }
    // The desktop's application for text files: the script (made executable here) with the file.
    void OpenTextFilesWith(const std::string& script)
    {
        chmod(script.c_str(), 0755);
        std::filesystem::create_directories(world.root + "/data/applications");
        // In a desktop entry %f stands for a single file, so the script gets the document as one
        // argument. The list written next makes this entry the default for text/plain, so no
        // chooser is needed.
        std::ofstream(world.root + "/data/applications/script.desktop")
            << "[Desktop Entry]\nType=Application\nName=Script\nExec=" << script << " %f\nMimeType=text/plain;\n";
        std::ofstream(world.root + "/config/mimeapps.list") << "[Default Applications]\ntext/plain=script.desktop\n";
    }
    std::vector<WORD> PostedCommands()
    {
        std::vector<WORD> out;
        // The observer holds a reference to the local vector, so it is taken away again before the
        // function returns. Commands posted earlier wait in the queue until ProcessMessages runs,
        // which is why the observer can be set after the action under test.
        CommandObserver = [&out](WORD command, LONG) {
            out.push_back(command);
            return true;
        };
        kvwin::ProcessMessages();
        CommandObserver = nullptr;
        return out;
    }
    // The texts of the boxes in the order they came up; captions are not kept.
    std::vector<std::string> boxes;
};

TEST_F(OpenEntry, EnterGoesIntoAFolderAndDotDotComesBackOntoIt)
{
    world.Write("src/inner.txt");
    world.Write("other.txt");
    TKORVANE& f = MakeIn("C:\\");
    // Command 1001 opens the entry under the active panel's cursor, so each step places the cursor
    // first. Going up must bring it back to the folder just left and not to the top of the list.
    Point(LeftPanel, "src");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\src\\") << "the folder is entered";
    Point(LeftPanel, "..");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\");
    EXPECT_EQ(Cursor(LeftPanel), "src") << "the cursor is on the folder that was left";
}

TEST_F(OpenEntry, ArchivesOpenLikeFoldersByZipLikeDirectoryAndShift)
{
    world.Write("pack/sub/deep.txt");
    world.Write("pack/top.txt");
    Zip("a.zip", "pack", {"sub", "top.txt"});
    // Shift reverses the setting: an archive opens as a folder when exactly one of the two is on,
    // that is "1" without Shift or "0" with it.
    struct Row {
        const char* zipLike;
        bool shift;
        bool opensAsFolder;
    };
    for (const Row& row : {Row{"1", false, true}, Row{"1", true, false}, Row{"0", false, false}, Row{"0", true, true}}) {
        SCOPED_TRACE(std::string(row.zipLike) + (row.shift ? " shift" : ""));
        Put("Packer", "ZIPlikeDirectory", row.zipLike);
        TKORVANE& f = MakeIn("C:\\");
        // Without an association the run path ends at "no program associated" (or the
        // desktop's Open With); only the folder case is checked by the panel's path.
        Put("Programs", "openas", "");
        Point(LeftPanel, "a.zip");
        // Shift is not an argument of the call but part of the key state, so it has to be down
        // before the entry is executed and up again afterwards.
        kvwin::SetKeyDown(VK_SHIFT, row.shift);
        if (row.opensAsFolder) {
            ExecuteListEntry(LeftPanel, false, false, false, 0);
            kvwin::SetKeyDown(VK_SHIFT, false);
            // The first eight characters are just C:\a.zip, so the check does not depend on what
            // follows the archive's name.
            EXPECT_EQ(Path(LeftPanel).substr(0, 8), "C:\\a.zip") << Path(LeftPanel);
        } else {
            kvwin::SetKeyDown(VK_SHIFT, false);
            EXPECT_EQ(Path(LeftPanel), "C:\\");
        }
        // Each row makes a form of its own: the old one is destroyed and its handle cleared before
        // the next MakeIn.
        form.reset();
        SetMainFormHandle(0);
    }
}

TEST_F(OpenEntry, DotDotInsideAnArchiveAndAtItsRoot)
{
    world.Write("pack/sub/deep.txt");
    world.Write("pack/top.txt");
    Zip("a.zip", "pack", {"sub", "top.txt"});
    TKORVANE& f = MakeIn("C:\\");
    Point(LeftPanel, "a.zip");
    f.ExecuteCommand(1001, 0);
    // The way in is C:\, a.zip, sub, and ".." undoes it one level at a time. At each level the
    // cursor has to land on what was just left, first the folder in the archive and then the
    // archive file itself.
    Point(LeftPanel, "sub");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\a.zip\\sub\\") << "a folder inside the archive";
    Point(LeftPanel, "..");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\a.zip\\") << "up one level inside the archive";
    EXPECT_EQ(Cursor(LeftPanel), "sub");
    Point(LeftPanel, "..");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\") << "out of the archive";
    EXPECT_EQ(Cursor(LeftPanel), "a.zip");
}

TEST_F(OpenEntry, AFalseArchiveReportsErrorInPackedFile)
{
    world.Write("x.zip", "not an archive at all");
    TKORVANE& f = MakeIn("C:\\");
    Point(LeftPanel, "x.zip");
    f.ExecuteCommand(1001, 0);
    // Exactly one box, which names the file by its full path, and the panel stays in the folder it
    // was in.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("C:\\x.zip!"), std::string::npos) << boxes[0];
    EXPECT_EQ(Path(LeftPanel), "C:\\");
}

TEST_F(OpenEntry, SpecialFilesWithoutAssociationPostTheirToolCommand)
{
    world.Write("report.001");
    world.Write("files.md5");
    world.Write("mail.b64");
    world.Write("list.crc");
    TKORVANE& f = MakeIn("C:\\");
    const struct {
        const char* name;
        WORD command;
    } rows[] = {{"report.001", 561}, {"list.crc", 561}, {"files.md5", 565}, {"mail.b64", 563}};
    // Comparing the whole vector also catches a second command posted for the same file. The first
    // two rows show that a numbered part and a .crc file lead to the same command.
    for (const auto& row : rows) {
        Point(LeftPanel, row.name);
        ExecuteListEntry(LeftPanel, false, false, false, 0);
        EXPECT_EQ(PostedCommands(), std::vector<WORD>{row.command}) << row.name;
    }
    (void)f;
}

TEST_F(OpenEntry, AProgramStartsAndADocumentOpensWithTheDesktopApplication)
{
    const std::string ran = world.root + "/ran.txt", args = world.root + "/args.txt";
    world.Write("prog", "#!/bin/sh\necho started > '" + ran + "'\n");
    chmod((world.home + "/prog").c_str(), 0755);
    const std::string rec = world.root + "/rec.sh";
    // The script writes to a .part file and renames it at the end, so the awaited name appears
    // only with all arguments in it, one to a line. A path split at the space in "my doc.txt"
    // would show as two lines.
    std::ofstream(rec) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << args << ".part'\nmv '" << args
                       << ".part' '" << args << "'\n";
    OpenTextFilesWith(rec);
    world.Write("my doc.txt", "hello\n");
    TKORVANE& f = MakeIn("C:\\");
    Point(LeftPanel, "prog");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(WaitForFile(ran), "started\n");
    Point(LeftPanel, "my doc.txt");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(WaitForFile(args), world.home + "/my doc.txt\n") << "one argument, the host path";
    // The message is put together only on failure, when there is a first box to read.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(OpenEntry, SynchronisedBrowsingFollowsOnlyWhereTheFolderExists)
{
    world.Write("l/src/x.txt");
    world.Write("l/only/x.txt");
    world.Write("r/src/y.txt");
    // The panels need different folders, so MakeIn does not serve here. The folders are l and r on
    // disk and are read as C:\L and C:\R, since drive paths do not depend on case.
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    Show(LeftPanel, "C:\\L\\");
    Show(RightPanel, "C:\\R\\");
    f.ActivatePanel(LeftPanel);
    // Switched on only once both panels are in place; from here a step in the left panel is tried
    // in the right one too. "src" exists on both sides, "only" just on the left.
    f.ExecuteCommand(2600, 0);
    ASSERT_TRUE(SyncBrowsing);
    Point(LeftPanel, "src");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\L\\src\\");
    EXPECT_EQ(Path(RightPanel), "C:\\R\\src\\");
    EXPECT_TRUE(SyncBrowsing);
    f.ExecuteCommand(2002, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\L\\");
    EXPECT_EQ(Path(RightPanel), "C:\\R\\") << "the parent button follows too";
    Point(LeftPanel, "only");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\L\\only\\");
    EXPECT_EQ(Path(RightPanel), "C:\\R\\") << "no folder of that name: the other panel stays";
}

TEST_F(OpenEntry, RootAndParentButtonsOfEachSide)
{
    world.Write("a/b/c.txt");
    TKORVANE& f = MakeIn("C:\\A\\B\\");
    // The button belongs to the right panel while the left one is active: it must move its own
    // side and leave the other where it is.
    f.ParentOf(RightPanel)->OnClick(nullptr);
    EXPECT_EQ(Path(RightPanel), "C:\\A\\");
    EXPECT_EQ(Cursor(RightPanel), "b");
    EXPECT_EQ(Path(LeftPanel), "C:\\A\\B\\");
    f.RootOf(LeftPanel)->OnClick(nullptr);
    EXPECT_EQ(Path(LeftPanel), "C:\\");
    EXPECT_EQ(ActivePanel, LeftPanel);
}

TEST_F(OpenEntry, BrowsingTheDriveListWithKeysChangesNothingEnterChangesOnce)
{
    // The folder d under the world's root serves as drive D:, so there is a second drive to change
    // to.
    std::filesystem::create_directories(world.root + "/d/dd");
    TKORVANE& f = MakeIn("C:\\");
    TMyComboBox* drives = f.DrivesOf(LeftPanel);
    FillDriveCombo(LeftPanel);
    int dIndex = -1;
    // The row is looked up by its text, as the position of D: depends on which drives the list
    // holds.
    for (int i = 0; i < drives->ItemCount(); ++i)
        if (drives->Item(i) == DriveEntryText('d'))
            dIndex = i;
    ASSERT_GE(dIndex, 0);
    // With the Down key held, a change of the selected row counts as browsing and the panel stays
    // on C:. Enter then takes the row that is selected.
    kvwin::SetKeyDown(VK_DOWN, true);
    drives->SetItemIndex(dIndex);
    DrivesChange(f, LeftPanel, false);
    kvwin::SetKeyDown(VK_DOWN, false);
    EXPECT_EQ(Path(LeftPanel), "C:\\") << "key browsing";
    DrivesKeyDown(f, LeftPanel, VK_RETURN);
    EXPECT_EQ(Path(LeftPanel).substr(0, 2), "D:");
    Show(LeftPanel, "C:\\");
    ChangeDriveFromCombo(f, LeftPanel);
    EXPECT_EQ(Path(LeftPanel), "C:\\") << "a report of the same change while it runs reads nothing";
}

// The routing of F5/F6 by the kinds of the panels: each engine's dialog shows what it was given,
// and is cancelled.
TEST_F(OpenEntry, CopyOrMoveRoutesByPanelKinds)
{
    world.Write("pack/sub/deep.txt");
    world.Write("pack/top.txt");
    world.Write("local/f.txt");
    Zip("x.zip", "pack", {"sub", "top.txt"});
    std::vector<std::string> calls;
    // The hook names the dialog that came up and the target it proposes: local for the file
    // engine, pack1 or pack3 by the state of the move box, unpack for extraction. Anything else is
    // reported by its window class.
    SetModalShowHook([](tTovinForm& shown) {
        if (auto* d = dynamic_cast<TInpComboDlg*>(&shown))
            EngineCalls().push_back(std::string("local ") + d->InputLine->Text());
        else if (auto* pack = dynamic_cast<TDLGZIP*>(&shown))
            EngineCalls().push_back(std::string(pack->MoveToArchive->Checked() ? "pack3 " : "pack1 ") +
                                    pack->ZipText->Text());
        else if (auto* unpack = dynamic_cast<unpackdlg::TUnpackForm*>(&shown))
            EngineCalls().push_back("unpack " + unpack->UnzipText->Text());
        else
            EngineCalls().push_back(std::string("dialog ") + shown.WindowClassName());
        PostMessage(shown.Handle(), WM_CLOSE, 0, 0);   // the close box: Cancel
    });
    EngineCalls().clear();
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    // "zip" is the root of the archive, "zipsub" its folder sub, and "local" a plain folder. type
    // and flag go to CopyOrMove unchanged, and an empty expected text means that no dialog may
    // appear.
    struct Row {
        const char* source;
        const char* target;
        int type;
        bool flag;
        const char* expected;
    };
    // The flag alone can change the route: a type 1 copy from local to the archive's root brings
    // up the packer, but with the flag set the file engine, which takes the archive as a path.
    // Types 3 and 4 out of an archive do nothing.
    const Row rows[] = {
        {"zip", "local", 1, false, "unpack C:\\LOCAL\\"},
        {"zip", "local", 3, false, ""},
        {"zip", "local", 4, false, ""},
        {"zip", "zipsub", 1, false, "pack1 zip:C:\\X.ZIP/sub"},
        {"local", "zipsub", 1, false, "pack1 zip:C:\\X.ZIP/sub"},
        {"local", "zipsub", 3, false, "pack3 zip:C:\\X.ZIP/sub"},
        {"local", "zip", 1, false, "pack1 zip:C:\\X.ZIP"},
        {"local", "zip", 1, true, "local C:\\X.ZIP\\f.txt"},
        {"local", "zip", 4, false, "local C:\\X.ZIP\\f.desktop"},
        {"local", "local", 1, false, "local C:\\LOCAL\\f.txt"},
        {"local", "local", 3, true, "dialog TSTDTREEDLG"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " -> " + row.target + " type " + std::to_string(row.type));
        calls.clear();
        EngineCalls().clear();
        auto place = [&](PanelSide side, const std::string& kind) {
            if (kind == "local")
                Show(side, "C:\\LOCAL\\");
            else if (kind == "zip")
                ReadPanelArchive(1, "C:\\X.ZIP", "", "*.*", side, false, false);
            else
                ReadPanelArchive(1, "C:\\X.ZIP", "sub", "*.*", side, false, false);
        };
        place(LeftPanel, row.source);
        const tfilecollection* source = PanelFileList(LeftPanel);
        // Row 1 is the fallback for a source without f.txt, as in the archive; the loop then moves
        // the cursor to f.txt where there is one.
        PanelListSetCaret(LeftPanel, 1);
        for (int i = 0; i < source->Count(); ++i)
            if (source->At(i)->Name == "f.txt")
                PanelListSetCaret(LeftPanel, i);
        place(RightPanel, row.target);
        f.ActivatePanel(LeftPanel);
        CopyOrMove(f, row.type, row.flag);
        std::vector<std::string> all = calls;
        all.insert(all.end(), EngineCalls().begin(), EngineCalls().end());
        // The comparison is with a list of one, so a second dialog after the right one fails the
        // row as well.
        if (*row.expected == '\0')
            EXPECT_TRUE(all.empty()) << all.front();
        else
            EXPECT_EQ(all, std::vector<std::string>{row.expected});
    }
    calls.clear();
    EngineCalls().clear();
    ReadPanelArchive(1, "C:\\X.ZIP", "", "*.*", LeftPanel, false, false);
    PanelListSetCaret(LeftPanel, 1);
    boxes.clear();
    // Inside an archive the delete command must ask with the archive's own text for the pointed
    // member, so the expected text is built from the name under the cursor.
    f.ExecuteCommand(908, 0);
    ASSERT_EQ(boxes.size(), 1u) << "the archive's own delete question";
    const std::string pointed = PanelFileList(LeftPanel)->At(GetCursorIndex(LeftPanel))->Name;
    EXPECT_EQ(boxes[0], DeleteFromArchiveQuestion(1, {}, pointed));
    Show(LeftPanel, "C:\\LOCAL\\");
    std::vector<std::string> questions;
    // From here boxes are answered with No, so the delete can be asked for without losing the
    // file.
    kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        questions.push_back(text);
        return IDNO;
    });
    f.ExecuteCommand(908, 1);
    EXPECT_EQ(questions.size(), 1u) << "the local delete asks first";
    EXPECT_TRUE(std::filesystem::exists(world.home + "/local/f.txt")) << "and keeps the file on No";
}

// Alt+F5 in an archive panel packs into another archive; only Ctrl proposes the archive's own
// folder, whichever side the panel is on.
TEST_F(OpenEntry, AltF5InAnArchivePanelProposesTheOtherFolderUnlessCtrl)
{
    world.Write("pack/top.txt");
    world.Write("local/f.txt");
    Zip("x.zip", "pack", {"top.txt"});
    std::vector<std::string> proposed;
    // The hook captures nothing, so it reaches this test's vector through a static pointer, set
    // anew on each run.
    static std::vector<std::string>* seen = nullptr;
    seen = &proposed;
    SetModalShowHook([](tTovinForm& shown) {
        if (auto* pack = dynamic_cast<TDLGZIP*>(&shown))
            seen->push_back(pack->ZipText->Text());
        PostMessage(shown.Handle(), WM_CLOSE, 0, 0);
    });
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    for (PanelSide side : {LeftPanel, RightPanel}) {
        // The other side shows a local folder, whose name in the proposed text tells the two
        // targets apart.
        Show(OtherSide(side), "C:\\LOCAL\\");
        ReadPanelArchive(1, "C:\\X.ZIP", "", "*.*", side, false, false);
        f.ActivatePanel(side);
        PanelListSetCaret(side, 1);
        // The F5 button clicked with Alt, then with Ctrl+Alt.
        idbCopyClick(f, kKeyAlt);
        idbCopyClick(f, kKeyAlt | kKeyCtrl);
    }
    // Two sides with two clicks each. Even entries are Alt and odd ones Ctrl+Alt, so entry 2 is
    // Alt on the right panel and must name LOCAL, while entry 3 must not.
    ASSERT_EQ(proposed.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string& text = proposed[static_cast<size_t>(i)];
        const bool own = text.find("LOCAL") == std::string::npos;
        EXPECT_EQ(own, i % 2 == 1) << text;
    }
}

TEST_F(OpenEntry, ViewCommandsSwitchBriefFullAndTree)
{
    world.Write("a.txt");
    TKORVANE& f = MakeIn("C:\\");
    // The commands in the hundreds and two hundreds name their side; 301 is expected on the left
    // because MakeIn made that panel active. Full comes before brief on the left, so that going to
    // brief is a real change.
    const struct {
        WORD command;
        PanelSide side;
        BYTE mode;
    } rows[] = {{102, LeftPanel, vmFull}, {101, LeftPanel, vmBrief}, {202, RightPanel, vmFull}, {301, LeftPanel, vmBrief}};
    for (const auto& row : rows) {
        f.ExecuteCommand(row.command, 0);
        EXPECT_EQ(PanelState[row.side].ViewMode, row.mode) << row.command;
        // The mode to go back to has to follow each switch between brief and full; it is not
        // checked for the tree.
        EXPECT_EQ(PanelState[row.side].RestoreViewMode, row.mode) << row.command;
        EXPECT_EQ(Path(row.side), "C:\\");
    }
    f.ExecuteCommand(103, 0);
    EXPECT_EQ(PanelState[LeftPanel].ViewMode, 2) << "the tree view";
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// Leaving an archive at its root looks at the watched copies of its files at once: an unchanged
// copy whose program has ended goes away without a question.
TEST_F(OpenEntry, LeavingAnArchiveChecksItsWatchedCopies)
{
    TKORVANE* form = nullptr;
    const std::string copy = OpenZipWithACopy(form);
    TKORVANE& f = *form;
    ASSERT_EQ(Path(LeftPanel), "C:\\a.zip\\");
    // The stamp is taken in the same call and nothing writes to the copy afterwards, so it counts
    // as unchanged when the archive is left.
    WatchArchiveCopy(33, 0, "top.txt", StampCopy("top.txt"), "C:\\a.zip\\", "", "top.txt");
    ASSERT_FALSE(TempFileWatchList.empty());
    Point(LeftPanel, "..");
    f.ExecuteCommand(1001, 0);
    EXPECT_EQ(Path(LeftPanel), "C:\\");
    // Both the entry in the watch list and the file itself must be gone.
    EXPECT_TRUE(TempFileWatchList.empty());
    EXPECT_FALSE(FsExists(copy.c_str()));
    EXPECT_TRUE(boxes.empty()) << "nothing changed, nothing asked";
}

// A program may change its copy at once, before the program that started it looks again: the copy
// is judged against what it was before the start, so the change is still asked about (here the
// update of the archive, answered with no), not deleted unseen.
TEST_F(OpenEntry, ACopyChangedRightAfterItsProgramStartedIsStillAskedAbout)
{
    TKORVANE* form = nullptr;
    const std::string copy = OpenZipWithACopy(form);
    TKORVANE& f = *form;
    ASSERT_EQ(Path(LeftPanel), "C:\\a.zip\\");
    // Taken while the copy is still empty. The six bytes written next make it differ from this
    // stamp; a stamp taken at the time of the watch would already include the edit and hide it.
    const CopyStamp before = StampCopy("top.txt");
    const FsHandle h = FsOpen(copy.c_str(), fmOpenWrite);
    WORD written = 0;
    FsWrite(h, "edited", 6, written);   // the program's change, made before the watch is queued
    FsClose(h);
    WatchArchiveCopy(33, 0, "top.txt", before, "C:\\a.zip\\", "", "top.txt");
    Point(LeftPanel, "..");
    f.ExecuteCommand(1001, 0);
    // The archive is left as in the test before, but the old stamp no longer fits, so one question
    // naming the member has to come up.
    ASSERT_EQ(boxes.size(), 1u) << "the changed copy is asked about";
    EXPECT_NE(boxes[0].find("top.txt"), std::string::npos) << boxes[0];
}

// "Unpack everything and run": once the box with text 1371 is closed, the program started on the
// archive unpacked whole is waited for, the interface working meanwhile, up to a second. One that
// ends meanwhile takes its folder along; one that still runs leaves the folder to the next start.
TEST_F(OpenEntry, UnpackingEverythingWaitsASecondForTheProgramToEnd)
{
    const std::string pidFile = world.root + "/pid", script = world.root + "/wait.sh";
    // The script writes its own process id and then becomes sleep through exec, which keeps that
    // id, so killing it ends the program itself. The rename again keeps a half written file from
    // being read.
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pidFile << ".part'\nmv '" << pidFile << ".part' '" << pidFile
                          << "'\nexec sleep 600\n";
    OpenTextFilesWith(script);
    world.Write("pack/doc.txt", "doc");
    Zip("a.zip", "pack", {"doc.txt"});
    TKORVANE& f = MakeIn("C:\\");
    Point(LeftPanel, "a.zip");
    f.ExecuteCommand(1001, 0);
    ASSERT_EQ(Path(LeftPanel), "C:\\a.zip\\");
    // The started program (the script, then the sleep it became) ends, and is gone.
    const auto endProgram = [&] {
        ASSERT_FALSE(WaitForFile(pidFile).empty()) << "the program started";
        const pid_t pid = static_cast<pid_t>(std::stol(WaitForFile(pidFile)));
        kill(pid, SIGKILL);
        // Signal 0 only asks whether the process exists. A killed child still exists until it has
        // been waited for, so the loop goes on until it is really gone, or for 20 seconds at most.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };
    struct Way {
        const char* what;
        std::function<void()> duringTheWait;
        bool ends;
    };
    // The first way ends the program while the wait runs; the second moves the tick count on by
    // 1000 ms, so the test does not have to sit through the second.
    const Way ways[] = {
        {"the program ends during the wait", endProgram, true},
        {"a second passes", [] { AdvanceTickCount(1000); }, false},
    };
    const std::string folder = ProgramTempFolder() + "\\_kv0\\";
    const std::string hostFolder = kvhost::HostPathOf(folder).value_or("?");
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        // The id left by the first round would satisfy WaitForFile at once, and the wrong process
        // would be killed.
        std::filesystem::remove(pidFile);
        // A null value deletes the key, so an entry found later was written in this round.
        WritePrivateProfileString("Configuration", "WipeDir", nullptr, SettingsFilePath);
        dialogtest::WhenShown<TDLGPACKERINFO>([](TDLGPACKERINFO& dlg) { dlg.Button1->Click(); });
        kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            // The timer fires only when events are next handled, which is after the box has
            // returned and the wait has begun. Run directly here, the action would come before the
            // wait.
            if (text == LangStr(1371))
                QTimer::singleShot(0, w.duringTheWait);
            return IDOK;
        });
        Point(LeftPanel, "doc.txt");
        f.ExecuteCommand(1001, 0);
        SetModalShowHook(nullptr);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), LangStr(1371));
        char wipe[MAX_PATH] = "";
        GetPrivateProfileString("Configuration", "WipeDir", "", wipe, sizeof wipe, SettingsFilePath);
        if (w.ends) {
            EXPECT_STREQ(wipe, "");
            EXPECT_FALSE(std::filesystem::exists(hostFolder)) << "the folder went with the program";
        } else {
            // A program that still runs needs its files, so the folder stays and its path is noted
            // under WipeDir.
            EXPECT_EQ(std::string(wipe), folder);
            EXPECT_TRUE(std::filesystem::exists(hostFolder + "/doc.txt")) << "the running program keeps it";
            // This round leaves both the program and its folder behind, so the test ends the one
            // and removes the other.
            endProgram();
            std::filesystem::remove_all(hostFolder);
        }
    }
}

// A double click on a tree row opens its directory in the other panel and opens or closes its
// branch.
TEST_F(OpenEntry, ADoubleClickOnATreeRowTogglesItsBranch)
{
    world.Write("t/a/one/x.txt");
    world.Write("t/a/two/y.txt");
    world.Write("t/b/z.txt");
    TKORVANE& f = MakeIn("C:\\t\\");
    f.ExecuteCommand(103, 0);
    ASSERT_EQ(PanelState[LeftPanel].ViewMode, vmTree);
    const auto rows = [] { return PanelFileList(LeftPanel)->Count(); };
    Show(RightPanel, "C:\\t\\b\\");
    Point(LeftPanel, "t");
    // Counted with the branch of t closed. Opening it adds two rows, a and b; the folders one and
    // two below a stay hidden, as only one level opens.
    const int closed = rows();
    ExecuteListEntry(LeftPanel, false, true, false, 0);
    EXPECT_EQ(rows(), closed + 2) << "a and b show under t";
    EXPECT_EQ(Path(RightPanel), "C:\\t\\");
    ExecuteListEntry(LeftPanel, false, true, false, 0);
    EXPECT_EQ(rows(), closed);
    // The same call without the double click flag: the branch is closed at this point and must
    // stay so.
    ExecuteListEntry(LeftPanel, false, false, false, 0);
    EXPECT_EQ(rows(), closed) << "the keyboard only opens the directory";
}

}  // namespace

namespace {

// A file operation's end clears the main form's re-read on return: its own boxes and progress
// window took the activation, and its end re-reads the panels anyway.
TEST_F(OpenEntry, TheEndOfACopyClearsTheRereadOnReturn)
{
    MakeIn("C:\\");
    // Set by hand, as if the form had lost the activation during the copy; otherwise a zero at the
    // end would prove nothing.
    RereadOnActivate = 1;
    HWND progress = 0;
    FinishCopyMove(0, progress, 1, 0, false);
    EXPECT_EQ(RereadOnActivate, 0);
}

}  // namespace
