// An encrypted ZIP unpacked by the dispatcher: the built-in engine cannot decrypt, so the password
// is asked and the outside unzip gets it; a cancelled question unpacks nothing.
#include "archive/arccmds.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/arclist_fixture.h"
#include "foundation/fileio.h"
#include "foundation/settings.h"
#include "foundation/thunks.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/msgbox.h"
#include "scripted_answers.h"

namespace fs = std::filesystem;

namespace {

// Packs a ZIP with a password, unpacks it once with unzip as the reference and once through
// UnpackArchive, and compares the two trees. The password question is answered from a
// ScriptedAnswers object, which also records how often it was asked. Message boxes are caught by a
// hook and collected in messages, which must stay empty in both the answered and the cancelled
// run.
class ExtPassword : public arctest::ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        InitCall32();
        BindWin32Functions();
        FsSetLongNameMode(true);
        fs::create_directories(Host(".config/korvane"));
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it has to be taken out before the fixture
        // is gone.
        kvwin::SetMessageBoxHook(nullptr);
        ArchiveWorld::TearDown();
    }
    bool Unpack(const std::string& archive, const std::string& out)
    {
        fs::create_directories(Host(out));
        BYTE flags = 0;
        return UnpackArchive(0, PackerZip, Win(archive), Win(out), "*.*", true, flags, false, false, false);
    }
    std::vector<std::string> messages;
};

TEST_F(ExtPassword, TheAskedPasswordGoesToTheOutsideUnzip)
{
    Write("src/top.txt", "top");
    Write("src/dir/inner.txt", "inner");
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "-P", "s3cret word", "../e.zip", "top.txt", "dir"}, Host("src")), 0);
    fs::create_directories(Host("ref"));
    ASSERT_EQ(arctest::RunTool({"unzip", "-q", "-P", "s3cret word", "../e.zip"}, Host("ref")), 0);
    kvtest::ScriptedAnswers answers;
    answers.passwords = {"s3cret word"};
    EXPECT_TRUE(Unpack("e.zip", "out"));
    std::string diff;
    EXPECT_EQ(arctest::RunTool({"diff", "-r", Host("ref"), Host("out")}, "/", &diff), 0) << diff;
    EXPECT_EQ(answers.asked.size(), 1u);
    answers.passwords = {""};   // cancelled
    EXPECT_FALSE(Unpack("e.zip", "out2"));
    EXPECT_FALSE(fs::exists(Host("out2/top.txt")));
    // The prefix test finds command list files in the temporary folder; neither the finished nor
    // the cancelled unpack may leave one.
    for (const auto& e : fs::directory_iterator(kvhost::TempDirectoryHost()))
        EXPECT_NE(e.path().filename().string().rfind("~CMD", 0), 0u) << e.path();
    EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
