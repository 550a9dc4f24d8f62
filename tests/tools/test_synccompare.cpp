// The synchronize comparison on two trees made here, checked against diff and rsync as sets of
// relative names, and on a ZIP side packed by zip from the same tree; the rules of a pair, the
// headers, the walk past links and loops, and the remote branch through a recording stand-in.
#include "tools/synccompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "platform/win16/profile.h"
#include "scripted_answers.h"
#include "foundation/fsworld.h"
#include "remote/recording_slot.h"
#include "toolrun.h"

namespace fs = std::filesystem;

namespace {

using Names = std::set<std::string>;

// Each test builds its trees on disk under a fresh world, runs the comparison over them by their
// c: paths, and reduces the resulting entries to sets of slash-separated relative names. Outside
// tools give sets of the same form, so the two can be compared with EXPECT_EQ whatever order
// either side lists files in.
class SyncCompareTest : public ::testing::Test {
protected:
    void SetUp() override { world.Build(fstest::kLong); }
    fstest::World world;
    std::string Host(const std::string& rel) const { return world.home + "/" + rel; }
    // Gives the DOS path of the file that Host names on disk: for "left/a" Host returns world.home
    // + "/left/a" and this returns "c:\left\a". The files are made through one and compared
    // through the other.
    static std::string Win(std::string rel)
    {
        std::replace(rel.begin(), rel.end(), '/', '\\');
        return "c:\\" + rel;
    }
    // A file with its modification time: base + seconds.
    void File(const std::string& rel, const std::string& bytes, int seconds = 0) const
    {
        fs::create_directories(fs::path(Host(rel)).parent_path());
        std::ofstream(Host(rel), std::ios::binary) << bytes;
        // The date is set last because writing stamps the file with the current time. The
        // temporary stream has already been closed at the end of the statement before, so no later
        // flush can change the date again.
        fs::last_write_time(Host(rel), Base() + std::chrono::seconds(seconds));
    }
    static fs::file_time_type Base()
    {
        // An even second in the past, so the DOS time (2 s steps) holds it exactly.
        return fs::file_time_type::clock::now() - std::chrono::hours(48) -
               std::chrono::duration_cast<fs::file_time_type::duration>(
                   fs::file_time_type::clock::now().time_since_epoch() % std::chrono::seconds(2));
    }
    // The two trees of every case at once.
    void MakeTrees() const
    {
        File("left/newleft.txt", "only left");
        File("right/newright.txt", "only right");
        File("left/equal.txt", "the same");
        File("right/equal.txt", "the same");
        // One second apart counts as the same date: the pair rules expect nwSame, and rsync gets
        // --modify-window=1 to agree.
        File("left/onesec.txt", "one second", 0);
        File("right/onesec.txt", "one second", 1);
        // Ten minutes apart, and also 17 against 18 bytes, so the pair still differs when dates
        // are ignored.
        File("left/leftnewer.txt", "newer on the left", 600);
        File("right/leftnewer.txt", "older on the right", 0);
        File("left/rightnewer.txt", "older left", 0);
        File("right/rightnewer.txt", "newer right", 600);
        File("left/othersize.txt", "short");
        File("right/othersize.txt", "a good deal longer");
        // Both files have 10 bytes and the same offset from Base, so only reading the contents
        // tells them apart.
        File("left/othercontent.txt", "contents A");
        File("right/othercontent.txt", "contents B");
        File("left/Case.txt", "letter case");
        File("right/case.txt", "letter case");
        // Again equal in length, 8 bytes each, but two levels down; the directory a itself holds
        // no file, which the header test relies on.
        File("left/a/b/deep.txt", "deep one");
        File("right/a/b/deep.txt", "deep two");
        File("left/.hidden", "hidden");
        // The link leads to the directory that holds both trees, so a walk that followed it would
        // meet left and right again without end.
        fs::create_directory_symlink("..", Host("left/loop"));
        fs::create_directory_symlink("..", Host("right/loop"));
    }

    SyncState Compare(const std::string& right, bool byContent, bool ignoreDates, bool asymmetric = false)
    {
        SyncState state;
        state.Subdirs = true;
        state.ByContent = byContent;
        state.Asymmetric = asymmetric;
        state.LeftPath = Win("left");
        state.RightPath = right;
        // The dates switch is an argument, not part of the state. The call fills state.Entries, or
        // leaves it null when a side is invalid, which is why the contents pass is guarded below.
        CompareDirectoryTrees(state, state.LeftPath, state.RightPath, "*.*", ignoreDates);
        if (state.Entries && byContent)
            CompareContentsPass(state, state.LeftPath, state.RightPath);
        return state;
    }
    static std::string Slashed(std::string name)
    {
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    }
    // Names on one side only, or a pair that differs (by size, or by contents when compared).
    static Names Differing(const SyncState& s)
    {
        Names names;
        for (int i = 0; i < s.Entries->Count(); ++i) {
            // The presence test also keeps psHeader rows out of the set, since they stand for
            // directories and diff names files.
            const tCompareFileItem* e = CompareEntryAt(*s.Entries, i);
            if (e->Presence == psLeft || e->Presence == psRight ||
                (e->Presence == psBoth && (e->Detail == dtOtherSize || e->Detail == dtContentsDiffer)))
                names.insert(Slashed(e->Name));
        }
        return names;
    }
    // Names that would be copied from left to right.
    static Names ToRight(const SyncState& s)
    {
        Names names;
        for (int i = 0; i < s.Entries->Count(); ++i) {
            // For a pair of equal date the detail decides: othersize.txt counts at once through
            // dtOtherSize, while othercontent.txt counts only after the contents pass has marked
            // it. A pair newer on the right is never counted.
            const tCompareFileItem* e = CompareEntryAt(*s.Entries, i);
            if (e->Presence == psLeft ||
                (e->Presence == psBoth && (e->Newer == nwLeft || (e->Newer == nwSame && e->Detail >= dtOtherSize &&
                                                                  e->Detail != dtLineFeedsOnly))))
                names.insert(Slashed(e->Name));
        }
        return names;
    }
    // diff -rq: "Only in DIR: NAME" and "Files A and B differ", as names relative to the trees.
    Names DiffNames() const
    {
        int status = 0;
        // With --no-dereference diff compares the two loop links as links; both point to "..", so
        // they give no line. Its exit status is 1 when the trees differ, the normal outcome here.
        const std::string out = kvtest::ToolOutput(
            "cd '" + world.home + "' && diff -rq --no-dereference left right", &status);
        Names names;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Only in ", 0) == 0) {
                const std::size_t colon = line.find(": ");
                std::string dir = line.substr(8, colon - 8);
                // Drops the tree's own name: "left" has no slash and becomes "", while "right/a"
                // becomes "a/", so a file x there is named "a/x".
                dir = dir.find('/') == std::string::npos ? "" : dir.substr(dir.find('/') + 1) + "/";
                names.insert(dir + line.substr(colon + 2));
            } else if (line.rfind("Files left/", 0) == 0) {
                // "Files left/" is 11 characters long. In "Files left/a/b/deep.txt and ..." the
                // word " and " is found at 23, so 12 characters are taken: "a/b/deep.txt". A name
                // that itself contained " and " would be cut short.
                names.insert(line.substr(11, line.find(" and ") - 11));
            }
        }
        return names;
    }
    // rsync's itemized list of the files a run from left to right would send (rsync knows no
    // newer side: a pair newer on the right is left out of the comparison).
    Names RsyncNames(const std::string& options) const
    {
        int status = 0;
        // -n makes it a dry run, so the trees stay as they are for the next comparison. The slash
        // after left/ means its contents, so names come out relative to the tree.
        const std::string out = kvtest::ToolOutput("cd '" + world.home + "' && rsync -rn --modify-window=1 " +
                                                       options + " --itemize-changes left/ right/",
                                                   &status);
        Names names;
        // A file to be sent has a line such as ">f+++++++++ newleft.txt", and the name starts
        // after the first space. Lines for directories start differently and are passed over.
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(">f", 0) == 0)
                names.insert(line.substr(line.find(' ') + 1));
        return names;
    }
    static Names Without(Names names, const Names& drop)
    {
        for (const std::string& n : drop)
            names.erase(n);
        return names;
    }
};

// The pair that differs only in letter case is one entry here and two names to the Linux tools.
const Names kCaseNames = {"Case.txt", "case.txt"};

TEST_F(SyncCompareTest, TwoTreesAgreeWithDiffAndRsync)
{
    MakeTrees();
    // Must exist before the first comparison so that it records any question asked; the test ends
    // by requiring that there was none.
    kvtest::ScriptedAnswers answers;
    const SyncState byContent = Compare(Win("right"), true, true);
    ASSERT_TRUE(byContent.Entries);
    // Dates are ignored here, so leftnewer.txt and rightnewer.txt are in the set through their
    // sizes, not their times.
    EXPECT_EQ(Without(Differing(byContent), kCaseNames), Without(DiffNames(), kCaseNames));

    const SyncState byDate = Compare(Win("right"), false, false);
    Names skip = kCaseNames;
    skip.insert("rightnewer.txt");
    EXPECT_EQ(Without(ToRight(byDate), skip), Without(RsyncNames("-t"), skip));
    // Now othercontent.txt and a/b/deep.txt join the set: equal in size and date, they are
    // invisible to the run before, and -c makes rsync find them by checksum.
    const SyncState byDateAndContent = Compare(Win("right"), true, false);
    EXPECT_EQ(Without(ToRight(byDateAndContent), skip), Without(RsyncNames("-t -c"), skip));

    // The case pair: one entry, the right file's own name kept beside it.
    const int at = byDate.Entries->FindName(-1, "case.txt");
    ASSERT_GE(at, 0);
    const tCompareFileItem* pair = CompareEntryAt(*byDate.Entries, at);
    EXPECT_EQ(pair->Presence, psBoth);
    EXPECT_EQ(pair->Name, "Case.txt");
    EXPECT_EQ(pair->RightName, "case.txt");
    EXPECT_TRUE(answers.asked.empty()) << answers.asked.front();
}

TEST_F(SyncCompareTest, AZipPackedFromTheRightTreeComparesLikeTheTree)
{
    MakeTrees();
    int status = 0;
    // Packing from inside the tree keeps "right/" out of the member names, and the archive lands
    // beside the trees so that it is not compared itself. The loop link is excluded, as -y would
    // otherwise store it.
    kvtest::ToolOutput("cd '" + Host("right") + "' && zip -qry ../right.zip . -x loop", &status);
    ASSERT_EQ(status, 0);
    const SyncState zip = Compare(Win("right.zip"), true, true);
    ASSERT_TRUE(zip.Entries);
    EXPECT_EQ(Without(Differing(zip), kCaseNames), Without(DiffNames(), kCaseNames));
    // The left side is still the whole left tree, where the file is a\b\deep.txt, so an entry
    // named b\deep.txt can only come from the archive.
    const SyncState inner = Compare(Win("right.zip\\a"), false, false);
    ASSERT_TRUE(inner.Entries);
    EXPECT_GE(inner.Entries->FindName(-1, "b\\deep.txt"), 0) << "a path inside the archive is its root";
}

TEST_F(SyncCompareTest, HeadersStandOnlyBeforeDirectoriesWithFiles)
{
    MakeTrees();
    const SyncState s = Compare(Win("right"), false, false);
    std::vector<std::string> headers;
    for (int i = 0; i < s.Entries->Count(); ++i)
        if (CompareEntryAt(*s.Entries, i)->Presence == psHeader)
            headers.push_back(s.Entries->At(i)->Name);
    // The root gets no header although it has files, and neither does a, which holds only the
    // directory b.
    EXPECT_EQ(headers, (std::vector<std::string>{"a\\b\\"}));
    const int header = s.Entries->FindName(-1, "a\\b\\");
    ASSERT_GE(header, 0);
    EXPECT_EQ(s.Entries->At(header + 1)->Name, "a\\b\\deep.txt");
    EXPECT_EQ(s.Entries->At(header)->Group, 2);
}

TEST_F(SyncCompareTest, PairRulesAndTheAsymmetricMode)
{
    MakeTrees();
    const SyncState s = Compare(Win("right"), false, false, true);
    struct Expect {
        const char* name;
        BYTE presence, newer, action, detail;
    };
    // Asymmetric mode shows in newright.txt, which is to be deleted rather than copied left, but a
    // newer right file is left alone. othersize.txt has no newer side, so it gets no action
    // despite its differing sizes.
    const Expect table[] = {
        {"onesec.txt", psBoth, nwSame, acNothing, dtIdentical},
        {"othersize.txt", psBoth, nwSame, acNothing, dtOtherSize},
        {"leftnewer.txt", psBoth, nwLeft, acToRight, 0},
        {"rightnewer.txt", psBoth, nwRight, acNothing, 0},
        {"newright.txt", psRight, nwRight, acDeleteRight, 0},
        {"newleft.txt", psLeft, nwLeft, acToRight, 0},
    };
    for (const Expect& e : table) {
        const int at = s.Entries->FindName(-1, e.name);
        ASSERT_GE(at, 0) << e.name;
        const tCompareFileItem* c = CompareEntryAt(*s.Entries, at);
        EXPECT_EQ(c->Presence, e.presence) << e.name;
        EXPECT_EQ(c->Newer, e.newer) << e.name;
        EXPECT_EQ(c->Action, e.action) << e.name;
        EXPECT_EQ(c->Detail, e.detail) << e.name;
    }
}

TEST_F(SyncCompareTest, SizesCountWithTheirHighHalf)
{
    // A 5 GiB file and a 1 GiB file of the same date (sparse): other sizes, never equal.
    File("left/big.bin", "");
    File("right/big.bin", "");
    // 5 GiB is 0x140000000 and 1 GiB is 0x40000000: the low 32 bits are the same, so a comparison
    // of those alone would call the files equal. Resizing changes the modification time, hence the
    // dates are set afterwards.
    fs::resize_file(Host("left/big.bin"), std::uintmax_t{5} << 30);
    fs::resize_file(Host("right/big.bin"), std::uintmax_t{1} << 30);
    fs::last_write_time(Host("left/big.bin"), Base());
    fs::last_write_time(Host("right/big.bin"), Base());
    const SyncState s = Compare(Win("right"), true, false);
    ASSERT_TRUE(s.Entries);
    const int at = s.Entries->FindName(-1, "big.bin");
    ASSERT_GE(at, 0) << s.Entries->Count();
    EXPECT_EQ(CompareEntryAt(*s.Entries, at)->Detail, dtOtherSize);
}

TEST_F(SyncCompareTest, AnInvalidSideGivesNoListAndOneNotice)
{
    fs::create_directories(Host("left"));
    kvtest::ScriptedAnswers answers;
    SyncState s;
    // Only left was created, so the right path leads nowhere. The notice must name that side, and
    // the list must stay null for callers to test.
    CompareDirectoryTrees(s, Win("left"), Win("nowhere"), "*.*", false);
    EXPECT_FALSE(s.Entries);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "report Right path invalid!");
}

// ---- the remote branch through the connections' own slot, served by a recording transport ----

TEST_F(SyncCompareTest, ARemoteRightSideIsReadThroughItsSlotAndItsOffsetIsKept)
{
    File("left/a.txt", "local");
    // Both files have 5 bytes. The slot serves the directory above pub, so this file is a.txt in
    // /pub to the connection.
    File("served/pub/a.txt", "dist.");
    kvtest::RecordingTransport& transport = kvtest::OpenRecordingSlot(1, Host("served"));
    SyncState s;
    s.DeltaText = "3";
    s.LeftPath = Win("left");
    s.RightPath = "1:/pub";
    CompareDirectoryTrees(s, s.LeftPath, s.RightPath, "*.*", false);
    ASSERT_TRUE(s.Entries);
    std::vector<std::string> walked;
    for (const std::string& c : transport.calls)
        if (c.rfind("SetDirectory", 0) == 0 || c.rfind("FindFirst", 0) == 0)
            walked.push_back(c);
    // Other recorded calls are filtered out, leaving the order that matters: enter the directory,
    // list it, and set it again after the walk.
    EXPECT_EQ(walked, (std::vector<std::string>{"SetDirectory /pub", "FindFirst /pub", "SetDirectory /pub"}));
    char value[16] = {};
    // The default is empty, so the check below passes only if the comparison really stored the
    // offset from DeltaText under the host's name.
    GetPrivateProfileString("TimeZone", "ftp.example", "", value, sizeof value, FtpSettingsFilePath);
    EXPECT_STREQ(value, "3");
    ASSERT_EQ(s.Entries->Count(), 1);
    EXPECT_EQ(CompareEntryAt(*s.Entries, 0)->Presence, psBoth);
}

}  // namespace
