// The archive command front ends in the main window, with real panels, real archives and the real
// dispatchers (unzip reads what they wrote); the dialogs are answered where they come up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QWidget>

#include "archive/arccmds.h"
#include "archive/arcfront.h"
#include "archive/codecbind.h"
#include "archive/packdrivers.h"
#include "archive/packinfd.h"
#include "archive/packset.h"
#include "archive/unzalldl.h"
#include "archive/unzipdl.h"
#include "archive/zipdl.h"
#include "foundation/dialog_driver.h"
#include "foundation/langunit.h"
#include "mainform_world.h"
#include "mainwin/packcmds.h"
#include "mainwin/syscmds.h"
#include "panels/panelarchive.h"
#include "panels/panelread.h"
#include "platform/win16/keystate.h"
#include "platform/win16/module.h"
#include "toolrun.h"

namespace {

// The log is a function-local static, so it outlives a single test: SetUp empties it, and tests
// that run several rows empty it again where a row needs its own record. The observer set in SetUp
// appends one "command N" entry per command it sees.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The members of a ZIP archive of the world, one per line in the archive's order ("" when none).
std::string Members(const std::string& home, const std::string& archive)
{
    return kvtest::ToolOutput("unzip -Z1 '" + home + "/" + archive + "' 2>/dev/null");
}

// The fixture answers what a command would ask a user. Message boxes go through a hook that
// records them in boxes and returns boxAnswer, and commands sent to the main window land in
// Calls() while the observer is set. A test writes files into the world, packs them with Zip,
// builds the window with MakeIn, then moves the cursor or selection and calls a command. Dialogs
// are answered by the tests themselves, because the right answer differs.
class ArchiveCommands : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        ResetCodecBindingForTests();
        Calls().clear();
        // Both first-use keys start at 0. With 1 a command would first send the packer page
        // command or show a hint box, and the exact checks on Calls() and boxes would fail. The
        // tests about these steps write 1 themselves.
        Put("Configuration", "FirstTimeZIP", "0");
        Put("Configuration", "FirstTimeUnpack", "0");
        // boxAnswer is read when a box comes up, so a test can change the answer between two
        // commands. The caption goes in front of the text, which lets one string comparison check
        // both.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT) {
            boxes.push_back(caption + ": " + text);
            return boxAnswer;
        });
        // The observer notes a command's number here. Tests that drive the window through
        // ExecuteCommand set it to null first, so that the command does its real work.
        CommandObserver = [](WORD command, LONG) {
            Calls().push_back("command " + std::to_string(command));
            return true;
        };
    }
    void TearDown() override
    {
        // Hooks set by tests can hold references to locals of the test body, and those are gone
        // when TearDown runs. The hook has to be removed before the base class takes the window
        // down.
        SetModalShowHook(nullptr);
        CommandObserver = nullptr;
        ResetCodecBindingForTests();
        kvwin::SetLibraryFolderForTests("");
        MainFormWorld::TearDown();
    }
    TKORVANE& MakeIn(const std::string& left, const std::string& right)
    {
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        Show(LeftPanel, left);
        Show(RightPanel, right);
        f.ActivatePanel(LeftPanel);
        return f;
    }
    void Show(PanelSide side, const std::string& path)
    {
        PanelState[side].ListingCheckValue = -1;
        ASSERT_TRUE(ReadPanelDir(path.c_str(), "*.*", side, false, true, false)) << path;
    }
    void ShowArchive(PanelSide side, const char* archive, const char* inner)
    {
        ReadPanelArchive(1, archive, inner, "*.*", side, false, false);
        ASSERT_NE(PanelFileList(side)->ArchiveKind, 0) << archive;
    }
    void Select(PanelSide side, const std::vector<std::string>& names)
    {
        // Index -1 with false clears the whole selection first, so the names given are the
        // complete selection and nothing from an earlier call stays in it.
        PanelListSelect(side, false, -1);
        for (const std::string& n : names) {
            const int index = PanelFileList(side)->FindName(-1, n.c_str());
            ASSERT_GE(index, 0) << n;
            PanelListSelect(side, true, index);
        }
    }
    // This moves the cursor and selects nothing. The commands then work on the cursor entry, and
    // several tests check afterwards that the selection count is back at 0.
    void Point(PanelSide side, const char* name)
    {
        const int index = PanelFileList(side)->FindName(-1, name);
        ASSERT_GE(index, 0) << name;
        PanelListSetCaret(side, index);
    }
    void Zip(const std::string& archive, const std::string& folder, const std::vector<std::string>& members)
    {
        // Changing into the folder first makes the stored names relative: with folder "pack", the
        // member is "a.txt" and not "pack/a.txt". The archive path has to be absolute for the same
        // reason. -r lets a folder name such as "sub" bring its contents along.
        std::string cmd = "cd '" + world.home + "/" + folder + "' && zip -qr '" + world.home + "/" + archive + "'";
        for (const std::string& m : members)
            cmd += " '" + m + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    TKORVANE& f() { return *form; }
    bool Exists(const std::string& rel) { return std::filesystem::exists(world.home + "/" + rel); }

    std::vector<std::string> boxes;
    int boxAnswer = IDOK;
};

// ---- the first-use step ----

// The very first archive command sends the options dialog's packer page command (491) to the
// main window once, clears the key, and goes on; the next command sends nothing.
TEST_F(ArchiveCommands, TheFirstArchiveCommandOpensThePackerPageOnce)
{
    // Two of the three files get deleted. The third stays, so the archive still has a member to
    // list at the end.
    for (const char* name : {"pack/a.txt", "pack/b.txt", "pack/c.txt"})
        world.Write(name);
    Zip("a.zip", "pack", {"a.txt", "b.txt", "c.txt"});
    MakeIn("C:\\", "C:\\");
    Put("Configuration", "FirstTimeZIP", "1");
    boxAnswer = IDYES;
    // The first round runs with the key at 1 and the second with the 0 left by the first. Calls()
    // is not emptied in between, so the single 491 checked at the end covers both rounds.
    for (const char* name : {"a.txt", "b.txt"}) {
        ShowArchive(LeftPanel, "C:\\a.zip", "");
        Point(LeftPanel, name);
        DeleteFromArchiveCommand(MainFormHandle());
        EXPECT_EQ(Members(world.home, "a.zip").find(name), std::string::npos) << name << " is deleted";
        EXPECT_EQ(Key("Configuration", "FirstTimeZIP"), "0");
    }
    EXPECT_EQ(boxes.size(), 2u) << "each asked its question";
    EXPECT_EQ(Members(world.home, "a.zip"), "c.txt\n");
    EXPECT_EQ(Calls(), std::vector<std::string>{"command 491"}) << "the packer page, once";
}

// ---- unpacking the selection of an archive panel ----

TEST_F(ArchiveCommands, UnpackTargetsBesideTheArchiveAndAConnectionSlot)
{
    world.Write("pack/top.txt", "top");
    Zip("a.zip", "pack", {"top.txt"});
    std::filesystem::create_directories(world.home + "/x");
    struct Row { const char* given; const char* typed; const char* shown; const char* lands; };
    const Row rows[] = {
        {"C:\\x\\", nullptr, "C:\\x\\", "x/top.txt"},
        {"C:\\x\\", "", "C:\\x\\", "top.txt"},
        {"C:\\x\\", "..", "C:\\x\\", "top.txt"},
        {"C:\\x\\", "..\\y", "C:\\x\\", "y/top.txt"},
        {"3:\\", nullptr, "C:\\", "top.txt"},
    };
    MakeIn("C:\\", "C:\\x\\");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.given) + " / " + (r.typed ? r.typed : "(as shown)"));
        // Three rows land on the same top.txt. Without removing the results of the row before, the
        // existence check would pass even if nothing was unpacked.
        std::filesystem::remove(world.home + "/top.txt");
        std::filesystem::remove_all(world.home + "/y");
        std::filesystem::remove(world.home + "/x/top.txt");
        ShowArchive(LeftPanel, "C:\\a.zip", "");
        Point(LeftPanel, "top.txt");
        std::string shown, prompt;
        // The answer has to be set up before the command, which returns only after its dialog is
        // closed. The shown text is read before SetText replaces it, since it is checked too.
        dialogtest::WhenShown<TDLGUNZIP>([&](TDLGUNZIP& dlg) {
            shown = dlg.UnzipText->Text();
            prompt = dlg.Prompt->Caption();
            if (r.typed)
                dlg.UnzipText->SetText(r.typed);
            dlg.Ok->Click();
        });
        UnpackSelectedCommand(r.given, MainFormHandle());
        EXPECT_EQ(shown, r.shown);
        EXPECT_EQ(prompt, "Unpack selected 1 file(s) to ");
        EXPECT_TRUE(Exists(r.lands)) << r.lands;
        EXPECT_EQ(PanelListSelCount(LeftPanel), 0) << "the cursor entry's selection is undone";
    }
}

// ---- packing into an archive ----

TEST_F(ArchiveCommands, AnInnerFolderIsAllowedForZipUc2RarAndTarOnly)
{
    world.Write("src/a.txt");
    TKORVANE& f = MakeIn("C:\\src\\", "C:\\src\\");
    (void)f;
    struct Row { int type; const char* target; bool dialog; const char* box; };
    const Row rows[] = {
        {1, "C:\\t.zip/sub", true, nullptr},  {4, "C:\\t.rar/sub", true, nullptr},
        {5, "C:\\t.uc2/sub", true, nullptr},  {9, "C:\\t.tar/sub", true, nullptr},
        {2, "C:\\t.arj/sub", false, "Korvane: You cannot add files to a subdirectory of an archive file!"},
        {3, "C:\\t.lzh/sub", false, "Korvane: You cannot add files to a subdirectory of an archive file!"},
        {8, "C:\\t.gz/sub", false, "Korvane: You cannot add files to a subdirectory of an archive file!"},
        {0, "C:\\src\\a.txt", false, "Korvane: Function not supported!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        Calls().clear();
        boxes.clear();
        Point(LeftPanel, "a.txt");
        std::string line;
        bool shown = false;
        // The ZIP is packed by the built-in writer; the others' outside packers are not set up here.
        const bool pack = r.type == 1;
        dialogtest::WhenShown<TDLGZIP>([&](TDLGZIP& dlg) {
            shown = true;
            line = dlg.ZipText->Text();
            (pack ? dlg.Ok : dlg.Cancel)->Click();
        });
        PackToArchiveCommand(1, r.type, r.target, MainFormHandle(), 0);
        SetModalShowHook(nullptr);
        EXPECT_EQ(shown, r.dialog);
        if (r.dialog) {
            EXPECT_EQ(line, std::string(PackerTypeName(static_cast<PackerTypeCode>(r.type))) + ":" + r.target);
            if (pack)
                EXPECT_EQ(Members(world.home, "t.zip"), "sub/a.txt\n") << "packed into the folder inside";
        } else {
            EXPECT_EQ(boxes.size(), 1u);
            // EXPECT_EQ goes on after a failure, so the check for an empty list keeps boxes[0]
            // from reading past the end.
            if (!boxes.empty()) {
                EXPECT_NE(boxes[0].find(r.box), std::string::npos) << boxes[0];
            }
        }
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
    }
}

// ---- deleting from an archive ----

TEST_F(ArchiveCommands, DeletingSixEntriesNamesFiveAndDots)
{
    for (const char* n : {"f1", "f2", "f3", "f4", "f5", "f6"})
        world.Write(std::string("pack/") + n + ".txt");
    Zip("six.zip", "pack", {"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt", "f6.txt"});
    MakeIn("C:\\", "C:\\");
    ShowArchive(LeftPanel, "C:\\six.zip", "");
    // Six names are one more than the question lists: it gives the full count, names five and puts
    // dots for the sixth.
    Select(LeftPanel, {"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt", "f6.txt"});
    boxAnswer = IDNO;
    DeleteFromArchiveCommand(MainFormHandle());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Korvane: Do you really want to remove the 6 selected files from archive?\r\nf1.txt\r\n"
                        "f2.txt\r\nf3.txt\r\nf4.txt\r\nf5.txt\r\n...");
    EXPECT_EQ(Members(world.home, "six.zip"), "f1.txt\nf2.txt\nf3.txt\nf4.txt\nf5.txt\nf6.txt\n") << "No keeps them";

    boxes.clear();
    // Select first drops whatever the No left selected, so the question is about f4.txt alone and
    // takes the wording for one file.
    Select(LeftPanel, {"f4.txt"});
    boxAnswer = IDYES;
    DeleteFromArchiveCommand(MainFormHandle());
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Korvane: Do you really want to remove the selected file f4.txt from archive?"});
    EXPECT_EQ(Members(world.home, "six.zip"), "f1.txt\nf2.txt\nf3.txt\nf5.txt\nf6.txt\n");
}

// ---- packing out of one archive into another ----

TEST_F(ArchiveCommands, PackFromArchiveUnpacksIntoAFreshTempFolderAndMovesFromThere)
{
    world.Write("pack/top.txt", "top");
    world.Write("pack/sub/in.txt", "in");
    Zip("a.zip", "pack", {"top.txt", "sub"});
    std::filesystem::create_directories(world.home + "/out");
    const std::string before = Members(world.home, "a.zip");
    MakeIn("C:\\", "C:\\out\\");
    // inner is the folder the archive panel is opened at, and name is the entry as the panel calls
    // it. In the second row the panel says sub\in.txt, the proposal uses the last part alone,
    // in.zip, and the new archive holds in.txt without the sub folder.
    struct Row { const char* inner; const char* name; const char* proposed; const char* archive; const char* listed; };
    const Row rows[] = {
        {"", "top.txt", "zip:C:\\out\\top.zip", "out/top.zip", "top.txt\n"},
        {"sub", "sub\\in.txt", "zip:C:\\out\\in.zip", "out/in.zip", "in.txt\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Calls().clear();
        ShowArchive(LeftPanel, "C:\\a.zip", r.inner);
        Point(LeftPanel, r.name);
        std::string line;
        dialogtest::WhenShown<TDLGZIP>([&](TDLGZIP& dlg) {
            line = dlg.ZipText->Text();
            dlg.Ok->Click();
        });
        PackFromArchiveCommand(std::string(), MainFormHandle(), false);
        EXPECT_EQ(line, r.proposed);
        EXPECT_EQ(Members(world.home, r.archive), r.listed) << "the entry without the folder it was shown in";
        EXPECT_EQ(Members(world.home, "a.zip"), before) << "the source archive keeps it";
    }
}

// ---- the pack command ----

TEST_F(ArchiveCommands, OneArchivePerFileWithTheBuiltInWriter)
{
    world.Write("src/a.txt", "alpha");
    world.Write("src/b.txt", "beta");
    std::filesystem::create_directories(world.home + "/out");
    MakeIn("C:\\src\\", "C:\\out\\");
    Select(LeftPanel, {"a.txt", "b.txt"});
    std::string opened, separated;
    // The text is read before and after the check box is set, because setting it rewrites the
    // line. Two files are selected, so the first proposal is named after their folder, src.zip;
    // with separate archives the name becomes *, and a.zip and b.zip come out of it.
    dialogtest::WhenShown<TDLGZIP>([&](TDLGZIP& dlg) {
        opened = dlg.ZipText->Text();
        dlg.CreateSeparateArchives->SetChecked(true);
        separated = dlg.ZipText->Text();
        dlg.Ok->Click();
    });
    PackCommand(MainFormHandle(), false, false);
    EXPECT_EQ(opened, "zip:C:\\out\\src.zip");
    EXPECT_EQ(separated, "zip:C:\\out\\*.zip");
    EXPECT_FALSE(Exists("out/src.zip")) << "no archive of both";
    for (const char* n : {"a", "b"}) {
        int status = -1;
        const std::string out = kvtest::ToolOutput("unzip -l '" + world.home + "/out/" + n + ".zip'", &status);
        ASSERT_EQ(status, 0) << n << out;
        EXPECT_NE(out.find(std::string(n) + ".txt"), std::string::npos) << out;
        // The totals line of unzip -l says "1 file" for a single member and "2 files" for two, so
        // this shows that the other file was not packed along.
        EXPECT_NE(out.find("1 file"), std::string::npos) << out;
    }
    EXPECT_EQ(Key("Packer", "LastUsedPacker"), "<absent>") << "the packer did not change";
}

TEST_F(ArchiveCommands, TheProposedPackerComesFromLastUsedPacker)
{
    world.Write("src/a.txt");
    MakeIn("C:\\src\\", "C:\\src\\");
    struct Row { const char* last; const char* line; };
    // The stored number sets both the prefix and the extension, and the two can differ, as 3 gives
    // lha: with .lzh. Three of the numbers give zip, so the rows for 3 and 12 are the ones that
    // prove the key is read. A single file under the cursor lends its name: a.txt becomes a.zip.
    const Row rows[] = {{"7", "zip:C:\\src\\a.zip"}, {"3", "lha:C:\\src\\a.lzh"}, {"12", "tgz:C:\\src\\a.tgz"},
                        {"6", "zip:C:\\src\\a.zip"}, {"99", "zip:C:\\src\\a.zip"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.last);
        Put("Packer", "LastUsedPacker", r.last);
        Point(LeftPanel, "a.txt");
        std::string line;
        dialogtest::WhenShown<TDLGZIP>([&](TDLGZIP& dlg) {
            line = dlg.ZipText->Text();
            dlg.Cancel->Click();
        });
        PackCommand(MainFormHandle(), false, false);
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(Key("Packer", "LastUsedPacker"), r.last) << "cancel writes nothing";
    }
}

TEST_F(ArchiveCommands, PackingInsideAnArchivePanelIsRefused)
{
    world.Write("pack/a.txt");
    Zip("a.zip", "pack", {"a.txt"});
    MakeIn("C:\\", "C:\\");
    ShowArchive(LeftPanel, "C:\\a.zip", "");
    // No dialog answer is set up, since the refusal comes first. The window's command 508 takes
    // another way in an archive panel: it opens the pack dialog for the entries, as
    // CommandsAndKeysReachTheFrontEnds checks.
    PackCommand(MainFormHandle(), false, false);
    EXPECT_EQ(boxes, std::vector<std::string>{"Korvane: This function cannot be used with packed files!"});
}

// ---- the unpack command ----

TEST_F(ArchiveCommands, UnpackCommandRefusesAFolderAndANonArchive)
{
    world.Write("src/dir/x.txt");
    world.Write("src/note.txt", "plain");
    MakeIn("C:\\src\\", "C:\\src\\");
    struct Row { const char* name; const char* box; };
    // A folder under the cursor counts as no file and gets the program's general box. A plain file
    // gets a box captioned with its own name.
    const Row rows[] = {{"dir", "Korvane: No files selected!"}, {"note.txt", "note.txt: Error in archive file!"}};
    for (const Row& r : rows) {
        boxes.clear();
        Point(LeftPanel, r.name);
        UnpackCommand(MainFormHandle(), false);
        EXPECT_EQ(boxes, std::vector<std::string>{r.box});
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(world.home + "/src"),
                                std::filesystem::directory_iterator()), 2) << "nothing unpacked";
        EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
    }
}

TEST_F(ArchiveCommands, TestingSeveralArchivesSkipsAPlainFileSilently)
{
    world.Write("pack/a.txt");
    world.Write("src/three.txt", "plain");
    Zip("src/one.zip", "pack", {"a.txt"});
    Zip("src/two.zip", "pack", {"a.txt"});
    MakeIn("C:\\src\\", "C:\\src\\");
    // The plain file stands between the two archives, so the run has to go on after it. It neither
    // raises a box nor counts: three selected, 2 tested.
    Select(LeftPanel, {"one.zip", "three.txt", "two.zip"});
    Put("Configuration", "FirstTimeUnpack", "1");
    UnpackCommand(MainFormHandle(), true);
    // The extra parentheses are needed because the comma inside the braces would otherwise split
    // the macro's arguments. The hint is fetched by its number, so the check doesn't depend on its
    // wording.
    EXPECT_EQ(boxes, (std::vector<std::string>{std::string("Korvane: ") + LangStr(148),
                                               "Korvane: No errors found in the 2 archives tested."}))
        << "the hint, once, and the result";
    EXPECT_EQ(Key("Configuration", "FirstTimeUnpack"), "0");
    EXPECT_FALSE(Exists("src/a.txt")) << "a test unpacks nothing";
}

TEST_F(ArchiveCommands, UnpackingIntoSeparateFoldersGivesEachArchiveItsOwn)
{
    world.Write("pack/a.txt");
    // zip doesn't create the folder an archive goes into, so src has to exist before the call.
    std::filesystem::create_directories(world.home + "/src");
    Zip("src/x.zip", "pack", {"a.txt"});
    std::filesystem::create_directories(world.home + "/target");
    MakeIn("C:\\src\\", "C:\\target\\");
    Point(LeftPanel, "x.zip");
    std::string shownTarget, shownMask;
    dialogtest::WhenShown<TDLGUNZIPALL>([&](TDLGUNZIPALL& dlg) {
        shownTarget = dlg.UnzipText->Text();
        shownMask = dlg.FileList->Text();
        dlg.SeparateSubdir->SetChecked(true);
        dlg.Ok->Click();
    });
    UnpackCommand(MainFormHandle(), false);
    EXPECT_EQ(shownTarget, "C:\\target\\");
    EXPECT_EQ(shownMask, "*.*");
    EXPECT_TRUE(Exists("target/x/a.txt"));
}

// ---- the keys and the menu reach the commands ----

TEST_F(ArchiveCommands, CommandsAndKeysReachTheFrontEnds)
{
    world.Write("src/a.txt");
    world.Write("pack/a.txt");
    Zip("src/x.zip", "pack", {"a.txt"});
    TKORVANE& f = MakeIn("C:\\src\\", "C:\\src\\");
    CommandObserver = nullptr;
    Point(LeftPanel, "a.txt");
    int packDialogs = 0, unpackDialogs = 0;
    SetModalShowHook([&](tTovinForm& form) {
        if (dynamic_cast<TDLGZIP*>(&form))
            ++packDialogs;
        if (dynamic_cast<TDLGUNZIPALL*>(&form))
            ++unpackDialogs;
        tTovinForm* shown = &form;
        // The cancel is posted and runs once the hook has returned and the dialog's event loop is
        // going. The pointer is captured by value, because the local is gone by then.
        QTimer::singleShot(0, [shown] { shown->ModalResult = mrCancel; });
    });
    f.ExecuteCommand(508, 0);
    WORD key = VK_F5;   // Alt+F5
    f.FormKeyDown(key, ssAlt);
    EXPECT_EQ(packDialogs, 2);
    Point(LeftPanel, "x.zip");
    f.ExecuteCommand(509, 0);
    // 509 opens the unpack dialog, while 518 tests the archive without one, so the unpack count
    // stays at 1 after both.
    f.ExecuteCommand(518, 0);
    EXPECT_EQ(packDialogs, 2);
    EXPECT_EQ(unpackDialogs, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Korvane: No errors found in x.zip."}) << "518 tested it";
    // 508 in an archive panel packs its entries into another archive.
    ShowArchive(LeftPanel, "C:\\src\\x.zip", "");
    Point(LeftPanel, "a.txt");
    f.ExecuteCommand(508, 0);
    EXPECT_EQ(packDialogs, 3);
}

}  // namespace

namespace {

// ---- the properties of a packed file ----

TEST_F(ArchiveCommands, PropertiesOfAnEntryShowWhatTheListingKnows)
{
    // 3000 equal letters shrink well, so zip stores the entry deflated and not plain. Four digits
    // also make the size text show its thousands separator, 3,000.
    world.Write("pack/sub/data.txt", std::string(3000, 'a'));
    Zip("a.zip", "pack", {"sub"});
    TKORVANE& f = MakeIn("C:\\", "C:\\");
    CommandObserver = nullptr;
    ShowArchive(LeftPanel, "C:\\a.zip", "sub");
    Point(LeftPanel, "sub\\data.txt");
    for (WORD command : {510, 1003}) {
        SCOPED_TRACE(command);
        TPackedFileInfo shown;
        dialogtest::WhenShown<TDLGPACKERINFO>([&](TDLGPACKERINFO& dlg) {
            shown.File = dlg.packed_file->Text();
            shown.Packer = dlg.packed_packer->Text();
            shown.OriginalSize = dlg.packed_orgsize->Text();
            shown.Method = dlg.packed_method->Text();
            dlg.Close->Click();
        });
        f.ExecuteCommand(command, 0);
        EXPECT_EQ(shown.File, "sub\\data.txt");
        EXPECT_EQ(shown.Packer, "zip");
        EXPECT_EQ(shown.OriginalSize, "3,000 Bytes");
        EXPECT_EQ(shown.Method, "deflated");
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

TEST_F(ArchiveCommands, ALineWithoutPackerCopiesThePlainWay)
{
    world.Write("src/a.txt", "alpha");
    std::filesystem::create_directories(world.home + "/dest");
    MakeIn("C:\\src\\", "C:\\src\\");
    Point(LeftPanel, "a.txt");
    dialogtest::WhenShown<TDLGZIP>([](TDLGZIP& dlg) {
        // The proposal has a packer name and a colon in front. Without them the text is taken as a
        // copy target, so the passed archive C:\t.zip is not created and the file lands in
        // C:\dest\.
        dlg.ZipText->SetText("C:\\dest\\");
        dlg.Ok->Click();
    });
    PackToArchiveCommand(1, 1, "C:\\t.zip", MainFormHandle(), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(Exists("t.zip"));
    EXPECT_TRUE(Exists("dest/a.txt"));
    EXPECT_TRUE(Exists("src/a.txt"));
}

}  // namespace

namespace {

// With the dispatchers themselves: packing, deleting and testing from the panels, checked by unzip.
TEST_F(ArchiveCommands, PackDeleteAndTestThroughTheDispatchers)
{
    world.Write("src/a.txt", "alpha");
    world.Write("src/b.txt", "beta");
    std::filesystem::create_directories(world.home + "/out");
    MakeIn("C:\\src\\", "C:\\out\\");
    CommandObserver = nullptr;
    Select(LeftPanel, {"a.txt", "b.txt"});
    dialogtest::WhenShown<TDLGZIP>([](TDLGZIP& dlg) { dlg.Ok->Click(); });
    PackCommand(MainFormHandle(), false, false);
    int status = -1;
    std::string out = kvtest::ToolOutput("unzip -l '" + world.home + "/out/src.zip'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("a.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("b.txt"), std::string::npos) << out;

    ShowArchive(RightPanel, "C:\\out\\src.zip", "");
    // Deleting works on the active panel, so the panel that shows the new archive has to be
    // activated before the command runs.
    f().ActivatePanel(RightPanel);
    Select(RightPanel, {"a.txt"});
    boxAnswer = IDYES;
    DeleteFromArchiveCommand(MainFormHandle());
    out = kvtest::ToolOutput("unzip -l '" + world.home + "/out/src.zip'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("a.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("b.txt"), std::string::npos) << out;

    Show(LeftPanel, "C:\\out\\");
    f().ActivatePanel(LeftPanel);
    Point(LeftPanel, "src.zip");
    boxes.clear();
    UnpackCommand(MainFormHandle(), true);
    EXPECT_EQ(boxes, std::vector<std::string>{"Korvane: No errors found in src.zip."})
        << "no error, and the result is told";
}

}  // namespace

namespace {

// The selection of an archive panel lives in its list window: every selected entry is unpacked,
// not the entry under the cursor.
TEST_F(ArchiveCommands, UnpackingASelectionTakesEverySelectedEntry)
{
    world.Write("pack/one.txt", "1");
    world.Write("pack/two.txt", "2");
    world.Write("pack/three.txt", "3");
    Zip("a.zip", "pack", {"one.txt", "two.txt", "three.txt"});
    std::filesystem::create_directories(world.home + "/x");
    MakeIn("C:\\", "C:\\x\\");
    ShowArchive(LeftPanel, "C:\\a.zip", "");
    Select(LeftPanel, {"one.txt", "three.txt"});
    // The cursor goes to the entry that isn't selected, after the selection is made. If the
    // command followed the cursor, two.txt would appear in x and the other two would be missing.
    Point(LeftPanel, "two.txt");
    dialogtest::WhenShown<TDLGUNZIP>([](TDLGUNZIP& dlg) { dlg.Ok->Click(); });
    UnpackSelectedCommand("C:\\x\\", MainFormHandle());
    EXPECT_TRUE(Exists("x/one.txt"));
    EXPECT_TRUE(Exists("x/three.txt"));
    EXPECT_FALSE(Exists("x/two.txt"));
}

}  // namespace
