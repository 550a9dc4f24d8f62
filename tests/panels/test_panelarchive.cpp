// Archives shown in a panel, made by zip, tar, arj and lha during the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/arclist_fixture.h"
#include "archive/arctemp.h"
#include "foundation/fileio.h"
#include "foundation/settings.h"
#include "panelfixture.h"
#include "panels/panelarchive.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"

namespace {

using paneltest::PanelFixture;
using NameList = std::vector<std::string>;

// Each test builds a real archive with an outside tool and opens it in the left panel, then checks
// the names, path and listing state that the read leaves behind. Make writes the sources under
// src/ of the home folder and runs the tool there, so an output such as "../one.zip" lands in the
// home folder, which the panel knows as c:\. Open then hands the path to ReadPanelDir. Message
// boxes never appear: a hook answers OK and collects their texts in boxes, where a test can count
// them.
class PanelArchive : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook captures this, so it has to go before the fixture ends; a later box would
        // otherwise call into a destroyed object.
        kvwin::SetMessageBoxHook(nullptr);
        PanelFixture::TearDown();
    }
    // Files under src/ of the home folder, then the tool run there.
    void Make(const std::vector<std::string>& files, const std::vector<std::string>& argv)
    {
        for (const std::string& f : files) {
            // A name ending in '/' makes a folder even if nothing is written into it, so "dir/"
            // can be packed as a folder of its own.
            if (!f.empty() && f.back() == '/')
                std::filesystem::create_directories(world.fs.home + "/src/" + f);
            else
                world.fs.Write("src/" + f, "data of " + f);
        }
        // A fatal assertion in a helper leaves only the helper: after a failed tool run the test
        // goes on to its own Open.
        ASSERT_EQ(arctest::RunTool(argv, world.fs.home + "/src"), 0) << argv[0];
    }
    bool Open(const char* path, const char* filter = "*.*", bool branch = false)
    {
        return ReadPanelDir(path, filter, LeftPanel, false, false, branch);
    }
    std::vector<std::string> boxes;
};

TEST_F(PanelArchive, MembersOfOneFolderShowThatFolderAtTheRoot)
{
    // With -D zip writes no folder entries, so "only" has to be derived from the paths of the two
    // files.
    Make({"only/a.txt", "only/b.txt"}, {"zip", "-q", "-D", "../one.zip", "only/a.txt", "only/b.txt"});
    ASSERT_TRUE(Open("c:\\one.zip"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "only"})) << "a folder the archive never names";
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\one.zip");
    EXPECT_TRUE(PanelState[LeftPanel].FileList->At(1)->IsDirectory());
    ASSERT_TRUE(Open("c:\\one.zip\\only"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "only\\a.txt", "only\\b.txt"}));
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\one.zip\\only");
}

TEST_F(PanelArchive, ANamedFolderAndItsMembersGiveOneFolder)
{
    // With -r zip stores "dir/" as a member beside "dir/x.txt"; both lead to the folder "dir",
    // which must come out once.
    Make({"dir/", "dir/x.txt", "top.txt"}, {"zip", "-q", "-r", "../two.zip", "dir", "top.txt"});
    ASSERT_TRUE(Open("c:\\two.zip"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "dir", "top.txt"}));
}

TEST_F(PanelArchive, BranchModeListsEveryFileWithItsPath)
{
    Make({"a/b/c.txt", "a/d.txt", "e.txt"}, {"tar", "cf", "../t.tar", "a", "e.txt"});
    ASSERT_TRUE(Open("c:\\t.tar", "*.*", true));
    NameList names = Names(LeftPanel);
    // Sorting starts at the second name, so ".." is still checked to be first while the order of
    // the files doesn't matter.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (NameList{"..", "a\\b\\c.txt", "a\\d.txt", "e.txt"}));
    EXPECT_TRUE(PanelState[LeftPanel].FileList->NamesHavePaths);
}

TEST_F(PanelArchive, ALeadingDotFolderIsShownAtTheRootWithoutIt)
{
    Make({"m.txt"}, {"tar", "cf", "../dot.tar", "./m.txt"});
    ASSERT_TRUE(Open("c:\\dot.tar"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "m.txt"}));
}

TEST_F(PanelArchive, AnEncryptedMemberCarriesTheEncryptedMark)
{
    // Two zip runs fill one archive: s.txt goes in with a password, then p.txt is added without
    // one, giving both kinds side by side.
    Make({"s.txt", "p.txt"}, {"zip", "-q", "-P", "secret", "../enc.zip", "s.txt"});
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "../enc.zip", "p.txt"}, world.fs.home + "/src"), 0);
    ASSERT_TRUE(Open("c:\\enc.zip"));
    const tfilecollection& list = *PanelState[LeftPanel].FileList;
    ASSERT_EQ(list.Count(), 3);
    // Entry 0 is the way back up, not a member, and is left out.
    for (int i = 1; i < list.Count(); ++i) {
        SCOPED_TRACE(list.At(i)->Name);
        // Both sides are truth values, so this checks that s.txt has the mark and also that p.txt
        // lacks it.
        EXPECT_EQ((list.At(i)->ExtFlags & efEncrypted) != 0, list.At(i)->Name == "s.txt");
        EXPECT_NE(list.At(i)->ExtFlags & efCompressed, 0) << "deflate and store are built in";
    }
}

// A saved search that looks for a text, set as the panel's filter, shows the members whose text
// holds it: each is unpacked to the private copy, looked into, and the copy goes again. Folders
// stay, as a filter never hides them.
TEST_F(PanelArchive, ASavedSearchForATextLooksIntoEachMember)
{
    // The part of the keys before the underscore, "near", is the name that the filter ">near"
    // gives after its ">".
    WritePrivateProfileString("searches", "near_SearchFor", "*.txt", SettingsFilePath);
    WritePrivateProfileString("searches", "near_SearchText", "needle", SettingsFilePath);
    WritePrivateProfileString("searches", "near_SearchFlags", "0|", SettingsFilePath);
    world.fs.Write("src/a.txt", "a needle");
    world.fs.Write("src/b.txt", "b");
    world.fs.Write("src/sub/c.txt", "c needle");
    world.fs.Write("src/sub/d.txt", "d");
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../h.zip", "a.txt", "b.txt", "sub"}, world.fs.home + "/src"), 0);
    ASSERT_TRUE(Open("c:\\h.zip", ">near"));
    // b.txt fits the mask "*.txt", but its text is just "b", so it is dropped; sub stays although
    // nothing has been looked into there yet.
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "sub", "a.txt"}));
    ASSERT_TRUE(Open("c:\\h.zip\\sub", ">near"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "sub\\c.txt"}));
    const std::string copy = GetArchiveTempDir() + "$SEARCH$.KD";
    EXPECT_FALSE(FsExists(copy.c_str())) << "the private copy goes";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PanelArchive, LhaAndArjArchivesOpenLikeFolders)
{
    Make({"l/one.txt"}, {"lha", "-aq", "../l.lzh", "l/one.txt"});
    ASSERT_TRUE(Open("c:\\l.lzh"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "l"}));
    Make({"j/two.txt"}, {"arj", "a", "-y", "-r", "../j.arj", "j"});
    ASSERT_TRUE(Open("c:\\j.arj"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "j"}));
}

TEST_F(PanelArchive, AnArjVolumeSetWarnsOnce)
{
    std::string big;
    // Indexes that are no multiple of 13 give 'a'. At 13 the sum is 102947 % 26 = 13, so 'n'; at
    // 26 it is 0, so 'a' again. The largest product, 199999 * 7919, still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i)
        big += static_cast<char>('a' + (i * 7919 % 26) * (i % 13 == 0));
    world.fs.Write("src/big.bin", big);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // arj reads it.
    std::ofstream(world.fs.home + "/src/big2.bin") << big.substr(1000) << big;
    // -m0 stores without packing, so the 200000 and 399000 bytes stay far above the 50k volume
    // size and force several volumes. The file list is empty because both files exist already.
    Make({}, {"arj", "a", "-y", "-v50k", "-m0", "../vol.arj", "big.bin", "big2.bin"});
    ASSERT_TRUE(Open("c:\\vol.arj"));
    ASSERT_EQ(boxes.size(), 1u) << "the multi-volume box";
    EXPECT_EQ(PanelReadBusy, 0);
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\vol.arj");
}

TEST_F(PanelArchive, ADamagedArchiveFallsBackToItsFolder)
{
    // Taken for a ZIP by its name, but no directory can be found in it.
    world.fs.Write("bad.zip", std::string(3000, 'z'));
    // The result is left unchecked; what counts is the state after the failure, when the panel
    // shows the folder that holds the archive.
    Open("c:\\bad.zip");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("c:\\bad.zip!"), std::string::npos) << boxes[0];
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\");
    EXPECT_EQ(PanelState[LeftPanel].ArchiveListing, nullptr);
    // The listing and its key are dropped together: null and -1.
    EXPECT_EQ(PanelState[LeftPanel].ArchiveListingKey, -1);
    EXPECT_EQ(PanelReadBusy, 0);
}

TEST_F(PanelArchive, AnUnknownInnerPathLeavesThePanelAsItWas)
{
    Make({"q/r.txt"}, {"zip", "-q", "../u.zip", "q/r.txt"});
    ASSERT_TRUE(Open("c:\\u.zip"));
    const NameList before = Names(LeftPanel);
    // The archive path and the inner path go in as separate arguments. No member lies under
    // "nosuch", so the old list and path must stay.
    ReadPanelArchive(0, "c:\\u.zip", "nosuch", "*.*", LeftPanel, false, false);
    EXPECT_EQ(Names(LeftPanel), before);
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\u.zip");
}

TEST_F(PanelArchive, TheListingIsReadAgainOnlyWhenTheFileChanged)
{
    Make({"v/w.txt"}, {"zip", "-q", "../c.zip", "v/w.txt"});
    ASSERT_TRUE(Open("c:\\c.zip"));
    // The address is kept only for comparing and is never read through, so it does no harm if the
    // listing is replaced.
    const tfilecollection* cached = PanelState[LeftPanel].ArchiveListing.get();
    ASSERT_TRUE(Open("c:\\c.zip\\v"));
    EXPECT_EQ(PanelState[LeftPanel].ArchiveListing.get(), cached) << "a folder change reuses the listing";
    const tfilecollection* shown = PanelState[LeftPanel].FileList.get();
    ASSERT_TRUE(Open("c:\\c.zip\\v"));
    EXPECT_EQ(PanelState[LeftPanel].FileList.get(), shown) << "an unchanged read keeps the list";
    // Adding a member changes the archive file itself, so v\z.txt can appear only if the cached
    // listing is given up and read anew.
    world.fs.Write("src/v/z.txt", "more");
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "../c.zip", "v/z.txt"}, world.fs.home + "/src"), 0);
    ASSERT_TRUE(Open("c:\\c.zip\\v"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "v\\w.txt", "v\\z.txt"}));
}

TEST_F(PanelArchive, UnsafeMembersKeepTheirNameAndDotFoldersNeverShow)
{
    // A tar whose members are "../evil.txt", "./../x/y.txt" and "ok.txt".
    Make({"ok.txt", "x/y.txt"}, {"tar", "cf", "../un.tar", "--transform=s,^x,../x,", "--transform=s,^ok,../up/../ok,",
                                 "ok.txt", "x/y.txt"});
    ASSERT_TRUE(Open("c:\\un.tar", "*.*", true));
    ASSERT_GE(Names(LeftPanel).size(), 3u);
    for (const std::string& n : Names(LeftPanel)) {
        SCOPED_TRACE(n);
        if (n == "..")
            continue;
        EXPECT_EQ(n.find(".."), 0u) << "an unsafe member keeps its full inner name";
    }
    int dotDot = 0;
    for (const std::string& n : Names(LeftPanel))
        dotDot += n == "..";
    EXPECT_EQ(dotDot, 1) << "only the way back up is named \"..\"";
    // With true the inner name stays whole; with false a leading "..\" or ".\" and a closing
    // backslash are taken off.
    EXPECT_EQ(ArchiveListingName("..\\a", true), "..\\a");
    EXPECT_EQ(ArchiveListingName("..\\a", false), "a");
    EXPECT_EQ(ArchiveListingName(".\\b\\", false), "b");
}

TEST_F(PanelArchive, AMissingArchiveBeepsAndChangesNothing)
{
    // A file in the root gives the listing something to lose, so an emptied panel would differ
    // from the names saved below.
    world.fs.Write("plain.txt");
    ASSERT_TRUE(Open("c:\\"));
    const NameList before = Names(LeftPanel);
    ReadPanelArchive(1, "c:\\gone.zip", "", "*.*", LeftPanel, false, false);
    EXPECT_EQ(Names(LeftPanel), before);
}

}  // namespace
