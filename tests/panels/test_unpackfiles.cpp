// The archive panel's selection unpacked by the archive commands: a selected folder brings its
// members, the cursor entry alone, and the tree equals what unzip makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "archive/arclist_fixture.h"
#include "archive/arcfront.h"
#include "archive/unpacksel.h"
#include "panelfixture.h"
#include "panels/panelarchive.h"
#include "foundation/generalmisc.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "scripted_answers.h"

namespace {

class UnpackFilesTest : public paneltest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        // A skip here still runs TearDown, so the hook set above is cleared in that case too.
        if (!arctest::HaveProgram("zip") || !arctest::HaveProgram("unzip"))
            GTEST_SKIP();
        // Each file's content names its own path, so data written under the wrong name would show
        // up in a comparison.
        for (const char* f : {"dir/a.txt", "dir/sub/b.txt", "top.txt"})
            world.fs.Write(std::string("src/") + f, std::string("data of ") + f);
        ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../u.zip", "dir", "top.txt"}, world.fs.home + "/src"), 0);
        ASSERT_TRUE(ReadPanelDir("c:\\u.zip", "*.*", LeftPanel, false, false, false));
        ActivePanel = LeftPanel;
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must not outlive it.
        kvwin::SetMessageBoxHook(nullptr);
        PanelFixture::TearDown();
    }
    // Entries are found by name, so the tests don't depend on the panel's sort order. The result
    // is -1 for a missing name, which is no valid index.
    int IndexOf(const std::string& name)
    {
        const tfilecollection& list = *PanelState[LeftPanel].FileList;
        for (int i = 0; i < list.Count(); ++i)
            if (list.At(i)->Name == name)
                return i;
        return -1;
    }
    std::vector<std::string> boxes;
};

TEST_F(UnpackFilesTest, ASelectedFolderUnpacksLikeUnzip)
{
    const int dir = IndexOf("dir");
    ASSERT_GE(dir, 0);
    PanelState[LeftPanel].FileList->At(dir)->Selected = 1;
    std::filesystem::create_directories(world.fs.home + "/out");
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\out", false, true, 0, 0));
    std::filesystem::create_directories(world.fs.home + "/ref");
    ASSERT_EQ(arctest::RunTool({"unzip", "-q", "../u.zip", "dir/*"}, world.fs.home + "/ref"), 0);
    std::string out;
    // diff -r returns 0 only if both trees match, so a missing file, an extra one or changed
    // content all fail here.
    EXPECT_EQ(arctest::RunTool({"diff", "-r", world.fs.home + "/ref", world.fs.home + "/out"}, "/", &out), 0) << out;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UnpackFilesTest, WithoutPathsEveryFileLandsInTheTarget)
{
    PanelState[LeftPanel].FileList->At(IndexOf("dir"))->Selected = 1;
    PanelState[LeftPanel].FileList->At(IndexOf("top.txt"))->Selected = 1;
    std::filesystem::create_directories(world.fs.home + "/flat");
    // The fourth argument is false here, which drops the stored folders: dir/sub/b.txt arrives as
    // flat/b.txt.
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\flat", false, false, 0, 0));
    for (const char* f : {"a.txt", "b.txt", "top.txt"})
        EXPECT_TRUE(std::filesystem::exists(world.fs.home + "/flat/" + f)) << f;
    EXPECT_FALSE(std::filesystem::exists(world.fs.home + "/flat/dir"));
}

TEST_F(UnpackFilesTest, AnExistingFileIsKeptWhenNoOneSaysOverwrite)
{
    world.fs.Write("keep/top.txt", "mine");
    PanelListSetCaret(LeftPanel, IndexOf("top.txt"));
    {
        // The overwrite question comes; Skip keeps the file.
        kvtest::ScriptedAnswers answers;
        answers.Expect("overwrite c:\\keep\\top.txt", OverwriteAnswer::Skip);
        // Skipping the file still counts as success, so the result is true.
        EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\keep", true, true, 0, 0));
        EXPECT_TRUE(answers.AllAsked());
    }
    std::ifstream in(world.fs.home + "/keep/top.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
    // With uoOverwrite the same call replaces the file, with no scripted answer in place.
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\keep", true, true, uoOverwrite, 0));
    std::ifstream again(world.fs.home + "/keep/top.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "data of top.txt");
}

// The cursor entry alone, a small file, is unpacked without a progress window: the hourglass
// shows and the main window takes no input while it goes, and both come back after it.
TEST_F(UnpackFilesTest, ASmallEntryUnpacksUnderTheHourglassWithTheWindowDisabled)
{
    world.fs.Write("keep/top.txt", "mine");
    PanelListSetCaret(LeftPanel, IndexOf("top.txt"));
    const HWND main = world.form->Handle();
    ASSERT_TRUE(IsWindowEnabled(main));
    kvtest::ScriptedAnswers answers;
    answers.overwrite = {OverwriteAnswer::Overwrite};
    // Both start values are the opposite of what is expected below, so the checks also fail if the
    // callback never runs.
    bool enabledWhileAsked = true;
    HANDLE cursorWhileAsked = 0;
    // The window and cursor are sampled while the question is open, because both are restored by
    // the time UnpackFiles returns.
    answers.onAsk = [&](const std::string&) {
        enabledWhileAsked = IsWindowEnabled(main) != FALSE;
        cursorWhileAsked = CurrentCursor;
    };
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\keep", true, true, 0, main));
    ASSERT_EQ(answers.asked, std::vector<std::string>{"overwrite c:\\keep\\top.txt"});
    EXPECT_FALSE(enabledWhileAsked);
    EXPECT_EQ(cursorWhileAsked, static_cast<HANDLE>(IDC_WAIT));
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(CurrentCursor, HANDLE{});
    std::ifstream in(world.fs.home + "/keep/top.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data of top.txt");
}

// A solid RAR or ACE archive decodes every entry before the one wanted: an encrypted entry before
// the cursor entry makes F5 ask for the password, though the cursor entry itself is not encrypted
// (Cancel there ends the command).
TEST_F(UnpackFilesTest, AnEncryptedEarlierEntryOfARarOrAceAsksForThePassword)
{
    for (PackerTypeCode type : {PackerRar, PackerAce}) {
        SCOPED_TRACE(type);
        // The last argument is the length of the archive's own path, 8 for c:\s.rar.
        tfilecollection list(10, 10, smReadOrder, false, false, WORD(type), BYTE(std::strlen("c:\\s.rar")));
        list.Duplicates = true;
        // Only this entry carries efEncrypted. The test writes no s.rar, so the list's flags alone
        // must bring the question.
        list.Insert(new tfileitem("locked.txt", nullptr, 10, 0, 0, 100, 0x20, efCompressed | efEncrypted, 0));
        list.Insert(new tfileitem("open.txt", nullptr, 10, 0, 0, 200, 0x20, efCompressed, 0));
        ArchivePanelView view;
        view.list = view.all = &list;
        view.path = "c:\\s.rar\\";
        // The cursor follows the name, wherever Insert placed the entry.
        view.cursor = list.At(1)->Name == "open.txt" ? 1 : 0;
        kvtest::ScriptedAnswers answers;
        answers.passwords = {""};   // the question is cancelled
        EXPECT_FALSE(UnpackFiles(view, "c:\\out", true, true, 0, 0));
        // Exactly one question is allowed: after the cancel, nothing more is asked.
        EXPECT_EQ(answers.asked, std::vector<std::string>{"password Password:"});
    }
}

}  // namespace
