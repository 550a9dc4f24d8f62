#include "tools/combinefile.h"
#include "tools/splitfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/checksum.h"
#include "foundation/langunit.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "scripted_answers.h"
#include "testworld.h"
#include "toolrun.h"
#include "tools/tooldata.h"

namespace fs = std::filesystem;

namespace {

using tooltest::RandomText;
using tooltest::ReadAll;

class SplitCombineTest : public kvtest::WorldTest {
protected:
    // A host path below the home folder (drive C:) and its Windows name.
    fs::path Host(const std::string& rel) const { return fs::path(world_->Home()) / rel; }
    static std::string Win(std::string rel)
    {
        for (char& c : rel)
            if (c == '/')
                c = '\\';
        return "c:\\" + rel;
    }
    void Write(const std::string& rel, const std::string& bytes)
    {
        fs::create_directories(Host(rel).parent_path());
        std::ofstream(Host(rel), std::ios::binary) << bytes;
    }

    SplitResult Split(const std::string& input, const std::string& target, std::int64_t size)
    {
        fs::create_directories(Host(target));
        TSplitFile split;
        split.InputName = Win(input);
        split.OutputPath = Win(target);
        split.BytesPerFile = size;
        EngineRun run;
        return split.Execute(run);
    }

    CombineResult Combine(const std::string& part, const std::string& target, std::string* finalName = nullptr)
    {
        fs::create_directories(Host(target));
        TCombineFile combine;
        combine.InputName = Win(part);
        combine.OutputPath = Win(target);
        EngineRun run(progress_ != nullptr ? *progress_ : silent_, RunStart{});
        const CombineResult r = combine.Execute(run);
        if (finalName)
            *finalName = combine.FinalName;
        return r;
    }

    void SetUp() override
    {
        kvtest::WorldTest::SetUp();
        scripted_.emplace();
    }
    void TearDown() override
    {
        scripted_.reset();
        kvtest::WorldTest::TearDown();
    }

    // Installed after the world, which puts the questions back to the dialogs.
    std::optional<kvtest::ScriptedAnswers> scripted_;
    // The run's progress: a stopped one makes the engine see the user's cancel.
    EngineProgress* progress_ = nullptr;
    SilentProgress silent_;
};

} // namespace

// Sizes around the part size: the parts are those of split(1), joined they are the input, and
// the descriptor's CRC-32 is rhash's.
TEST_F(SplitCombineTest, PartsEqualThoseOfSplitAndTheDescriptorHoldsRhashsCrc)
{
    constexpr std::int64_t N = 40000;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t(N), std::size_t(N + 1), std::size_t(5 * N + 77)}) {
        SCOPED_TRACE(size);
        const std::string dir = "s" + std::to_string(size);
        Write(dir + "/data.bin", RandomText(size, static_cast<unsigned>(size)));
        ASSERT_EQ(Split(dir + "/data.bin", dir + "/out", N), SplitResult::Done);
        const std::size_t parts = size == 0 ? 1 : (size + N - 1) / N;
        for (std::size_t i = 1; i <= parts + 1; ++i) {
            char ext[8];
            std::snprintf(ext, sizeof ext, "%03zu", i);
            EXPECT_EQ(fs::exists(Host(dir + "/out/data." + ext)), i <= parts) << ext;
        }
        const std::string h = Host(dir).string();
        kvtest::ToolOutput("cd '" + h + "' && split -b " + std::to_string(N) +
                           " -a 3 --numeric-suffixes=1 data.bin ref.");
        for (std::size_t i = 1; size != 0 && i <= parts; ++i) {
            char ext[8];
            std::snprintf(ext, sizeof ext, "%03zu", i);
            EXPECT_TRUE(ReadAll(Host(dir + "/out/data." + ext)) == ReadAll(Host(dir + "/ref." + ext))) << ext;
        }
        int status = -1;
        kvtest::ToolOutput("cd '" + h + "/out' && cat data.[0-9][0-9][0-9] | cmp -s - ../data.bin", &status);
        EXPECT_EQ(status, 0);
        const std::string crc = kvtest::ToolLine("rhash --crc32 --simple '" + h + "/data.bin' | cut -c1-8");
        std::string upper;
        for (char c : crc)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(ReadAll(Host(dir + "/out/data.crc")),
                  "filename=data.bin\r\nsize=" + std::to_string(size) + "\r\ncrc32=" + upper + "\r\n");
    }
}

// 999 parts are accepted; a thousandth refuses the run before anything is written.
TEST_F(SplitCombineTest, NineHundredNinetyNinePartsAreTheMost)
{
    Write("many/big", RandomText(9990, 3));
    ASSERT_EQ(Split("many/big", "many/ok", 10), SplitResult::Done);
    EXPECT_TRUE(fs::exists(Host("many/ok/big.999")));
    Write("many/bigger", RandomText(9991, 3));
    ASSERT_EQ(Split("many/bigger", "many/no", 10), SplitResult::TooManyParts);
    EXPECT_TRUE(fs::is_empty(Host("many/no")));
}

// A split that fills its disk leaves the folder as it was: the old set whole, no part of the new
// one and no temporary file. The disk is a real full one: a 1 MiB tmpfs mounted over a folder of
// C: in this process's own mount namespace.
TEST_F(SplitCombineTest, ASplitOnAFullDiskLeavesTheOldSetAsItWas)
{
    fs::create_directories(Host("small"));
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("kvtest", Host("small").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or a user namespace): " << std::strerror(errno);
    const std::vector<std::pair<std::string, std::string>> oldSet = {
        {"big.001", "old part 1"}, {"big.002", "old part 2"}, {"big.003", "old part 3"}, {"big.crc", "old crc"}};
    for (const auto& [name, bytes] : oldSet)
        Write("small/" + name, bytes);
    Write("in/big", RandomText(3 << 20, 5));
    scripted_->overwrite.assign(8, OverwriteAnswer::Overwrite);
    EXPECT_NE(Split("in/big", "small", 600000), SplitResult::Done);
    std::vector<std::pair<std::string, std::string>> now;
    for (const auto& e : fs::directory_iterator(Host("small")))
        now.emplace_back(e.path().filename().string(), ReadAll(e.path()));
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, oldSet);
    ::umount2(Host("small").c_str(), MNT_DETACH);
}

// A split stopped while its parts are being copied puts nothing of its set in place: the old set
// stays whole, and no part and no temporary file is left, whichever part the stop comes in.
TEST_F(SplitCombineTest, AStoppedSplitLeavesTheOldSetAsItWas)
{
    // Stops the run once the bar reaches its percent.
    class StopAt : public SilentProgress {
    public:
        explicit StopAt(int percent) : percent_(percent) {}
        void ShowPercent(int percent, bool) override
        {
            if (percent >= percent_)
                Cancel();
        }

    private:
        int percent_;
    };
    Write("st/in/big", RandomText(40 << 16, 9));
    for (const int percent : {1, 35, 90}) {
        SCOPED_TRACE(percent);
        const std::string folder = "st/out" + std::to_string(percent);
        Write(folder + "/big.001", "old part 1");
        Write(folder + "/big.crc", "old crc");
        scripted_->overwrite.assign(4, OverwriteAnswer::Overwrite);
        StopAt stop(percent);
        TSplitFile split;
        split.InputName = Win("st/in/big");
        split.OutputPath = Win(folder);
        split.BytesPerFile = 1 << 16;
        EngineRun run(stop, RunStart{});
        EXPECT_EQ(split.Execute(run), SplitResult::Aborted);
        std::vector<std::pair<std::string, std::string>> now;
        for (const auto& e : fs::directory_iterator(Host(folder)))
            now.emplace_back(e.path().filename().string(), ReadAll(e.path()));
        std::sort(now.begin(), now.end());
        const std::vector<std::pair<std::string, std::string>> old = {{"big.001", "old part 1"}, {"big.crc", "old crc"}};
        EXPECT_EQ(now, old);
    }
}

// The descriptor's extension follows the case of the base name.
TEST_F(SplitCombineTest, DescriptorNameFollowsTheCaseOfTheBase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"README", "README.CRC"}, {"Data.ZIP", "Data.crc"}, {"DATA.zip", "DATA.CRC"}};
    for (const auto& [name, descriptor] : cases) {
        SCOPED_TRACE(name);
        Write(std::string("case/") + name, "abc");
        ASSERT_EQ(Split(std::string("case/") + name, "case/out", 1000), SplitResult::Done);
        EXPECT_TRUE(fs::exists(Host(std::string("case/out/") + descriptor)));
        fs::remove_all(Host("case"));
    }
}

// Split and combine round trip: the descriptor names the file and checks it; starting at the
// descriptor itself begins at part 001; data.010 follows data.009.
TEST_F(SplitCombineTest, CombineRebuildsAndChecksTheSplitFile)
{
    const std::string data = RandomText(12 * 1000 - 5, 9);
    Write("rt/orig.dat", data);
    ASSERT_EQ(Split("rt/orig.dat", "rt/parts", 1000), SplitResult::Done);
    ASSERT_TRUE(fs::exists(Host("rt/parts/orig.012")));
    for (const char* start : {"rt/parts/orig.001", "rt/parts/orig.crc"}) {
        SCOPED_TRACE(start);
        fs::remove_all(Host("rt/out"));
        std::string finalName;
        EXPECT_EQ(Combine(start, "rt/out", &finalName), CombineResult::Done);
        EXPECT_EQ(finalName, "orig.dat");
        EXPECT_TRUE(ReadAll(Host("rt/out/orig.dat")) == data);
    }
}

// A descriptor that disagrees with the parts: the file is written, the result says what differs;
// a crc32 value that is no number skips only the CRC check.
TEST_F(SplitCombineTest, AWrongDescriptorIsReported)
{
    const std::string data = RandomText(2500, 4);
    Write("bad/x.bin", data);
    ASSERT_EQ(Split("bad/x.bin", "bad/p", 1000), SplitResult::Done);
    const std::pair<std::string, CombineResult> cases[] = {
        {"filename=x.bin\r\nsize=2500\r\ncrc32=12345678\r\n", CombineResult::CrcDiffers},
        {"filename=x.bin\r\nsize=2400\r\n", CombineResult::SizeDiffers},
        {"filename=x.bin\r\nsize=2600\r\ncrc32=zz\r\n", CombineResult::SizeDiffers},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        Write("bad/p/x.crc", text);
        fs::remove_all(Host("bad/out"));
        // A size the parts never reach asks for the next disk; the user gives up.
        if (expected == CombineResult::SizeDiffers && text.find("2600") != std::string::npos)
            scripted_->disks.push_back([](const NextDiskQuestion&, std::string*) { return false; });
        EXPECT_EQ(Combine("bad/p/x.001", "bad/out"), expected);
        EXPECT_TRUE(fs::exists(Host("bad/out/x.bin")));
    }
}

// Without a descriptor the output is named after the part with ".out", or ".o00" when that exists;
// the run ends after the last part found (the question for the next disk is declined).
TEST_F(SplitCombineTest, WithoutADescriptorTheOutputIsNamedOut)
{
    Write("nd/a.001", "one");
    Write("nd/a.002", "two");
    for (const char* expected : {"a.out", "a.o00"}) {
        SCOPED_TRACE(expected);
        std::string finalName;
        EXPECT_EQ(Combine("nd/a.001", "nd/out", &finalName), CombineResult::DoneNoDescriptor);
        EXPECT_EQ(finalName, expected);
        EXPECT_EQ(ReadAll(Host(std::string("nd/out/") + expected)), "onetwo");
    }
}

// part1.uue ... part10.uue are followed across the change to two digits.
TEST_F(SplitCombineTest, NumberedNamesAreFollowedPastNine)
{
    std::string all;
    for (int i = 1; i <= 10; ++i) {
        Write("uu/part" + std::to_string(i) + ".uue", std::to_string(i) + ";");
        all += std::to_string(i) + ";";
    }
    scripted_->disks.push_back([](const NextDiskQuestion&, std::string*) { return false; });
    std::string finalName;
    EXPECT_EQ(Combine("uu/part1.uue", "uu/out", &finalName), CombineResult::DoneNoDescriptor);
    EXPECT_EQ(ReadAll(Host("uu/out/" + finalName)), all);
}

// The next part lies in another folder, which the user names when asked for the next disk.
TEST_F(SplitCombineTest, TheNextPartMayBeInAnotherFolder)
{
    const std::string data = RandomText(3000, 8);
    Write("fd/y.bin", data);
    ASSERT_EQ(Split("fd/y.bin", "fd/p", 1000), SplitResult::Done);
    fs::create_directories(Host("fd/second"));
    fs::rename(Host("fd/p/y.003"), Host("fd/second/y.003"));
    scripted_->disks.push_back([](const NextDiskQuestion&, std::string* path) {
        *path = Win("fd/second");
        return true;
    });
    EXPECT_EQ(Combine("fd/p/y.001", "fd/out"), CombineResult::Done);
    EXPECT_TRUE(ReadAll(Host("fd/out/y.bin")) == data);
}

// Names from the descriptor stay in the target folder; a link at the output name is replaced,
// never written through.
TEST_F(SplitCombineTest, TheDescriptorNameNeverLeavesTheTarget)
{
    Write("ev/z.001", "payload");
    const std::pair<std::string, std::string> cases[] = {
        {"../x", "x"}, {"/abs", "abs"}, {"C:x", "x"}, {"..", "z.out"}, {"a\x01" "b", "a_b"}};
    for (const auto& [name, landed] : cases) {
        SCOPED_TRACE(name);
        Write("ev/z.crc", "filename=" + name + "\r\nsize=7\r\n");
        fs::remove_all(Host("ev/out"));
        std::string finalName;
        EXPECT_EQ(Combine("ev/z.001", "ev/out", &finalName), CombineResult::Done);
        EXPECT_EQ(finalName, landed);
        EXPECT_EQ(ReadAll(Host("ev/out/" + landed)), "payload");
        EXPECT_FALSE(fs::exists(Host("ev/x")));
        EXPECT_FALSE(fs::exists(Host("x")));
    }
    // The link: the user agrees to replace "x"; the file it points to keeps its bytes.
    Write("ev/z.crc", "filename=x\r\nsize=7\r\n");
    Write("outside", "keep");
    fs::remove_all(Host("ev/out"));
    fs::create_directories(Host("ev/out"));
    fs::create_symlink(Host("outside"), Host("ev/out/x"));
    scripted_->overwrite.push_back(OverwriteAnswer::Overwrite);
    EXPECT_EQ(Combine("ev/z.001", "ev/out"), CombineResult::Done);
    EXPECT_EQ(ReadAll(Host("outside")), "keep");
    EXPECT_FALSE(fs::is_symlink(Host("ev/out/x")));
    EXPECT_EQ(ReadAll(Host("ev/out/x")), "payload");
}

// The rebuilt file's name is taken: the user names another; the old file stays.
TEST_F(SplitCombineTest, ATakenNameMayBeChangedByTheUser)
{
    Write("rn/v.001", "new data");
    Write("rn/v.crc", "filename=v.bin\r\nsize=8\r\n");
    Write("rn/out/v.bin", "old");
    scripted_->overwrite.push_back(OverwriteAnswer::Rename);
    scripted_->newNames.push_back("v2.bin");
    std::string finalName;
    EXPECT_EQ(Combine("rn/v.001", "rn/out", &finalName), CombineResult::Done);
    EXPECT_EQ(finalName, "v2.bin");
    EXPECT_EQ(ReadAll(Host("rn/out/v.bin")), "old");
    EXPECT_EQ(ReadAll(Host("rn/out/v2.bin")), "new data");
}

// A combine that stops half-way leaves the file it was to replace as it was.
TEST_F(SplitCombineTest, AnAbortedCombineKeepsTheFileItWouldReplace)
{
    Write("ab/w.001", RandomText(100000, 1));
    Write("ab/w.002", RandomText(100000, 2));
    Write("ab/w.crc", "filename=w.bin\r\nsize=200000\r\n");
    Write("ab/out/w.bin", "old contents");
    SilentProgress stopped;
    stopped.Cancel();
    progress_ = &stopped;
    scripted_->overwrite.push_back(OverwriteAnswer::Overwrite);
    EXPECT_EQ(Combine("ab/w.001", "ab/out"), CombineResult::Aborted);
    EXPECT_EQ(ReadAll(Host("ab/out/w.bin")), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("ab/out")), fs::directory_iterator()), 1);
}

// A combine that fills its disk leaves nothing under the output's name, with a descriptor naming
// it and without (the name made from the part's): the file takes its name only when whole.
TEST_F(SplitCombineTest, ACombineOntoAFullDiskLeavesNoPartialFile)
{
    for (const bool described : {true, false}) {
        SCOPED_TRACE(described ? "named by the descriptor" : "named from the part");
        fs::remove_all(Host("full"));
        Write("full/big.001", RandomText(30000, 1));
        Write("full/big.002", RandomText(30000, 2));
        if (described)
            Write("full/big.crc", "filename=big.bin\r\nsize=60000\r\n");
        fs::create_directories(Host("full/out"));
        kvhost::SetWriteFaultForTests(40000);
        const CombineResult result = Combine("full/big.001", "full/out");
        kvhost::SetWriteFaultForTests(-1);
        EXPECT_EQ(result, CombineResult::WriteError);
        std::string left;
        for (const auto& e : fs::directory_iterator(Host("full/out")))
            left += e.path().filename().string() + " ";
        EXPECT_EQ(left, "") << "no partial file, no temporary one";
    }
}

// A removable target (drive U:, a stick by its block device): the wipe lists what is there and
// erases it on Yes, never through a link and never beyond the target; Cancel writes nothing.
TEST_F(SplitCombineTest, TheWipeOfARemovableTarget)
{
    const std::string root = world_->Root();
    fs::create_directories(root + "/usb");
    fs::create_directories(root + "/sys/8:3");
    std::ofstream(root + "/sys/8:3/removable") << "1\n";
    world_->WritePlatformIni("[Drives]\nC=" + world_->Home() + "\nU=" + root + "/usb\n",
                             "43 1 8:3 / " + root + "/usb rw - vfat /dev/sdz1 rw\n");
    kvhost::HostOptions o = kvhost::CurrentHostOptions();
    o.sysDevBlockDir = root + "/sys";
    kvhost::ReloadHostState(o);
    ASSERT_EQ(FsPathDriveType("u:\\"), kvhost::kDriveRemovable);

    Write("w/data.bin", RandomText(3000, 2));
    Write("outside/keep.txt", "keep");
    auto fillStick = [&] {
        fs::create_directories(root + "/usb/old/deeper");
        std::ofstream(root + "/usb/old/deeper/f.txt") << "old";
        std::ofstream(root + "/usb/top.txt") << "old";
        fs::create_symlink(Host("outside"), root + "/usb/link");
    };
    // Yes (Skip) erases, No (Retry) lists the disk again, Cancel (Abort) gives up.
    struct Case {
        std::vector<ErrorAnswer> answers;
        SplitResult result;
    };
    const Case cases[] = {
        {{ErrorAnswer::Abort}, SplitResult::TargetNotErased},
        {{ErrorAnswer::Skip}, SplitResult::Done},
        {{ErrorAnswer::Retry, ErrorAnswer::Abort}, SplitResult::TargetNotErased},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answers.size()));
        const bool erase = c.answers.back() == ErrorAnswer::Skip;
        fs::remove_all(root + "/usb");
        fs::create_directories(root + "/usb");
        fillStick();
        TSplitFile split;
        split.InputName = Win("w/data.bin");
        split.OutputPath = "u:\\";
        split.BytesPerFile = 1000;
        split.WipeTarget = true;
        kvtest::ScriptedAnswers& answers = *scripted_;
        answers.errorQuestions.clear();
        answers.errors.assign(c.answers.begin(), c.answers.end());
        EngineRun run;
        EXPECT_EQ(split.Execute(run), c.result);
        ASSERT_EQ(answers.errorQuestions.size(), c.answers.size());
        EXPECT_TRUE(answers.errors.empty());
        const ErrorQuestion& asked = answers.errorQuestions.back();
        EXPECT_EQ(asked.choices, ErrorChoices::YesNoCancel);
        EXPECT_EQ(asked.caption, "Split");
        const std::string& listed = asked.text;
        EXPECT_EQ(listed.rfind(LangStr(1290), 0), 0u) << listed;
        EXPECT_NE(listed.find("[old]"), std::string::npos) << listed;
        EXPECT_NE(listed.find("top.txt"), std::string::npos) << listed;
        EXPECT_EQ(ReadAll(Host("outside/keep.txt")), "keep") << "nothing through the link";
        EXPECT_EQ(fs::exists(root + "/usb/top.txt"), !erase);
        EXPECT_EQ(fs::exists(root + "/usb/data.001"), erase);
        if (erase) {
            EXPECT_FALSE(fs::exists(root + "/usb/old"));
            EXPECT_TRUE(fs::exists(root + "/usb/data.003"));
        }
    }
}

// The three next-name rules, each from the current name.
TEST(CombineNames, NextNamesCountUp)
{
    struct Case {
        const char* name;
        const char* lastChar;
        const char* beforePoint;
        const char* counter;
    };
    const Case cases[] = {
        {"c:\\x.001", "c:\\x.002", "c:\\y.001", "c:\\x1.001"},
        {"c:\\x.009", "c:\\x.010", "c:\\y.009", "c:\\x1.009"},
        {"c:\\x.099", "c:\\x.100", "c:\\y.099", "c:\\x1.099"},
        {"c:\\part01.uue", "c:\\part01.uuf", "c:\\part02.uue", "c:\\part02.uue"},
        {"c:\\part9.uue", "c:\\part9.uuf", "c:\\paru0.uue", "c:\\part10.uue"},
        {"c:\\part.uue", "c:\\part.uuf", "c:\\paru.uue", "c:\\part1.uue"},
        {"c:\\README", "c:\\READMF", "", "c:\\README1"},
        {"c:\\.hidden", "c:\\.hiddeo", "", "c:\\1.hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextNameLastChar(c.name), c.lastChar);
        EXPECT_EQ(NextNameBeforePoint(c.name), c.beforePoint);
        EXPECT_EQ(NextNameCounter(c.name), c.counter);
    }
}

// Sizes typed into the split dialog, and the entries of its table.
TEST(SplitSizes, TypedSizesAndTableEntries)
{
    const std::pair<const char*, std::int64_t> cases[] = {
        {"1,5 M", 1572864}, {"1.5M", 1572864}, {"100k", 102400}, {"12345", 12345},
        {"1.44 MB (3.5\")", 1457664}, {"700 MB (CD-R)", 734003200}, {"Automatic", 1457664},
        {"lots", 1457664}, {"", 1457664},
    };
    for (const auto& [text, size] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SplitSizeFromText(text, false), size);
    }
    EXPECT_EQ(SplitSizeFromText("Automatic", true), 4611686014132419585LL);
}

// The descriptor reader takes its keys anywhere and leaves values that are no numbers unset.
TEST(SplitDescriptorText, KeysAnywhereAndBadValuesUnset)
{
    SplitDescriptor d;
    ParseSplitDescriptor("junk\nsize=12\r\ncrc32=00ff00FF\nfilename=a b.c\n", d);
    EXPECT_EQ(d.fileName.value_or("-"), "a b.c");
    EXPECT_EQ(d.size.value_or(0), 12u);
    EXPECT_EQ(d.crc.value_or(0), 0x00FF00FFu);
    SplitDescriptor bad;
    ParseSplitDescriptor("size=-3\ncrc32=xyz\n", bad);
    EXPECT_FALSE(bad.size);
    EXPECT_FALSE(bad.crc);
    EXPECT_FALSE(bad.fileName);
}
