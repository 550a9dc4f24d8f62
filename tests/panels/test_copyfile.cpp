// Copying one file: the copy lands complete or not at all. Faults (disk full, write errors,
// refused renames and unlinks, cancel, a killed process) leave the source as it was, an existing
// target byte for byte as before and nothing new under the target's name.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>

#include "fileops_world.h"
#include "foundation/startconfig.h"
#include "panels/copyfile.h"
#include "platform/host/faulthook.h"

namespace {

using fileops::ReadAll;
using fileops::TempFiles;
using fileops::WriteAll;

// Runs CopyOneFile on files below C: and compares what is on the disk afterwards, byte for byte.
// Questions the copy may ask are scripted in answers beforehand, and faults are switched on after
// the files are made. Calls to Copy within a test share one run, so an answer given "for all"
// holds until NewRun.
class CopyOne : public fileops::World {
protected:
    // Kind 1 copies and kind 3 moves, deleting the source after the copy. The target goes in as a
    // writable buffer because CopyOneFile may put another name into it, as when it numbers a copy;
    // finalTarget keeps what it holds afterwards.
    CopyResult Copy(const std::string& from, const std::string& to, int kind = 1)
    {
        char target[260];
        std::snprintf(target, sizeof target, "%s", W(to).c_str());
        const CopyResult r = CopyOneFile(Run(), W(from).c_str(), target, kind, false, false, nullptr);
        finalTarget = target;
        return r;
    }
    // i * 7 alone repeats every 256 bytes, which would make all 4096-byte blocks alike. The
    // shifted term adds 1 per block: s[0] is the seed, s[4096] the seed plus 1. A block lost or
    // swapped with its neighbour therefore shows.
    static std::string Bytes(size_t n, char seed)
    {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>(seed + i * 7 + (i >> 12));
        return s;
    }
    std::string finalTarget;
};

TEST_F(CopyOne, NewTargetGetsDataModeAndExactTime)
{
    WriteAll(H("src.bin"), Bytes(100000, 'a'));
    ::chmod(H("src.bin").c_str(), 0640);
    // The first entry is the access time, the second the modification time. The odd nanoseconds
    // show a copy that keeps whole seconds only.
    struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ::utimensat(AT_FDCWD, H("src.bin").c_str(), times, 0);
    std::filesystem::create_directories(H("out"));
    ASSERT_EQ(Copy("src.bin", "out/dst.bin"), CopyResult::Copied);
    EXPECT_EQ(ReadAll(H("out/dst.bin")), ReadAll(H("src.bin")));
    struct stat a {}, b {};
    ::stat(H("src.bin").c_str(), &a);
    ::stat(H("out/dst.bin").c_str(), &b);
    EXPECT_EQ(a.st_mode, b.st_mode);
    EXPECT_EQ(b.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(b.st_mtim.tv_nsec, 987654321);
    EXPECT_TRUE(TempFiles(fs.home).empty());
    // With no target in the way and no fault, the copy must not ask anything.
    EXPECT_TRUE(answers.asked.empty());
}

struct FaultCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* label;
    int writeN;       // n-th write fails (0: none)
    int writeErrno;
    int renameErrno;
    bool existing;    // a target is there (overwritten)
    bool append;      // ... and the answer is Append
    // Only the start of the scripted question; the test adds the path.
    const char* question;  // the failure question
    ErrorAnswer answer;    // its answer
    CopyResult expected;   // CopyOneFile's result
};

class CopyFaults : public CopyOne, public ::testing::WithParamInterface<FaultCase> {};

// Each row makes the files, scripts the questions, arms one fault and copies. Whatever the answer,
// the source and an old target must then be unchanged, a new target must be absent and no
// temporary file may be left.
TEST_P(CopyFaults, LeaveSourceAndTargetAsTheyWere)
{
    const FaultCase& c = GetParam();
    // 10 MiB, so that the copy needs several writes and the rows that fail the second or third one
    // strike in the middle.
    const std::string source = Bytes(10 << 20, 's');
    WriteAll(H("src.bin"), source);
    const std::string old = "OLD TARGET CONTENT";
    if (c.existing)
        WriteAll(H("dst.bin"), old);
    if (c.existing)
        answers.Expect("overwrite " + W("dst.bin"), c.append ? OverwriteAnswer::Append : OverwriteAnswer::Overwrite);
    // The disk-full question names the source, the cannot-write question the target. Making one
    // side a std::string compares the text and not two pointers.
    answers.Expect(std::string(c.question) + " " + W(c.question == std::string("error disk-full") ? "src.bin" : "dst.bin"),
                   c.answer);
    // Armed after the files are written, so that the count begins with the copy.
    if (c.writeN != 0)
        kvhost::FailNthWrite(c.writeN, c.writeErrno);
    if (c.renameErrno != 0)
        kvhost::FailRenames(c.renameErrno);
    EXPECT_EQ(Copy("src.bin", "dst.bin"), c.expected);
    kvhost::ClearFaults();
    EXPECT_EQ(ReadAll(H("src.bin")), source);
    if (c.existing)
        EXPECT_EQ(ReadAll(H("dst.bin")), old);
    else
        EXPECT_FALSE(std::filesystem::exists(H("dst.bin")));
    EXPECT_TRUE(TempFiles(fs.home).empty());
    // Without this a row could pass although its fault never struck.
    EXPECT_TRUE(answers.AllAsked());
}

// A failed write leads to the disk-full question for EIO as well as ENOSPC; a refused rename leads
// to cannot-write. Skip gives Skipped in both cases, but Abort gives UserAbort after a write and
// WriteAborted after a rename.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyFaults,
    ::testing::Values(
        FaultCase{"FullAtFirstWriteNew", 1, ENOSPC, 0, false, false, "error disk-full", ErrorAnswer::Skip,
                  CopyResult::Skipped},
        FaultCase{"FullMidFileOverwrite", 2, ENOSPC, 0, true, false, "error disk-full", ErrorAnswer::Skip,
                  CopyResult::Skipped},
        FaultCase{"IoErrorMidFileAppendCancel", 3, EIO, 0, true, true, "error disk-full", ErrorAnswer::Abort,
                  CopyResult::UserAbort},
        FaultCase{"FullInAppendedOldPart", 1, ENOSPC, 0, true, true, "error disk-full", ErrorAnswer::Skip,
                  CopyResult::Skipped},
        FaultCase{"RenameRefusedNewAbort", 0, 0, EACCES, false, false, "error cannot-write", ErrorAnswer::Abort,
                  CopyResult::WriteAborted},
        FaultCase{"RenameRefusedOverwriteSkip", 0, 0, EACCES, true, false, "error cannot-write", ErrorAnswer::Skip,
                  CopyResult::Skipped}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CopyOne, AppendAddsToTheOldContent)
{
    WriteAll(H("src.bin"), "tail");
    WriteAll(H("dst.bin"), "head-");
    answers.Expect("overwrite " + W("dst.bin"), OverwriteAnswer::Append);
    // The old bytes stay in front: "head-" and then "tail", in a target that keeps its name.
    ASSERT_EQ(Copy("src.bin", "dst.bin"), CopyResult::Copied);
    EXPECT_EQ(ReadAll(H("dst.bin")), "head-tail");
}

TEST_F(CopyOne, MoveKeepsItsSourceWhenTheUnlinkIsRefused)
{
    const std::string data = Bytes(50000, 'm');
    WriteAll(H("src.bin"), data);
    std::filesystem::create_directories(H("out"));
    kvhost::FailUnlinks(EACCES);
    answers.Expect("error cannot-delete " + W("src.bin"), ErrorAnswer::Skip);
    // Skipped does not mean that there is no target here: the copy was complete before the unlink
    // failed, so the file is now in both places.
    EXPECT_EQ(Copy("src.bin", "out/src.bin", 3), CopyResult::Skipped);
    kvhost::ClearFaults();
    EXPECT_EQ(ReadAll(H("src.bin")), data);
    EXPECT_EQ(ReadAll(H("out/src.bin")), data);
    EXPECT_TRUE(answers.AllAsked());
}

// "Skip all" answers for existing targets only: a move whose source then cannot be deleted still
// asks about it.
TEST_F(CopyOne, SkipAllOfExistingTargetsLeavesTheErrorsAsked)
{
    WriteAll(H("src/x.txt"), "x");
    WriteAll(H("out/x.txt"), "old x");
    WriteAll(H("src/y.txt"), "y");
    std::filesystem::create_directories(H("out"));
    // Only x.txt has a target in its way. The second question is about deleting y.txt, and SkipAll
    // must not answer it.
    answers.Expect("overwrite " + W("out/x.txt"), OverwriteAnswer::SkipAll)
        .Expect("error cannot-delete " + W("src/y.txt"), ErrorAnswer::Skip);
    EXPECT_EQ(Copy("src/x.txt", "out/x.txt", 3), CopyResult::Skipped);
    // Switched on only now, so that the first move is decided by its existing target alone.
    kvhost::FailUnlinks(EACCES);
    EXPECT_EQ(Copy("src/y.txt", "out/y.txt", 3), CopyResult::Skipped);
    kvhost::ClearFaults();
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(ReadAll(H("out/x.txt")), "old x");
    EXPECT_EQ(ReadAll(H("src/y.txt")), "y") << "the source that could not go stays";
    EXPECT_EQ(ReadAll(H("out/y.txt")), "y");
}

TEST_F(CopyOne, MoveDeletesTheSourceAfterACompleteCopy)
{
    WriteAll(H("src.bin"), Bytes(70000, 'q'));
    std::filesystem::create_directories(H("out"));
    EXPECT_EQ(Copy("src.bin", "out/src.bin", 3), CopyResult::Copied);
    EXPECT_FALSE(std::filesystem::exists(H("src.bin")));
    // The source is gone, so the expected bytes are made again from the same length and seed.
    EXPECT_EQ(ReadAll(H("out/src.bin")), Bytes(70000, 'q'));
}

TEST_F(CopyOne, CancelMidFileLeavesNoTarget)
{
    WriteAll(H("src.bin"), Bytes(1 << 20, 'c'));
    // The user's stop, as the progress window of the run reports it.
    SilentProgress stopped;
    // Cancelled before the copy starts, so the stop is already there when the copy first looks for
    // it.
    stopped.Cancel();
    // A run of its own, because Run() is tied to the fixture's progress and not to this one.
    EngineRun run(stopped, {}, answers);
    // The stop has to be confirmed; true is what leads to UserAbort.
    answers.Expect("stop", true);  // "User abort!": stop
    char target[260];
    std::snprintf(target, sizeof target, "%s", W("dst.bin").c_str());
    EXPECT_EQ(CopyOneFile(run, W("src.bin").c_str(), target, 1, false, false, nullptr), CopyResult::UserAbort);
    EXPECT_FALSE(std::filesystem::exists(H("dst.bin")));
    EXPECT_TRUE(TempFiles(fs.home).empty());
    EXPECT_TRUE(answers.AllAsked());
}

TEST_F(CopyOne, OntoItselfIsRefusedOrNumbered)
{
    WriteAll(H("a.txt"), "A");
    answers.ExpectReport("You cannot copy a file to itself!");
    EXPECT_EQ(Copy("a.txt", "a.txt"), CopyResult::Refused);
    // Another name of the same file (a hard link) is the same file.
    std::filesystem::create_hard_link(H("a.txt"), H("b.txt"));
    answers.ExpectReport("You cannot copy a file to itself!");
    // The two paths differ, so comparing names would not be enough to notice that they are one
    // file.
    EXPECT_EQ(Copy("a.txt", "b.txt"), CopyResult::Refused);
    EXPECT_TRUE(answers.AllAsked());
    // With renameCopied the same call is no longer refused: the copy gets a number, starting at 2.
    NewRun({.renameCopied = true});
    EXPECT_EQ(Copy("a.txt", "a.txt"), CopyResult::Copied);
    EXPECT_EQ(ReadAll(H("a(2).txt")), "A");
}

TEST_F(CopyOne, AutoRenameCountsOnToTheFirstFreeNumber)
{
    WriteAll(H("src/a.txt"), "new");
    for (const char* n : {"a.txt", "a(2).txt", "a(3).txt"})
        WriteAll(H(n), "old");
    // a.txt, a(2).txt and a(3).txt are taken, so 4 is the first free number. No overwrite question
    // is scripted, as renaming replaces it.
    NewRun({.renameCopied = true});
    EXPECT_EQ(Copy("src/a.txt", "a.txt"), CopyResult::Copied);
    EXPECT_EQ(finalTarget, W("a(4).txt"));
    EXPECT_EQ(ReadAll(H("a(4).txt")), "new");
    EXPECT_EQ(ReadAll(H("a.txt")), "old");
}

TEST_F(CopyOne, ProtectedTargetAsksAndSkipLeavesIt)
{
    WriteAll(H("src.txt"), "new");
    WriteAll(H("ro.txt"), "old");
    ::chmod(H("ro.txt").c_str(), 0444);
    // Two questions in a row: Overwrite agrees to replace the file, and the read-only mark then
    // needs a consent of its own.
    answers.Expect("overwrite " + W("ro.txt"), OverwriteAnswer::Overwrite)
        .Expect("protected " + W("ro.txt"), ProtectedAnswer::Skip);
    EXPECT_EQ(Copy("src.txt", "ro.txt"), CopyResult::Skipped);
    EXPECT_EQ(ReadAll(H("ro.txt")), "old");
    // Both are scripted again, since neither earlier answer was one "for all", although the run is
    // the same.
    answers.Expect("overwrite " + W("ro.txt"), OverwriteAnswer::Overwrite)
        .Expect("protected " + W("ro.txt"), ProtectedAnswer::Yes);
    EXPECT_EQ(Copy("src.txt", "ro.txt"), CopyResult::Copied);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(ReadAll(H("ro.txt")), "new");
}

// Every file on a CD is read-only: a copy from a drive the settings list as a CD drive
// (driveisCD) loses the mark, a copy from any other drive keeps it.
TEST_F(CopyOne, ACopyFromADriveListedAsCdLosesTheReadOnlyMark)
{
    WriteAll(H("ro.txt"), "disc");
    ::chmod(H("ro.txt").c_str(), 0444);
    struct Row { const char* cdDrives; const char* target; bool writable; };
    // The source is on C:. The first row lists no drive; the second lists C as its second letter,
    // so the whole list has to be searched.
    for (const Row& r : {Row{"", "kept.txt", false}, Row{"DC", "freed.txt", true}}) {
        SCOPED_TRACE(r.cdDrives);
        // Set before Copy builds the new run, so the run cannot have started under the former
        // list.
        CDDrives = r.cdDrives;
        NewRun({});
        EXPECT_EQ(Copy("ro.txt", r.target), CopyResult::Copied);
        struct stat st {};
        ASSERT_EQ(::stat(H(r.target).c_str(), &st), 0);
        EXPECT_EQ((st.st_mode & S_IWUSR) != 0, r.writable);
    }
    // World's TearDown does not touch this global, so it is emptied here for the tests that
    // follow.
    CDDrives.clear();
}

TEST_F(CopyOne, OverwriteAllOlderKeepsNewerTargets)
{
    WriteAll(H("src/old.txt"), "src");
    WriteAll(H("src/new.txt"), "src");
    WriteAll(H("old.txt"), "tgt");
    WriteAll(H("new.txt"), "tgt");
    auto setTime = [](const std::string& p, time_t t) {
        struct timespec ts[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), ts, 0);
    };
    setTime(H("src/old.txt"), 1500000000);
    setTime(H("old.txt"), 1600000000);  // the target is newer: kept
    setTime(H("src/new.txt"), 1600000000);
    setTime(H("new.txt"), 1500000000);  // the target is older: replaced
    // Scripted once: the answer decides old.txt, whose target is newer and stays, and is then kept
    // in the run for new.txt.
    answers.Expect("overwrite " + W("old.txt"), OverwriteAnswer::OverwriteAllOlder);
    EXPECT_EQ(Copy("src/old.txt", "old.txt"), CopyResult::Skipped);
    EXPECT_EQ(Run().OverwriteForAll(), OverwriteAnswer::OverwriteAllOlder);
    // No question this time: the source's 1600000000 is later than the target's 1500000000, so the
    // target is replaced.
    EXPECT_EQ(Copy("src/new.txt", "new.txt"), CopyResult::Copied);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(ReadAll(H("old.txt")), "tgt");
    EXPECT_EQ(ReadAll(H("new.txt")), "src");
}

TEST_F(CopyOne, SkipAllSkipsWithoutAsking)
{
    WriteAll(H("src/x.txt"), "src");
    WriteAll(H("x.txt"), "tgt");
    WriteAll(H("src/y.txt"), "src");
    WriteAll(H("y.txt"), "tgt");
    // One question for two existing targets; the second copy has to use the kept answer.
    answers.Expect("overwrite " + W("x.txt"), OverwriteAnswer::SkipAll);
    EXPECT_EQ(Copy("src/x.txt", "x.txt"), CopyResult::Skipped);
    EXPECT_EQ(Copy("src/y.txt", "y.txt"), CopyResult::Skipped);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(ReadAll(H("y.txt")), "tgt");
}

TEST_F(CopyOne, DevicesAndFifosAreNeverOpened)
{
    // Opening a pipe to read waits for a writer, and there is none, so a copy that tried it could
    // hang the test.
    ASSERT_EQ(::mkfifo(H("pipe").c_str(), 0600), 0);
    answers.Expect("error cannot-read " + W("pipe"), ErrorAnswer::Skip);
    EXPECT_EQ(Copy("pipe", "pipe.copy"), CopyResult::Skipped);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_FALSE(std::filesystem::exists(H("pipe.copy")));
}

// A real full disk: a 1 MiB tmpfs mounted over a folder of C: in this process's own mount
// namespace.
TEST_F(CopyOne, RealFullDiskLeavesTheOldTarget)
{
    std::filesystem::create_directories(H("small"));
    // The order matters: first a mount namespace of its own, then every mount in it made private,
    // so that the tmpfs does not spread to the rest of the system. Only then is it mounted.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("kvtest", H("small").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or a user namespace): " << std::strerror(errno);
    // Written after the mount, which would otherwise hide it. The 3 MiB source cannot fit into the
    // 1 MiB beside it.
    WriteAll(H("small/dst.bin"), "OLD");
    WriteAll(H("src.bin"), Bytes(3 << 20, 'f'));
    answers.Expect("overwrite " + W("small/dst.bin"), OverwriteAnswer::Overwrite)
        .Expect("error disk-full " + W("src.bin"), ErrorAnswer::Skip);
    EXPECT_EQ(Copy("src.bin", "small/dst.bin"), CopyResult::Skipped);
    EXPECT_EQ(ReadAll(H("small/dst.bin")), "OLD");
    EXPECT_TRUE(TempFiles(H("small")).empty());
    EXPECT_TRUE(answers.AllAsked());
    ::umount2(H("small").c_str(), MNT_DETACH);
}

// A process killed in mid-file: the target is the old one, whole.
TEST_F(CopyOne, KilledInMidFileLeavesTheOldTarget)
{
    const std::string old = "OLD";
    WriteAll(H("dst.bin"), old);
    WriteAll(H("src.bin"), Bytes(64 << 20, 'k'));
    const pid_t child = ::fork();
    if (child == 0) {
        // Slow steps so that the copy is surely in mid-file while the parent looks.
        kvhost::FailNthWrite(0, 0);
        char target[260];
        std::snprintf(target, sizeof target, "%s", W("dst.bin").c_str());
        // The target always exists, so overwriteAll spares the child every question about it.
        EngineRun run(answers, {.overwriteAll = true});
        // The child copies again and again, so the parent finds a temporary file even if it misses
        // the first ones. It never returns into the test framework and ends only by the kill.
        for (;;)
            (void)CopyOneFile(run, W("src.bin").c_str(), target, 1, false, false, nullptr);
    }
    // Wait until a copy is under way (its temporary file exists), then kill it.
    while (TempFiles(fs.home).empty())
        ::sched_yield();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string now = ReadAll(H("dst.bin"));
    // Earlier rounds may have finished before the kill, so the whole new content is as good as the
    // old; a mixture or a part is not.
    EXPECT_TRUE(now == old || now == ReadAll(H("src.bin"))) << "target has " << now.size() << " bytes";
    // A killed process cannot clear up after itself, so its temporary file is removed here.
    for (const auto& t : TempFiles(fs.home))
        std::filesystem::remove(t);
}

}  // namespace
