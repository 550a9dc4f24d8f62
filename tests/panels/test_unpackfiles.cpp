// The archive panel's selection unpacked by the archive commands: a selected folder brings its
// members, the cursor entry alone, and the tree equals what unzip makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/arclist_fixture.h"
#include "archive/arcfront.h"
#include "archive/unpacksel.h"
#include "panelfixture.h"
#include "panels/panelarchive.h"
#include "platform/win16/msgbox.h"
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
        if (!arctest::HaveProgram("zip") || !arctest::HaveProgram("unzip"))
            GTEST_SKIP();
        for (const char* f : {"dir/a.txt", "dir/sub/b.txt", "top.txt"})
            world.fs.Write(std::string("src/") + f, std::string("data of ") + f);
        ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../u.zip", "dir", "top.txt"}, world.fs.home + "/src"), 0);
        ASSERT_TRUE(ReadPanelDir("c:\\u.zip", "*.*", LeftPanel, false, false, false));
        ActivePanel = LeftPanel;
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        PanelFixture::TearDown();
    }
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
    EXPECT_EQ(arctest::RunTool({"diff", "-r", world.fs.home + "/ref", world.fs.home + "/out"}, "/", &out), 0) << out;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UnpackFilesTest, WithoutPathsEveryFileLandsInTheTarget)
{
    PanelState[LeftPanel].FileList->At(IndexOf("dir"))->Selected = 1;
    PanelState[LeftPanel].FileList->At(IndexOf("top.txt"))->Selected = 1;
    std::filesystem::create_directories(world.fs.home + "/flat");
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
        EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\keep", true, true, 0, 0));
        EXPECT_TRUE(answers.AllAsked());
    }
    std::ifstream in(world.fs.home + "/keep/top.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\keep", true, true, uoOverwrite, 0));
    std::ifstream again(world.fs.home + "/keep/top.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "data of top.txt");
}

}  // namespace
