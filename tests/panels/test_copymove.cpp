// The copy/move driver and the delete command over a panel's selection: targets, questions, and
// what is left on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QWidget>

#include "foundation/extmsg.h"
#include "foundation/langunit.h"
#include "foundation/tovinform.h"
#include "foundation/startconfig.h"
#include "panelfixture.h"
#include "foundation/dialog_driver.h"
#include "foundation/settings.h"
#include "panels/attribdlg.h"
#include "panels/copymove.h"
#include "panels/inpcombo.h"
#include "panels/overwrite.h"
#include "scripted_answers.h"
#include "platform/win16/profile.h"
#include "panels/deletefront.h"
#include "panels/dirsize.h"
#include "panels/makedir.h"
#include "panels/fileopservices.h"
#include "platform/win16/msgbox.h"

namespace {

namespace fs = std::filesystem;

// Runs the file commands of a panel (copy, move, delete, make directory, change attributes, count
// occupied space) on real files and checks the disk afterwards. A test writes its files first,
// then has Read list the folder in the left panel, then selects entries or sets the caret, and
// last calls the command; files written after Read are not in the listing it acts on. Commands are
// given drive paths such as c:\src, while the checks look at the matching host paths. Message
// boxes of the commands are recorded in one place and questions and notices of the engines in
// another, so each test can also tell which of the two spoke.
std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as no text, so comparing with expected contents also
    // fails when the file is missing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
using paneltest::PanelFixture;

// Both recorders are members, and the hooks installed in SetUp point into this object, so they
// hold only between SetUp and TearDown.
class CopyMove : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        ActivePanel = LeftPanel;
        // The hook reads the answer member when a box comes up, so a test may change it at any
        // time before the command runs. Every box in a test gets that same answer unless the test
        // changes it in between.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return answer;
        });
        // The engines' own questions go to `answers`, installed for the test.
        SetEngineQuestions(&answers);
    }
    void TearDown() override
    {
        // The hook holds this object's address and must be gone before the object is; the engines'
        // pointer to the scripted answers is reset for the same reason.
        kvwin::SetMessageBoxHook(nullptr);
        SetEngineQuestions(nullptr);
        PanelFixture::TearDown();
    }
    // No box of the command and no question of an engine came up.
    bool Quiet() const { return boxes.empty() && answers.asked.empty(); }
    // Looks the name up in the left panel's listing as it stands now, so an index should not be
    // kept across another Read. A name not listed gives -1.
    int IndexOf(const std::string& name)
    {
        const auto names = Names(LeftPanel);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    // Each name has to be in the current listing: a misspelt one goes on as index -1 without any
    // complaint here.
    void Select(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            PanelListSelect(LeftPanel, true, IndexOf(n));
    }
    // The number of entries is taken from the selection at the time of the call, so Select has to
    // come first. Kind 1 copies and kind 3 moves.
    void Run(int kind, std::string target, const std::string& filter = "")
    {
        CopyMoveFiles(PanelListSelCount(LeftPanel), kind, target, filter, 0, PanelFileList(LeftPanel), vmBrief,
                      vmBrief, 0, false, 0, 0);
    }
    // Turns a path below drive C into the host path: c:\src\a.txt is Home("src/a.txt").
    std::string Home(const std::string& rel) { return world.fs.home + "/" + rel; }
    std::vector<std::string> boxes;
    int answer = IDOK;
    kvtest::ScriptedAnswers answers;
};

TEST_F(CopyMove, SelectedFilesGoIntoTheTargetFolderUnderTheirNames)
{
    world.fs.Write("src/a.txt");
    world.fs.Write("src/b.txt");
    world.fs.Write("src/c.txt");
    fs::create_directories(Home("dst"));
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a.txt", "c.txt"});
    // The target has no closing backslash, but the folder exists, so it is taken as a folder and
    // a.txt arrives as dst\a.txt.
    Run(1, "c:\\dst");
    EXPECT_TRUE(Quiet());
    EXPECT_TRUE(fs::exists(Home("dst/a.txt")));
    EXPECT_TRUE(fs::exists(Home("dst/c.txt")));
    EXPECT_FALSE(fs::exists(Home("dst/b.txt")));
    EXPECT_TRUE(fs::exists(Home("src/a.txt"))) << "a copy keeps its source";
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0) << "done entries are deselected";
}

TEST_F(CopyMove, AMaskRenamesEveryCopy)
{
    world.fs.Write("src/a.txt");
    world.fs.Write("src/b.txt");
    fs::create_directories(Home("dst"));
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a.txt", "b.txt"});
    // The star stands for each source's own name without its extension: a.txt becomes a.bak and
    // b.txt becomes b.bak.
    Run(1, "c:\\dst\\*.bak");
    EXPECT_TRUE(fs::exists(Home("dst/a.bak")));
    EXPECT_TRUE(fs::exists(Home("dst/b.bak")));
}

TEST_F(CopyMove, AFilterLeavesOtherFilesSelected)
{
    world.fs.Write("src/a.txt");
    world.fs.Write("src/b.doc");
    fs::create_directories(Home("dst"));
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a.txt", "b.doc"});
    Run(1, "c:\\dst", "*.txt");
    EXPECT_TRUE(fs::exists(Home("dst/a.txt")));
    EXPECT_FALSE(fs::exists(Home("dst/b.doc")));
    // An entry the filter passed over stays selected, which tells it from the entries that were
    // done.
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, IndexOf("b.doc")));
}

TEST_F(CopyMove, MoveOfOneFileToANewNameRenamesInPlaceAndFollowsIt)
{
    world.fs.Write("src/old.txt", "data");
    ASSERT_TRUE(Read("c:\\src"));
    Select({"old.txt"});
    PanelListSetCaret(LeftPanel, IndexOf("old.txt"));
    // Cleared first, so that the name found at the end can only come from this move.
    PendingFocusName.clear();
    // A target without a folder is taken relative to the source folder, so the file stays in src
    // and only its name changes.
    Run(3, "new.txt");
    EXPECT_FALSE(fs::exists(Home("src/old.txt")));
    EXPECT_EQ(ReadText(Home("src/new.txt")), "data");
    EXPECT_EQ(PendingFocusName, "new.txt");
}

TEST_F(CopyMove, MoveOfAFolderToAnotherDriveMovesItsContents)
{
    world.fs.Write("src/mv/in.txt", "x");
    ASSERT_TRUE(Read("c:\\src"));
    Select({"mv"});
    // Drive D is the host folder d beside the other test drives, and the moved folder keeps its
    // name there: src\mv\in.txt becomes d:\mv\in.txt.
    Run(3, "d:\\");
    EXPECT_TRUE(fs::exists(world.fs.root + "/d/mv/in.txt")) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_FALSE(fs::exists(Home("src/mv")));
}

TEST_F(CopyMove, SeveralFilesToOneFileNameAreRefused)
{
    world.fs.Write("src/a.txt");
    world.fs.Write("src/b.txt");
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a.txt", "b.txt"});
    // No file or folder x.txt exists and the name has no wildcard, so both sources would have to
    // end up in the same file.
    Run(1, "c:\\src\\x.txt");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LangStr(68));
    EXPECT_FALSE(fs::exists(Home("src/x.txt")));
}

TEST_F(CopyMove, AMissingTargetFolderIsReported)
{
    world.fs.Write("src/a.txt");
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a.txt"});
    // The closing backslash marks the target as a folder, so it cannot be read as a new name for
    // the file.
    Run(1, "c:\\nowhere\\sub\\");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("is invalid"), std::string::npos) << boxes[0];
}

TEST_F(CopyMove, AFolderIntoItsOwnSubfolderIsRefused)
{
    world.fs.Write("src/a/sub/f.txt");
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a"});
    Run(1, "c:\\src\\a\\sub");
    // This refusal comes from the engine as a notice, not from the command as a message box, so
    // the two recorders are checked apart.
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_NE(answers.notices[0].text.find("own subdirectory"), std::string::npos) << answers.notices[0].text;
    EXPECT_FALSE(fs::exists(Home("src/a/sub/a")));
}

TEST_F(CopyMove, NothingSelectableGivesNoFilesSelected)
{
    fs::create_directories(Home("empty"));
    ASSERT_TRUE(Read("c:\\empty"));
    PanelListSetCaret(LeftPanel, 0);
    // The result is the number of selected entries, or -1 when there is none and the cursor entry
    // cannot be selected either.
    EXPECT_EQ(SelectCursorEntryIfNone(0, LeftPanel, PanelFileList(LeftPanel)), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LangStr(51));
}

TEST_F(CopyMove, TheCursorEntryIsSelectedAndUndone)
{
    world.fs.Write("src/a.txt");
    world.fs.Write("src/b.txt");
    ASSERT_TRUE(Read("c:\\src"));
    PanelListSetCaret(LeftPanel, IndexOf("b.txt"));
    EXPECT_EQ(SelectCursorEntryIfNone(0, LeftPanel, PanelFileList(LeftPanel)), 1);
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, IndexOf("b.txt")));
    // Takes back only a selection that the call before it made for the cursor entry.
    UndoCursorEntrySelection(LeftPanel);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
    Select({"a.txt", "b.txt"});
    // With two entries already selected the call adds nothing and returns 2. The undo after it
    // must then do nothing, even though an earlier call in this test did select an entry.
    EXPECT_EQ(SelectCursorEntryIfNone(0, LeftPanel, PanelFileList(LeftPanel)), 2);
    UndoCursorEntrySelection(LeftPanel);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 2) << "the user's own selection stays";
}

// The quiet form selects the cursor entry as the other does, but shows no box when nothing can be
// selected.
TEST_F(CopyMove, TheQuietFormSelectsTheCursorEntryWithoutABox)
{
    fs::create_directories(Home("empty"));
    ASSERT_TRUE(Read("c:\\empty"));
    PanelListSetCaret(LeftPanel, 0);
    EXPECT_EQ(SelectCursorEntryIfNoneQuiet(LeftPanel, PanelFileList(LeftPanel)), -1);
    EXPECT_TRUE(boxes.empty());
    // The second half shows that the quiet form still selects where it can, so its silence above
    // does not come from doing nothing.
    world.fs.Write("src/a.txt");
    world.fs.Write("src/b.txt");
    ASSERT_TRUE(Read("c:\\src"));
    PanelListSetCaret(LeftPanel, IndexOf("b.txt"));
    EXPECT_EQ(SelectCursorEntryIfNoneQuiet(LeftPanel, PanelFileList(LeftPanel)), 1);
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, IndexOf("b.txt")));
    UndoCursorEntrySelection(LeftPanel);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CopyMove, DeleteForRealAfterYes)
{
    world.fs.Write("src/a.txt");
    world.fs.Write("src/d/deep/f.txt");
    world.fs.Write("src/keep.txt");
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a.txt", "d"});
    // Answers the command's own message box; the question about the folder that is not empty goes
    // to the scripted answers instead.
    answer = IDYES;
    answers.Expect("directory c:\\src\\d", ProtectedAnswer::Yes);  // not empty: delete it with its contents
    UseTrash = false;
    DeleteFiles(0, PanelFileList(LeftPanel), vmBrief, vmBrief, 0, false);
    EXPECT_FALSE(fs::exists(Home("src/a.txt")));
    EXPECT_FALSE(fs::exists(Home("src/d")));
    EXPECT_TRUE(fs::exists(Home("src/keep.txt")));
    EXPECT_TRUE(answers.AllAsked());
}

TEST_F(CopyMove, DeleteAnsweredNoDeletesNothing)
{
    world.fs.Write("src/a.txt");
    ASSERT_TRUE(Read("c:\\src"));
    PanelListSetCaret(LeftPanel, IndexOf("a.txt"));
    answer = IDNO;
    UseTrash = false;
    // Nothing is selected, so the command works on the cursor entry, which it selects for itself
    // and must release after No.
    DeleteFiles(0, PanelFileList(LeftPanel), vmBrief, vmBrief, 0, false);
    EXPECT_TRUE(fs::exists(Home("src/a.txt")));
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0) << "the cursor entry's selection is undone";
}

TEST_F(CopyMove, MakeDirectoryPutsTheCursorOnIt)
{
    fs::create_directories(Home("w"));
    ASSERT_TRUE(Read("c:\\w"));
    MakeDirectory("new dir", 0, PanelState[LeftPanel].ListingCheckValue, PanelState[RightPanel].ListingCheckValue);
    EXPECT_TRUE(fs::is_directory(Home("w/new dir")));
    // There is no Read here after the call: the command itself has to list the folder again before
    // the new entry can be found and get the caret.
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), IndexOf("new dir"));
    EXPECT_TRUE(Quiet());
}

TEST_F(CopyMove, MakeDirectoryOfAPathMakesEveryLevel)
{
    fs::create_directories(Home("w/a"));
    ASSERT_TRUE(Read("c:\\w"));
    // Slash and backslash both separate levels. Folder a exists already and is no error; b and c
    // are made below it.
    MakeDirectory("a/b\\c", 0, PanelState[LeftPanel].ListingCheckValue, PanelState[RightPanel].ListingCheckValue);
    EXPECT_TRUE(fs::is_directory(Home("w/a/b/c")));
    // The caret goes to the first part of the path, the only one that shows in the listing of
    // c:\w.
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), IndexOf("a"));
}

TEST_F(CopyMove, MakeDirectoryThatExistsIsReported)
{
    fs::create_directories(Home("w/there"));
    ASSERT_TRUE(Read("c:\\w"));
    // Unlike an existing folder on the way to a deeper one, an existing last folder is reported.
    MakeDirectory("there", 0, PanelState[LeftPanel].ListingCheckValue, PanelState[RightPanel].ListingCheckValue);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("not created"), std::string::npos) << boxes[0];
}

TEST_F(CopyMove, OccupiedSpaceOfASelectedTree)
{
    world.fs.Write("s/t/a.bin", std::string(1000, 'a'));
    world.fs.Write("s/t/u/b.bin", std::string(24, 'b'));
    world.fs.Write("s/c.bin", std::string(3, 'c'));
    ASSERT_TRUE(Read("c:\\s"));
    Select({"t", "c.bin"});
    CalcOccupiedSpace(0, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Total space occupied:\r1,027 bytes in 3 file(s),\rin 2 directories", 0), 0u) << boxes[0];
    EXPECT_EQ(PanelListSelCount(LeftPanel), 2) << "a selection made by the user stays";
}

TEST_F(CopyMove, TheTargetDialogProposesAMaskAndKeepsTheFilterHistory)
{
    world.fs.Write("src/a.txt");
    world.fs.Write("src/b.doc");
    fs::create_directories(Home("dst"));
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a.txt", "b.doc"});
    std::string proposed, prompt;
    // The handler has to be set before the command is called, because the dialog comes up inside
    // that call. It fills in the filter and presses OK, and the checks on the noted texts wait
    // until the command is back.
    dialogtest::WhenShown<TInpComboDlg>([&](TInpComboDlg& f) {
        proposed = f.InputLine->Text();
        prompt = f.TextField->Caption();
        f.ComboEdit->SetText("*.txt");
        f.OK->Click();
    });
    CopyMoveCommand(1, "C:\\dst", 0, PanelFileList(LeftPanel), vmBrief, vmBrief, 0, false, false);
    // Several entries get the mask *.* added to the target folder; a single one gets its own name,
    // as the cancel test shows with C:\dst\a.txt.
    EXPECT_EQ(proposed, "C:\\dst\\*.*");
    EXPECT_EQ(prompt, "Copy 2 file(s) to ");
    EXPECT_TRUE(fs::exists(Home("dst/a.txt")));
    EXPECT_FALSE(fs::exists(Home("dst/b.doc")));
    char value[64] = {0};
    // The filter typed in the dialog is kept in the settings file, under key 0 of the section
    // Selection.
    GetPrivateProfileString("Selection", "0", "", value, sizeof value, SettingsFilePath);
    EXPECT_STREQ(value, "*.txt");
}

TEST_F(CopyMove, CancelInTheTargetDialogUndoesTheCursorSelection)
{
    world.fs.Write("src/a.txt");
    fs::create_directories(Home("dst"));
    ASSERT_TRUE(Read("c:\\src"));
    PanelListSetCaret(LeftPanel, IndexOf("a.txt"));
    std::string proposed;
    dialogtest::WhenShown<TInpComboDlg>([&](TInpComboDlg& f) {
        proposed = f.InputLine->Text();
        f.Cancel->Click();
    });
    // No entry was selected by hand, so the command selects a.txt for the dialog and has to
    // deselect it again on Cancel.
    CopyMoveCommand(3, "C:\\dst", 0, PanelFileList(LeftPanel), vmBrief, vmBrief, 0, false, false);
    EXPECT_EQ(proposed, "C:\\dst\\a.txt");
    EXPECT_TRUE(fs::exists(Home("src/a.txt")));
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
}

TEST_F(CopyMove, AttributesOfOneFileShowItsStateAndSetReadOnly)
{
    world.fs.Write("src/a.txt");
    ASSERT_TRUE(Read("c:\\src"));
    PanelListSetCaret(LeftPanel, IndexOf("a.txt"));
    bool twoState = false;
    dialogtest::WhenShown<TATTRIBDLG>([&](TATTRIBDLG& f) {
        // One file has one definite state, so its box offers no third, grayed state, and it starts
        // unchecked because the new file is writable.
        twoState = !f.rReadonly->AllowGrayed && f.rReadonly->State() == TCheckBoxState::cbUnchecked;
        f.rReadonly->SetChecked(true);
        f.Ok->Click();
    });
    ChangeAttributes(0, PanelFileList(LeftPanel));
    EXPECT_TRUE(twoState);
    struct stat st {};
    ASSERT_EQ(::stat(Home("src/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only clears every write bit";
}

TEST_F(CopyMove, AttributesOfSeveralEntriesStartGrayedAndOkChangesNothing)
{
    world.fs.Write("src/a.txt");
    world.fs.Write("src/b.txt");
    ASSERT_TRUE(Read("c:\\src"));
    Select({"a.txt", "b.txt"});
    bool grayed = false;
    dialogtest::WhenShown<TATTRIBDLG>([&](TATTRIBDLG& f) {
        // With several entries a grayed box means that the attribute is left as it is, so pressing
        // OK at once must change nothing.
        grayed = f.aArchive->State() == TCheckBoxState::cbGrayed && f.sSystem->State() == TCheckBoxState::cbGrayed;
        f.Ok->Click();
    });
    ChangeAttributes(0, PanelFileList(LeftPanel));
    EXPECT_TRUE(grayed);
    struct stat st {};
    ASSERT_EQ(::stat(Home("src/b.txt").c_str(), &st), 0);
    // The owner's write bit is still set, so the grayed boxes were not taken for a read-only
    // request.
    EXPECT_NE(st.st_mode & 0200, 0u);
}

// Files dropped from another program: their folder is the source, the panel's folder the target.
class DroppedFiles : public CopyMove {
protected:
    void SetUp() override
    {
        CopyMove::SetUp();
        // The names cover a blank, letters outside ASCII and a folder with contents; left.txt lies
        // beside them but is not dropped, to show that the folder is not taken as a whole.
        world.fs.Write("out/a b.txt", "blank");
        world.fs.Write("out/Grüße.txt", "umlauts");
        world.fs.Write("out/dir x/inner.txt", "inner");
        world.fs.Write("out/left.txt", "not dropped");
        fs::create_directories(Home("dst"));
        ASSERT_TRUE(Read("c:\\dst"));
    }
    // Source and target folder are both passed with a closing backslash, and the dropped names are
    // relative to the source folder.
    void Drop(int kind) { CopyDroppedFiles(kind, "c:\\out\\", dropped, "c:\\dst\\", 0); }
    const std::vector<std::string> dropped{"a b.txt", "Grüße.txt", "dir x"};
};

TEST_F(DroppedFiles, ACopyDropCopiesFilesAndFoldersAndKeepsTheSources)
{
    Drop(1);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(ReadText(Home("dst/a b.txt")), "blank");
    EXPECT_EQ(ReadText(Home("dst/Grüße.txt")), "umlauts");
    EXPECT_EQ(ReadText(Home("dst/dir x/inner.txt")), "inner");
    EXPECT_FALSE(fs::exists(Home("dst/left.txt"))) << "only the dropped names";
    for (const std::string& name : dropped)
        EXPECT_TRUE(fs::exists(Home("out/" + name))) << name;
}

TEST_F(DroppedFiles, AMoveDropMovesThem)
{
    Drop(3);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(ReadText(Home("dst/a b.txt")), "blank");
    EXPECT_EQ(ReadText(Home("dst/Grüße.txt")), "umlauts");
    EXPECT_EQ(ReadText(Home("dst/dir x/inner.txt")), "inner");
    for (const std::string& name : dropped)
        EXPECT_FALSE(fs::exists(Home("out/" + name))) << name;
    EXPECT_TRUE(fs::exists(Home("out/left.txt")));
}

TEST_F(DroppedFiles, AnExistingTargetAsksTheOverwriteQuestion)
{
    // Each row pairs the button pressed with the text the target must hold afterwards: "blank"
    // from the source after Overwrite, "old" after Skip.
    const struct {
        OverwriteAnswer press;
        const char* left;
    } rows[] = {{OverwriteAnswer::Overwrite, "blank"}, {OverwriteAnswer::Skip, "old"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.left);
        boxes.clear();
        answers.asked.clear();
        // The copies of the round before have to go, or the second round would ask about Grüße.txt
        // and dir x as well.
        fs::remove_all(Home("dst"));
        world.fs.Write("dst/a b.txt", "old");
        answers.Expect("overwrite C:\\dst\\a b.txt", r.press);
        Drop(1);
        EXPECT_TRUE(answers.AllAsked()) << "one question, for the one existing name";
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(ReadText(Home("dst/a b.txt")), r.left);
        EXPECT_EQ(ReadText(Home("dst/Grüße.txt")), "umlauts") << "the other names are copied";
    }
}

TEST_F(DroppedFiles, NamesThatAreNoPlainNamesOfTheFolderAreLeftOut)
{
    world.fs.Write("out/sub/x.txt");
    // The dots name folders, *.txt would match x.txt, ..\left.txt leads to a file that does exist
    // outside the folder, and missing.txt does not exist. All five are dropped without a box or a
    // question, and nothing reaches the target.
    CopyDroppedFiles(1, "c:\\out\\sub\\", {"..", ".", "*.txt", "..\\left.txt", "missing.txt"}, "c:\\dst\\", 0);
    EXPECT_TRUE(Quiet());
    EXPECT_TRUE(fs::is_empty(Home("dst")));
}

}  // namespace
