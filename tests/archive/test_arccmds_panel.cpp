// An archive panel's selection unpacked by the outside packers (the built-in engines switched
// off): a selected folder, a folder inside a subfolder of the archive (a step of its own), without
// paths, and a test; the trees equal what the tools unpack, and no list file is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/arclist_fixture.h"
#include "archive/arcfront.h"
#include "archive/unpacksel.h"
#include "foundation/settings.h"
#include "panels/panelarchive.h"
#include "panels/panelfixture.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/msgbox.h"
#include "scripted_answers.h"

namespace fs = std::filesystem;

namespace {

// Builds archives with the real tools from one source tree, opens them in the left panel, selects
// entries by name and compares what UnpackFiles writes with what the same tool unpacks. Drive C:
// is the world's home folder, so "c:\out_zip" and Home("out_zip") are the same place.
class OutsideSelection : public paneltest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        // With these three at 0, ZIP, ARJ and LZH archives go to the outside programs.
        for (const char* key : {"InternalUnzip", "InternalUnarj", "InternalUnlzh"})
            WriteIniInt(0, key, "Packer");
        // Each file holds its own path as its data, so a file unpacked under the wrong name shows
        // up as a difference.
        for (const char* f : {"dir/a.txt", "dir/sub/b.txt", "dir/sub/deeper/c.txt", "top.txt"})
            world.fs.Write(std::string("src/") + f, std::string("data of ") + f);
        world.fs.Write("src/dir/ro.txt", "read only");
        // Without the owner's write bit the file carries a read-only attribute through the
        // archive, which the first test compares after unpacking.
        fs::permissions(Home("src/dir/ro.txt"), fs::perms::owner_read | fs::perms::group_read);
        // Open reads into the left panel while the tests unpack from the active one, so the two
        // must be the same.
        ActivePanel = LeftPanel;
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        PanelFixture::TearDown();
    }
    std::string Home(const std::string& rel) const { return world.fs.home + "/" + rel; }
    void Open(const std::string& panelPath) { ASSERT_TRUE(ReadPanelDir(panelPath.c_str(), "*.*", LeftPanel, false, false, false)); }
    // Marks the first entry whose full name, or whose last part after a backslash, equals name:
    // "sub" finds both "sub" and "dir\sub", but not "mysub". The size test comes first because the
    // subtraction would wrap around for a shorter entry name.
    void Select(const std::string& name)
    {
        tfilecollection& list = *PanelState[LeftPanel].FileList;
        for (int i = 0; i < list.Count(); ++i) {
            std::string n = list.At(i)->Name;
            if (n == name || (n.size() > name.size() && n.compare(n.size() - name.size() - 1, std::string::npos, "\\" + name) == 0)) {
                list.At(i)->Selected = 1;
                return;
            }
        }
        ADD_FAILURE() << "no entry " << name;
    }
    // diff -r returns 0 when both trees hold the same names and contents, and its output becomes
    // the failure message. It does not compare permissions.
    void Diff(const std::string& a, const std::string& b)
    {
        std::string out;
        EXPECT_EQ(arctest::RunTool({"diff", "-r", Home(a), Home(b)}, "/", &out), 0) << out;
    }
    // The outside packers get their selection through list files named ~CMD... in the temporary
    // folder. One left there means that a run did not clean up.
    bool NoListFiles() const
    {
        for (const auto& e : fs::directory_iterator(kvhost::TempDirectoryHost()))
            if (e.path().filename().string().rfind("~CMD", 0) == 0)
                return false;
        return true;
    }
    std::vector<std::string> boxes;
};

TEST_F(OutsideSelection, FoldersAndSubfoldersUnpackLikeTheTools)
{
    const struct {
        const char* tool;
        const char* archive;
        std::vector<std::string> pack, unpack;
    } rows[] = {
        {"zip", "u.zip", {"zip", "-q", "-r", "../u.zip", "dir", "top.txt"}, {"unzip", "-q", "../u.zip"}},
        {"arj", "u.arj", {"arj", "a", "-y", "-r", "../u.arj", "*"}, {"arj", "x", "-y", "../u.arj"}},
        {"lha", "u.lzh", {"lha", "-aq", "../u.lzh", "dir", "top.txt"}, {"lha", "-xq", "../u.lzh"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tool);
        const std::string t = r.tool;
        ASSERT_EQ(arctest::RunTool(r.pack, Home("src")), 0);
        fs::create_directories(Home("ref_" + t));
        ASSERT_EQ(arctest::RunTool(r.unpack, Home("ref_" + t)), 0);
        // Only "dir" gets selected below, so the reference must lose the file beside it or the
        // trees would differ.
        fs::remove(Home("ref_" + t + "/top.txt"));

        // The folder from the archive's root, with paths.
        Open(std::string("c:\\") + r.archive);
        Select("dir");
        fs::create_directories(Home("out_" + t));
        EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\out_" + t, false, true, 0, 0));
        Diff("ref_" + t, "out_" + t);
        // Compares the owner's write bit with what the tool left, since diff does not look at it.
        EXPECT_EQ(fs::status(Home("out_" + t + "/dir/ro.txt")).permissions() & fs::perms::owner_write,
                  fs::status(Home("ref_" + t + "/dir/ro.txt")).permissions() & fs::perms::owner_write);

        // Inside the archive's folder "dir": the folder "sub" and the files.
        Open(std::string("c:\\") + r.archive + "\\dir");
        // The selection mixes a folder with files of the same level, which together make up all of
        // "dir".
        Select("sub");
        Select("a.txt");
        Select("ro.txt");
        fs::create_directories(Home("in_" + t));
        EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\in_" + t, false, true, 0, 0));
        // Paths start at the folder shown in the panel: dir/sub/b.txt lands in in_zip/sub/b.txt,
        // without the "dir" level.
        Diff("ref_" + t + "/dir", "in_" + t);

        // Without paths every file lands in the target; a test checks the selection.
        Open(std::string("c:\\") + r.archive);
        Select("dir");
        fs::create_directories(Home("flat_" + t));
        // The second flag, false here, drops the paths. b.txt and c.txt come from one and two
        // folders further down and must still land beside a.txt.
        EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\flat_" + t, false, false, 0, 0));
        for (const char* f : {"a.txt", "b.txt", "c.txt", "ro.txt"})
            EXPECT_TRUE(fs::exists(Home("flat_" + t + "/" + f))) << f;
        EXPECT_FALSE(fs::exists(Home("flat_" + t + "/sub")));
        Open(std::string("c:\\") + r.archive);
        Select("dir");
        // The empty target makes this the test run, so there is no folder to look at afterwards,
        // just the result.
        EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "", false, true, 0, 0));
        EXPECT_TRUE(NoListFiles());
    }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(OutsideSelection, AnExistingFileStaysUnlessOverwriteIsSaid)
{
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../u.zip", "dir", "top.txt"}, Home("src")), 0);
    world.fs.Write("keep/top.txt", "mine");
    kvtest::ScriptedAnswers answers;
    // The script holds one answer for this exact target. Skipping must leave the file alone and
    // still count as success.
    answers.Expect("overwrite c:\\keep\\top.txt", OverwriteAnswer::Skip);
    Open("c:\\u.zip");
    Select("top.txt");
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\keep", false, true, 0, 0));
    EXPECT_TRUE(answers.AllAsked());
    // Opens the file afresh at each call, because it is read once after the skip and once after
    // the overwrite.
    auto read = [&] {
        std::ifstream in(Home("keep/top.txt"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(), "mine");
    Open("c:\\u.zip");
    Select("top.txt");
    // With uoOverwrite the same unpacking goes ahead without a question; the script has no answer
    // left for one.
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\keep", false, true, uoOverwrite, 0));
    EXPECT_EQ(read(), "data of top.txt");
    // It was the outside unzip: without it nothing is unpacked and the user is told.
    WriteIniString("Packer", "UnZIP", "no-such-unzip-kv");
    Open("c:\\u.zip");
    Select("dir");
    answers.ExpectReport("Cannot find external pack program! You need to install and configure an external packer "
                         "to handle this specific archive.");
    EXPECT_FALSE(UnpackFiles(ActiveArchivePanelView(), "c:\\none", false, true, 0, 0));
    EXPECT_TRUE(answers.AllAsked()) << "the user is told, once";
    EXPECT_TRUE(boxes.empty());
    // The target folder itself is not checked, just that nothing from the archive arrived in it.
    EXPECT_FALSE(fs::exists(Home("none/dir")));
    EXPECT_TRUE(NoListFiles());
}

TEST_F(OutsideSelection, EncryptedEntriesAskThePasswordAndGoOutside)
{
    // SetUp switched the built-in engine off. It is on here, so the encryption and not the setting
    // has to send these entries to the outside program.
    WriteIniInt(1, "InternalUnzip", "Packer");
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "-P", "pass word", "../e.zip", "dir", "top.txt"}, Home("src")), 0);
    fs::create_directories(Home("ref"));
    // The pattern leaves top.txt out, so the reference holds just what selecting "dir" gives.
    ASSERT_EQ(arctest::RunTool({"unzip", "-q", "-P", "pass word", "../e.zip", "dir/*"}, Home("ref")), 0);
    kvtest::ScriptedAnswers answers;
    // The blank in the password checks that it reaches the outside program as one argument.
    answers.passwords = {"pass word"};
    Open("c:\\e.zip");
    Select("dir");
    fs::create_directories(Home("out"));
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\out", false, true, 0, 0));
    Diff("ref", "out");
    // One question serves all four files of the folder.
    EXPECT_EQ(answers.asked.size(), 1u);
    // A password typed behind the target goes to unzip as it stands; nothing is asked.
    Open("c:\\e.zip");
    Select("top.txt");
    fs::create_directories(Home("typed"));
    // The quotes keep the typed password together. The count of questions below stays at one, from
    // the first unpacking.
    EXPECT_TRUE(UnpackFiles(ActiveArchivePanelView(), "c:\\typed -P \"pass word\"", false, true, 0, 0));
    EXPECT_TRUE(fs::exists(Home("typed/top.txt")));
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(NoListFiles());
}

}  // namespace
