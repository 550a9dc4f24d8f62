// The dispatchers' choices and the small ZIP changes: a new folder and a rename (with the name the
// panel's cursor goes to), packing what a list file names, the built-in writers chosen by kind,
// and the refusals of the outside branch (an inner folder, a multi-volume archive).
#include "archive/arccmds.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/arctemp.h"
#include "archive/packworld.h"
#include "archive/unpacksel.h"
#include "foundation/panelstate.h"
#include "foundation/strtable.h"
#include "platform/win16/msgbox.h"

namespace fs = std::filesystem;

namespace {

// Reads a built-in string by number, so a test can compare a box with the program's own text. The
// size passed is one less than the buffer, and the buffer starts zeroed, so the last byte stays
// zero.
std::string TextOf(int number)
{
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

class ArcCmds : public packtest::PackWorld {
protected:
    void SetUp() override
    {
        PackWorld::SetUp();
        // PackWorld's answers pass their reports on to MessageBox, so those land in messages too,
        // next to the boxes the code under test opens itself. An empty list at the end of a test
        // therefore means that neither kind appeared.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        // The name is kept outside the fixture. Clearing it makes sure that a later check sees a
        // name set by this test.
        LastCreatedName().clear();
        // The active panel shows the source folder.
        PanelState[ActivePanel].Path = Win("src");
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does.
        kvwin::SetMessageBoxHook(nullptr);
        PanelState[LeftPanel].Path.clear();
        PanelState[RightPanel].Path.clear();
        PackWorld::TearDown();
    }
    // Lists the entries one per line in the archive's own order, with "/" between folders, so a
    // comparison checks the order as well.
    std::string Names(const std::string& archive)
    {
        std::string out;
        arctest::RunTool({"unzip", "-Z1", Host(archive)}, "/", &out);
        return out;
    }
    std::vector<std::string> messages;
};

TEST_F(ArcCmds, ANewFolderAndARenameInsideAZip)
{
    Write("src/a.txt", "a");
    std::vector<PackListEntry> list = {Entry("src", "a.txt")};
    ASSERT_EQ(PackFiles(1, PackerZip, Win("z.zip"), true, true, 0, list, "", false, false, ""), 0);
    EXPECT_TRUE(MakeDirInZip("new\\inner", Win("z.zip"), 0));
    EXPECT_EQ(LastCreatedName(), "new\\inner");
    // The new name has forward slashes and a trailing one, and the archive path ends in a
    // backslash. The entry must still become new/b.txt, and the cursor name new\b.txt.
    EXPECT_TRUE(RenameInZip("a.txt", "new/b.txt/", Win("z.zip") + "\\", 0));
    EXPECT_EQ(LastCreatedName(), "new\\b.txt");
    EXPECT_EQ(Names("z.zip"), "new/b.txt\nnew/inner/\n");
    EXPECT_EQ(arctest::RunTool({"unzip", "-tq", Host("z.zip")}, "/"), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ArcCmds, PackingWhatAListFileNames)
{
    Write("src/a.txt", "a");
    Write("src/b.doc", "b");
    Write("src/sub/c.txt", "c");
    Write("src/sub/d.doc", "d");
    // "*.txt" takes a.txt from the source folder but not sub\c.txt, and "sub\*.doc" takes d.doc
    // but not b.doc. The empty line and the missing name add nothing and do not stop the rest.
    Write("list.txt", "*.txt\r\n\r\nsub\\*.doc\r\nmissing.txt\r\n");
    PackFromListFile(Win("list.txt"), Win("l.zip"));
    EXPECT_EQ(Names("l.zip"), "a.txt\nsub/d.doc\n");
}

TEST_F(ArcCmds, EachKindGoesToItsWriter)
{
    Write("src/a.txt", "some text");
    std::vector<PackListEntry> list = {Entry("src", "a.txt")};
    // With this setting at 0, the kind PackerZipInternal must still give a ZIP that unzip accepts.
    SetPacker("InternalZip", 0);
    EXPECT_EQ(PackFiles(1, PackerZipInternal, Win("i.zip"), true, true, 0, list, Win("src"), false, false, ""), 0);
    EXPECT_EQ(PackFiles(1, PackerTar, Win("t.tar"), true, true, 0, list, Win("src"), false, false, ""), 0);
    EXPECT_EQ(PackFiles(1, PackerTgz, Win("t.tgz"), true, true, 0, list, Win("src"), false, false, ""), 0);
    EXPECT_EQ(PackFiles(1, PackerGz, Win("a.txt.gz"), true, true, 0, list, Win("src"), false, false, ""), 0);
    EXPECT_EQ(arctest::RunTool({"unzip", "-tq", Host("i.zip")}, "/"), 0);
    EXPECT_EQ(arctest::RunTool({"tar", "tf", Host("t.tar")}, "/"), 0);
    EXPECT_EQ(arctest::RunTool({"tar", "tzf", Host("t.tgz")}, "/"), 0);
    EXPECT_EQ(arctest::RunTool({"gzip", "-t", Host("a.txt.gz")}, "/"), 0);
    BYTE flags = 0;
    fs::create_directories(Host("out"));
    EXPECT_TRUE(UnpackArchive(0, PackerTar, Win("t.tar"), Win("out"), "*.*", true, flags, false, false, false));
    EXPECT_EQ(Read("out/a.txt"), "some text");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ArcCmds, TheOutsideBranchRefusesWhatItCannotDo)
{
    Write("src/a.txt", "a");
    std::vector<PackListEntry> list = {Entry("src", "a.txt")};
    // An inner folder is only for UC2 and RAR; a temporary source folder goes anyway when asked.
    std::string temp;
    ASSERT_TRUE(MakeUniqueTempDir(temp));
    // The flag after the source folder is true here, unlike in the other calls, and marks temp for
    // removal. The refusal must still delete it.
    EXPECT_EQ(PackFiles(1, PackerArj, Win("a.arj") + "/inner", true, true, 0, list, temp, true, false, ""), 1);
    EXPECT_EQ(messages, std::vector<std::string> {TextOf(181)});
    EXPECT_FALSE(fs::exists(kvhost::HostPathOf(temp).value_or("/nonexistent")));
    EXPECT_FALSE(fs::exists(Host("a.arj")));
    // A spanned ZIP set is not changed.
    messages.clear();
    // The explicit length keeps exactly the four signature bytes that open a spanned ZIP. Zero
    // bytes follow, so the refusal has nothing but that signature to go by.
    Write("span.zip", std::string("PK\x07\x08", 4) + std::string(64, '\0'));
    SetPacker("InternalZip", 0);
    EXPECT_EQ(PackFiles(1, PackerZip, Win("span.zip"), true, true, 0, list, Win("src"), false, false, ""), 1);
    EXPECT_EQ(messages, std::vector<std::string> {TextOf(189)});
}

}  // namespace
