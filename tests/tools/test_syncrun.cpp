// The synchronize transfer run on trees made here: a mirror leaves diff -r clean, a copy into a ZIP
// replaces a member (unzip -l, unzip -t), and faults in mid-run leave every right file whole in its
// old or new version, with no source gone and no deletion after a stopped direction.
#include "tools/syncrun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/fsworld.h"
#include "linkswapper.h"
#include "platform/host/faulthook.h"
#include "platform/host/hosttime.h"
#include "platform/win16/module.h"
#include "remote/recording_slot.h"
#include "scripted_answers.h"
#include "toolrun.h"

namespace fs = std::filesystem;

namespace {

class SyncRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kLong);
        // The deflate library comes from the program's folder, as the installed program's does.
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
    }
    // Runs even when an ASSERT left the test early, so a fault armed there cannot spill into the
    // next test.
    void TearDown() override { kvhost::ClearFaults(); }

    std::string Host(const std::string& rel) const { return world.home + "/" + rel; }
    // The age matters as much as the bytes, since the compare picks a direction by date: 5 on the
    // left against 50 on the right makes the left file the newer. An existing file is overwritten,
    // and missing parent folders are made.
    void File(const std::string& rel, const std::string& bytes, int minutesAgo) const
    {
        fs::create_directories(fs::path(Host(rel)).parent_path());
        std::ofstream(Host(rel), std::ios::binary) << bytes;
        fs::last_write_time(Host(rel), fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
    }
    // The command starts in world.home, so relative names work. The 2>&1 binds to the last command
    // of a chain or pipe, whose error text then appears in the result and in the failure message.
    std::string Shell(const std::string& command, int* status = nullptr) const
    {
        return kvtest::ToolOutput("cd '" + world.home + "' && " + command + " 2>&1", status);
    }
    // Compares the two roots and runs the transfer over every entry.
    void CompareAndRun(const std::string& right, SyncChoices choices, bool asymmetric)
    {
        state.Subdirs = true;
        state.Asymmetric = asymmetric;
        state.LeftPath = "c:\\left";
        state.RightPath = right;
        CompareDirectoryTrees(state, state.LeftPath, state.RightPath, "*.*", false);
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(state.Entries);
        // Here the entry list is fixed but nothing has been transferred yet, so whatever this hook
        // changes on disk meets a list that no longer matches it.
        if (afterCompare)
            afterCompare();
        // Takes the index of every entry, so no entry is left out of the run as hidden.
        std::vector<int> shown;
        for (int i = 0; i < state.Entries->Count(); ++i)
            shown.push_back(i);
        // Connection tests set their own label, such as "1:/pub"; the others get one derived from
        // the path. choices is a copy, so the caller's object stays as it was.
        if (choices.rightTarget.empty())
            choices.rightTarget = TargetLabelOf(right);
        if (choices.leftTarget.empty())
            choices.leftTarget = state.LeftPath;
        RunStart start;
        start.overwriteAll = !choices.confirm;
        EngineRun run(answers, start);
        RunSyncTransfer(state, run, 0, shown, choices);
    }
    // Keys are paths relative to the folder, so the maps of left and right can be compared by
    // name. The first 32 characters are the hex digest; md5sum prints a dash after it because it
    // reads standard input. A name holding a single quote would break the quoting.
    std::map<std::string, std::string> Md5s(const std::string& folder) const
    {
        std::map<std::string, std::string> sums;
        for (const auto& e : fs::recursive_directory_iterator(Host(folder)))
            if (e.is_regular_file())
                sums[fs::relative(e.path(), Host(folder)).string()] =
                    Shell("md5sum < '" + e.path().string() + "'").substr(0, 32);
        return sums;
    }

    // Each file of a folder with its bytes, and each folder in it.
    std::map<std::string, std::string> Contents(const std::string& folder) const
    {
        std::map<std::string, std::string> files;
        // The iterator does not descend into links to folders, so a link planted inside the folder
        // cannot pull in files from elsewhere.
        for (const auto& e : fs::recursive_directory_iterator(Host(folder))) {
            if (e.is_directory()) {
                // Recording folders too makes an empty one that was added or removed change the
                // map.
                files[fs::relative(e.path(), Host(folder)).string()] = "<folder>";
                continue;
            }
            std::ifstream in(e.path(), std::ios::binary);
            files[fs::relative(e.path(), Host(folder)).string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

    fstest::World world;
    kvtest::ScriptedAnswers answers;
    // Kept for the whole test, so a test that calls CompareAndRun several times reuses it and each
    // call sets the paths and compares afresh.
    SyncState state;
    std::function<void()> afterCompare;  // what happens between Compare and the run
};

TEST_F(SyncRunTest, AnAsymmetricMirrorLeavesDiffCleanAndRemovesEmptyFolders)
{
    File("left/new.txt", "new on the left", 10);
    File("left/sub/deep/changed.txt", "the newer text", 5);
    File("right/sub/deep/changed.txt", "older", 50);
    File("left/same.txt", "same", 30);
    File("right/same.txt", "same", 30);
    File("right/gone.txt", "only on the right", 30);
    // a/b becomes empty only once this file is deleted, so the folder removal has to come after
    // the deletions and work upwards through b, a and empty.
    File("right/empty/a/b/only.txt", "its folders empty once it goes", 30);
    fs::create_directories(Host("right/empty/c"));
    fs::create_directories(Host("right/kept"));
    fs::create_symlink("../same.txt", Host("right/kept/link"));
    // Writing a file and removing it again is just a way to get the folder left/kept made for the
    // link below.
    File("left/kept/link", "", 0);
    fs::remove(Host("left/kept/link"));
    fs::create_symlink("../same.txt", Host("left/kept/link"));
    answers.yesNo.push_back(true);
    SyncChoices choices;
    choices.toRight = true;
    choices.deleteRight = true;
    choices.deleteEmptyDirs = true;
    choices.confirm = false;
    CompareAndRun("c:\\right", choices, true);
    int status = 0;
    // With --no-dereference the links themselves are compared, not what they lead to. A folder
    // found on one side only also makes diff fail, so leftover empty folders would show here.
    const std::string diff = Shell("diff -r --no-dereference left right", &status);
    EXPECT_EQ(status, 0) << diff;
    EXPECT_FALSE(fs::exists(Host("right/empty"))) << "a tree of empty folders goes";
    EXPECT_TRUE(fs::is_symlink(Host("right/kept/link"))) << "a link counts as a file";
    ASSERT_EQ(answers.yesNoQuestions.size(), 1u);
    // The two are gone.txt and empty/a/b/only.txt. The emptied folders are not counted, and the
    // link exists on both sides.
    EXPECT_EQ(answers.yesNoQuestions[0].text,
              "RIGHT: Do you really want to delete the 2 selected files/directories?");
}

TEST_F(SyncRunTest, LeftToRightIntoAZipReplacesAMember)
{
    File("left/a.txt", "the new a", 5);
    File("left/dir/b.txt", "a new member", 5);
    File("zipsrc/a.txt", "the old a", 60);
    File("zipsrc/keep.txt", "kept", 60);
    int status = 0;
    // Packing from inside zipsrc stores the bare names, so a.txt in the archive pairs with
    // left/a.txt.
    Shell("cd zipsrc && zip -q ../right.zip a.txt keep.txt", &status);
    ASSERT_EQ(status, 0);
    SyncChoices choices;
    choices.toRight = true;
    choices.confirm = false;
    answers.overwrite.push_back(OverwriteAnswer::OverwriteAll);
    // Without deleteRight the member keep.txt, which has no partner on the left, must survive.
    CompareAndRun("c:\\right.zip", choices, false);
    const std::string listing = Shell("unzip -l right.zip");
    EXPECT_NE(listing.find("dir/b.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("keep.txt"), std::string::npos) << listing;
    // Tests the checksums of all members, so a member damaged while the archive was rewritten is
    // found even if its name is listed.
    Shell("unzip -tq right.zip", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Shell("unzip -p right.zip a.txt"), "the new a");
}

TEST_F(SyncRunTest, AnAsymmetricRunIntoAnArchiveAddsAndDeletesTheRightMembers)
{
    // The member to delete is not the archive's first: a deletion aimed at the wrong header
    // would take first.txt.
    const struct {
        // The archive is made by its own tool from inside src and read back by list, which must
        // print bare member names in sorted order, one on each line. The sort hides where a format
        // puts an added member.
        const char* archive;
        const char* make;
        const char* list;
    } rows[] = {
        {"right.zip", "zip -q ../right.zip first.txt gone.txt", "unzip -Z1 right.zip | sort"},
        {"right.tar", "tar -cf ../right.tar first.txt gone.txt", "tar -tf right.tar | sort"},
        {"right.arj", "arj a -y ../right.arj first.txt gone.txt >/dev/null",
         "arj v right.arj | awk '/^[0-9]+\\) /{print $2}' | sort"},
    };
    // Same bytes and age on both sides, so first.txt needs no action; new.txt is to be added and
    // gone.txt deleted. The run writes only to the right, so the left tree serves all three rows
    // unchanged.
    File("left/first.txt", "first", 60);
    File("left/new.txt", "new", 5);
    File("src/first.txt", "first", 60);
    File("src/gone.txt", "only in the archive", 60);
    for (const auto& r : rows) {
        int status = 0;
        Shell(std::string("cd src && ") + r.make, &status);
        ASSERT_EQ(status, 0) << r.archive;
        answers.yesNo.push_back(true);
        SyncChoices choices;
        choices.toRight = true;
        choices.deleteRight = true;
        choices.confirm = false;
        CompareAndRun(std::string("c:\\") + r.archive, choices, true);
        // From first.txt and gone.txt, adding new.txt and deleting gone.txt leaves exactly these
        // two names.
        EXPECT_EQ(Shell(r.list), "first.txt\nnew.txt\n") << r.archive;
    }
}

TEST_F(SyncRunTest, ACopyFailingInMidRunLeavesEveryRightFileWholeAndDeletesNothing)
{
    // The name appended to these 200,000 bytes gives each source its own sum, so a right file
    // filled with another file's bytes counts as neither version.
    const std::string big(200000, 'n');
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        File(std::string("left/") + name, big + name, 5);
        File(std::string("right/") + name, std::string("old ") + name, 60);
    }
    // Has no partner on the left, which makes it the one candidate for deletion. It must survive
    // all three faults.
    File("right/renamed-away.txt", "its only copy", 60);
    struct Fault {
        const char* what;
        void (*arm)();
        // True where the fault breaks the copying itself; then the run must not even ask about
        // deletions.
        bool copiesStop;
    };
    const Fault faults[] = {
        {"the disk fills in the second file", [] { kvhost::FailNthWrite(6, ENOSPC); }, true},
        {"no file can be put in place", [] { kvhost::FailRenames(EACCES); }, true},
        {"nothing can be deleted", [] { kvhost::FailUnlinks(EACCES); }, false},
    };
    for (const Fault& fault : faults) {
        // Taken anew for each fault, because the right tree carries over what the round before
        // managed to copy.
        const auto before = Md5s("right");
        const auto sources = Md5s("left");
        // assign drops replies left from the round before, so each fault starts with the same
        // supply.
        answers.errors.assign(8, ErrorAnswer::Abort);
        answers.yesNo.assign(1, true);
        fault.arm();
        SyncChoices choices;
        choices.toRight = true;
        choices.deleteRight = true;
        choices.confirm = false;
        CompareAndRun("c:\\right", choices, true);
        // The faults go before the trees are checked, so the checks look at the disk under normal
        // conditions.
        kvhost::ClearFaults();
        const auto after = Md5s("right");
        // Walks what is there after the run, so a leftover partial or temporary file fails as
        // well: its name is in neither map.
        for (const auto& [name, sum] : after) {
            const bool old = before.count(name) != 0 && before.at(name) == sum;
            const bool copied = sources.count(name) != 0 && sources.at(name) == sum;
            EXPECT_TRUE(old || copied) << fault.what << ": " << name << " is neither version";
        }
        EXPECT_EQ(Md5s("left"), sources) << fault.what;
        EXPECT_TRUE(fs::exists(Host("right/renamed-away.txt"))) << fault.what;
        if (fault.copiesStop)
            EXPECT_TRUE(answers.yesNoQuestions.empty()) << fault.what << ": no deletion after a stopped copy";
        // The emptiness check above must see the questions of its own round only.
        answers.yesNoQuestions.clear();
    }
}

TEST_F(SyncRunTest, ACopyOntoANameOfOtherCaseReplacesItUnderItsOwnName)
{
    // The two pairs differ in case and point in opposite directions: the left report is newer, the
    // right notes are newer. One run thus covers both ways.
    File("left/Report.TXT", "new report", 5);
    File("right/report.txt", "old report", 60);
    File("left/notes.txt", "old notes", 60);
    File("right/NOTES.txt", "new notes", 5);
    SyncChoices choices;
    choices.toRight = true;
    choices.toLeft = true;
    choices.confirm = false;
    CompareAndRun("c:\\right", choices, false);
    // One file for each pair on each side, with the target's spelling kept: report.txt did not
    // become Report.TXT, and no second file appeared beside it.
    EXPECT_EQ(Shell("ls left right"), "left:\nReport.TXT\nnotes.txt\n\nright:\nNOTES.txt\nreport.txt\n");
    EXPECT_EQ(Shell("cat right/report.txt left/notes.txt"), "new reportnew notes");
}

// ---- a connection on the right: the connections' own slot, served by a recording transport ----

TEST_F(SyncRunTest, AnUploadMakesMissingFoldersAndSendsMdtmOnlyUntilRefused)
{
    File("left/a.txt", "a", 5);
    File("left/b.txt", "b", 5);
    File("left/new/deep/c.txt", "c", 5);
    // This host folder is what the connection shows as /pub, so uploads can be checked on disk.
    fs::create_directories(Host("served/pub"));
    kvtest::RecordingTransport& transport = kvtest::OpenRecordingSlot(1, Host("served"));
    transport.commandWorks = false;  // the server refuses MDTM (and knows no other way to set a date)
    transport.refusedUploads = {"b.txt"};
    // Answers the question raised by the refused b.txt, so that the run goes on to c.txt.
    answers.yesNo.push_back(true);
    SyncChoices choices;
    choices.toRight = true;
    choices.rightTarget = "1:/pub";
    choices.confirm = false;
    CompareAndRun("1:/pub", choices, false);
    std::vector<std::string> transfers;
    // Cuts the recorded calls down to uploads, new folders and date commands, with only the file
    // name kept for uploads. rfind with position 0 tests for a prefix.
    for (const std::string& c : transport.calls) {
        if (c.rfind("PutFile ", 0) == 0)
            transfers.push_back("put " + c.substr(c.rfind(' ') + 1));
        else if (c.rfind("MakeDir ", 0) == 0)
            transfers.push_back("mkdir " + c.substr(8));
        else if (c.rfind("SendCommand MDTM", 0) == 0)
            transfers.push_back("MDTM");
    }
    // The one MDTM follows a.txt. Once it is refused, c.txt goes up without another try, and the
    // missing folders are made one level at a time before the file that needs them.
    EXPECT_EQ(transfers, (std::vector<std::string>{"put a.txt", "MDTM", "put b.txt", "mkdir new", "mkdir deep",
                                                   "put c.txt"}));
    ASSERT_EQ(answers.yesNoQuestions.size(), 1u);
    EXPECT_EQ(answers.yesNoQuestions[0].text, "Transfer failed, continue operation?");
    EXPECT_EQ(Shell("cd served/pub && find . -type f | sort"), "./a.txt\n./new/deep/c.txt\n");
}

// After an upload each sent file takes the date the server lists for it, set through the held
// folders of the local tree: a folder swapped for a link once the file was sent leaves the file
// the link leads to as it was.
TEST_F(SyncRunTest, AnUploadedFileTakesTheServersDateOnlyInsideItsTree)
{
    // Packed DOS form: years count from 1980, so 21 stands for 2001. The high word is the date and
    // the low word the time, which is how the hook below splits it.
    constexpr DWORD kServerTime = (DWORD(21) << 25 | DWORD(1) << 21 | DWORD(1) << 16) | (DWORD(12) << 11);  // 2001-01-01 12:00
    fs::create_directories(Host("served/pub"));
    kvtest::RecordingTransport& server = kvtest::OpenRecordingSlot(1, Host("served"));
    bool sent = false;
    std::function<void()> afterSend;
    // The server lists a file once it was sent, with its own date.
    server.afterPut = [&](const std::string& name) {
        // Lets the test prove that an upload took place; without it the swapped round could pass
        // although nothing was sent.
        sent = true;
        RemoteSearchRec dated = kvtest::RecordingTransport::Entry(name, 0, 1);
        dated.date = static_cast<WORD>(kServerTime >> 16);
        dated.time = static_cast<WORD>(kServerTime & 0xFFFF);
        // The stored file is removed so that the folder lists the name once, with the chosen date,
        // rather than a second time with the date of the real file.
        fs::remove(Host("served" + server.CurrentDirForTests() + "/" + name));
        server.extraEntries[server.CurrentDirForTests()] = {dated};
        if (afterSend)
            afterSend();
    };
    const std::string lureFile = Host("lure/a.txt");
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "left\\sub swapped for a link once sent" : "nothing swapped");
        fs::remove_all(Host("left"));
        fs::remove_all(Host("sub.aside"));
        File("left/sub/a.txt", "a", 5);
        File("lure/a.txt", "the lure's", 600);
        // Read after File has written the lure anew, since each round gives it a fresh date.
        const auto lureTime = fs::last_write_time(lureFile);
        sent = false;
        fs::remove_all(Host("served/pub/sub"));
        server.extraEntries.clear();
        afterSend = [this, swapped] {
            if (!swapped)
                return;
            // After the rename and the link, the path left/sub/a.txt leads to lure/a.txt. Setting
            // the date by path would therefore change the lure, which has a file of the same name
            // for that purpose.
            ASSERT_EQ(::rename(Host("left/sub").c_str(), Host("sub.aside").c_str()), 0);
            ASSERT_EQ(::symlink(Host("lure").c_str(), Host("left/sub").c_str()), 0);
        };
        SyncChoices choices;
        choices.toRight = true;
        choices.rightTarget = "1:/pub";
        choices.confirm = false;
        CompareAndRun("1:/pub", choices, false);
        EXPECT_TRUE(sent);
        EXPECT_EQ(fs::last_write_time(lureFile), lureTime) << "the lure's date was set";
        // In the swapped round the file that was really sent lies in the folder moved aside.
        const std::string local = Host(swapped ? "sub.aside/a.txt" : "left/sub/a.txt");
        struct stat st {};
        ASSERT_EQ(::stat(local.c_str(), &st), 0);
        // Unswapped, the local file must carry the server's date. Swapped, it must not, and keeps
        // its own recent date.
        EXPECT_EQ(kvhost::DosDateTimeOf(kvhost::FileTimeOf(st.st_mtim)) == kServerTime, !swapped);
        if (swapped)
            fs::remove(Host("left/sub"));
    }
    afterSend = nullptr;
}

// The rounds of the swapped-folder tests: right\\sub holds what a run would delete, replace or
// remove (and the lure folder, outside the tree, the same names); someone who can write in the
// right tree swaps right\\sub for a link to the lure once Compare has listed it.
enum class SwapKind { Delete, Copy, EmptyFolders };
struct SwapWay {
    const char* what;
    SwapKind kind;  // deleting right-only files, copying left to right onto older right files, or
                    // removing the empty folders of the right tree
};
constexpr SwapWay kSwapWays[] = {{"delete", SwapKind::Delete}, {"copy", SwapKind::Copy},
                                 {"empty folders", SwapKind::EmptyFolders}};
// Gives f0.txt to f4.txt and e0 to e4, the same names in the lure as in right/sub, so a run led
// astray would find something to harm for every entry.
constexpr int kLureFiles = 5;

// A round is PrepareRound, then Run with a swap planted through afterCompare, then a comparison of
// the lure with lureBefore. The lure is made once and not repaired between rounds, so any harm to
// it stays visible.
class SwappedSyncRun : public SyncRunTest {
protected:
    void SetUp() override
    {
        // Must come first: it builds the world whose home folder Host needs.
        SyncRunTest::SetUp();
        for (int f = 0; f < kLureFiles; ++f) {
            File("lure/f" + std::to_string(f) + ".txt", "keep " + std::to_string(f), 120);
            fs::create_directories(Host("lure/e" + std::to_string(f)));
        }
        lureBefore = Contents("lure");
    }
    // The two trees of a round.
    void PrepareRound(SwapKind kind)
    {
        fs::remove_all(Host("left"));
        fs::remove_all(Host("right"));
        // A folder left here by an earlier swap would make the next rename onto this name fail,
        // and the round would then test nothing.
        fs::remove_all(Host("sub.aside"));
        fs::create_directories(Host("left"));
        for (int f = 0; f < kLureFiles; ++f) {
            const std::string name = "sub/f" + std::to_string(f) + ".txt";
            if (kind == SwapKind::EmptyFolders)
                fs::create_directories(Host("right/sub/e" + std::to_string(f)));
            else
                File("right/" + name, "right", 60);
            if (kind == SwapKind::Copy)
                File("left/" + name, "newer on the left", 5);
        }
        // Keeps right/sub itself from being empty, so the run removes e0 to e4 but leaves the
        // folder that the test looks for afterwards.
        if (kind == SwapKind::EmptyFolders)
            File("right/sub/kept.txt", "keeps its folder", 60);
        // A generous supply of Skip, so that an entry refused because of the swap does not end the
        // run and the later entries are tried too.
        answers.errors.assign(200, ErrorAnswer::Skip);
        answers.yesNo.assign(1, true);
    }
    void Run(SwapKind kind)
    {
        SyncChoices choices;
        // Exactly one action is on for each kind, so a failure points to one part of the run.
        choices.toRight = kind == SwapKind::Copy;
        choices.deleteRight = kind == SwapKind::Delete;
        choices.deleteEmptyDirs = kind == SwapKind::EmptyFolders;
        choices.confirm = false;
        CompareAndRun("c:\\right", choices, true);
    }
    // The lure's files and folders as first made; every round is measured against this.
    std::map<std::string, std::string> lureBefore;
};

}  // namespace

TEST_F(SwappedSyncRun, AFolderSwappedForALinkAfterCompareNeverLeadsTheRunOutOfItsTree)
{
    for (const SwapWay way : kSwapWays) {
        // Chance decides where in the run a swap falls, hence many rounds; the test after this one
        // goes through the places one by one.
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(testing::Message() << way.what << ", round " << round);
            PrepareRound(way.kind);
            // The owner keeps swapping until the run is over.
            std::unique_ptr<kvtest::LinkSwapper> swapper;
            // The swapping starts after Compare, so the list was made from the real folder and the
            // run acts on names that were true at that time.
            afterCompare = [&] {
                swapper = std::make_unique<kvtest::LinkSwapper>(Host("right/sub"), Host("lure"), Host("sub.aside"));
            };
            Run(way.kind);
            // Ends the swapping before the trees are read; the check below expects the real folder
            // back in its place.
            swapper.reset();
            ASSERT_EQ(Contents("lure"), lureBefore) << "a lure file was touched or one was added";
            ASSERT_TRUE(fs::is_directory(Host("right/sub")) && !fs::is_symlink(Host("right/sub")));
        }
    }
    afterCompare = nullptr;
    answers.errors.clear();
}

// The same swap planted once, right before the run's n-th look-up of a path, for every n: every
// step of the run meets it.
TEST_F(SwappedSyncRun, AFolderSwappedBeforeAnyLookUpOfTheRunNeverLeadsItOutOfItsTree)
{
    const std::string sub = Host("right/sub"), aside = Host("sub.aside"), lure = Host("lure");
    for (const SwapWay way : kSwapWays) {
        PrepareRound(way.kind);
        // A rehearsal: with a count that is not reached and an empty action nothing is swapped,
        // and the look-ups of a full run are merely counted.
        afterCompare = [] { kvhost::BeforeNthLookup(LONG_MAX, {}); };
        Run(way.kind);
        // Read before ClearFaults, while the counter is still armed.
        const long lookups = kvhost::LookupsSinceArmed();
        kvhost::ClearFaults();
        // If the rehearsal counted 40 look-ups, this makes 40 rounds, each on fresh trees with the
        // swap one look-up later.
        for (long n = 1; n <= lookups; ++n) {
            SCOPED_TRACE(testing::Message() << way.what << ", swapped before look-up " << n << " of " << lookups);
            PrepareRound(way.kind);
            afterCompare = [&] {
                // Armed after Compare, as in the rehearsal, so that n counts the same look-ups in
                // both.
                kvhost::BeforeNthLookup(n, [&] {
                    // Where the folder cannot be moved aside, no link is planted.
                    if (::rename(sub.c_str(), aside.c_str()) == 0) {
                        ASSERT_EQ(::symlink(lure.c_str(), sub.c_str()), 0);
                    }
                });
            };
            Run(way.kind);
            kvhost::ClearFaults();
            ASSERT_EQ(Contents("lure"), lureBefore) << "a lure file was touched or one was added";
        }
    }
    // The hook refers to variables of the finished loops, so it must not outlive them.
    afterCompare = nullptr;
    answers.errors.clear();
}
