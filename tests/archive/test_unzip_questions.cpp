// The unzip engine asks through the engines' questions: the next disk of a spanned set (with
// the path to edit, or without one), and a run that meets existing targets keeps the "for all"
// answers. A scripted answerer answers and records every question.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/arclist_fixture.h"
#include "archive/unpacksel.h"
#include "archive/unzip.h"
#include "archive/unzipstream.h"
#include "foundation/enginequestions.h"
#include "foundation/thunks.h"
#include "scripted_answers.h"

namespace {

using arctest::ArchiveWorld;
using arctest::RunTool;

class UnzipQuestions : public ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        AskForZipVolume(nullptr, -1, 0);
    }
};

TEST_F(UnzipQuestions, NextDiskIsAskedWithThePathToEdit)
{
    Write("set.zip", "x");
    Write("disk2/set.zip", "x");
    struct Row {
        const char* name;
        bool ok;
        const char* result;
        int volume;
    };
    const Row rows[] = {
        {"the user names the part", true, "C:\\disk2\\set.zip", 2},
        {"cancelled", false, "C:\\set.zip", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AskForZipVolume(nullptr, -1, 0);
        char path[MAX_PATH] = "C:\\set.zip";
        kvtest::ScriptedAnswers answers;
        answers.disks.push_back([&](const NextDiskQuestion& q, std::string* typed) {
            EXPECT_EQ(q.caption, "Unzip");
            EXPECT_NE(typed, nullptr);
            if (typed != nullptr) {
                EXPECT_EQ(*typed, "C:\\set.zip") << "the path to edit";
                *typed = "C:\\disk2\\set.zip";
            }
            return r.ok;
        });
        EXPECT_EQ(AskForZipVolume(path, 2, 0), r.ok);
        EXPECT_EQ(answers.asked, std::vector<std::string>{"disk 2 Please insert disk number 2!"});
        EXPECT_STREQ(path, r.result);
        EXPECT_EQ(ZipCurrentVolume, r.volume);
    }
}

TEST_F(UnzipQuestions, NextDiskWithoutAPathIsAskedAsAYesOrNo)
{
    kvtest::ScriptedAnswers answers;
    answers.disks.push_back([](const NextDiskQuestion&, std::string* typed) {
        EXPECT_EQ(typed, nullptr);
        return true;
    });
    answers.disks.push_back([](const NextDiskQuestion&, std::string*) { return false; });
    EXPECT_TRUE(AskForZipVolume(nullptr, 3, 0));
    EXPECT_EQ(ZipCurrentVolume, 3);
    EXPECT_FALSE(AskForZipVolume(nullptr, 4, 0));
    EXPECT_EQ(ZipCurrentVolume, 3) << "a cancelled disk changes nothing";
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"disk 3 Please insert disk number 3!",
                                                       "disk 4 Please insert disk number 4!"}));
}

// One unpack of a ZIP whose members all exist in the target, by the product's own loop over the
// members: each member asks first, and an answer for all files holds for the rest of the unpack,
// not for the next one.
TEST_F(UnzipQuestions, ExistingTargetsKeepTheRunsAnswersForAll)
{
    Write("src/a.txt", "new a");
    Write("src/b.txt", "new b");
    Write("src/c.txt", "new c");
    ASSERT_EQ(RunTool({"zip", "-q", "../set.zip", "a.txt", "b.txt", "c.txt"}, Host("src")), 0);
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);  // the members keep their names' case

    struct Row {
        const char* name;
        std::vector<OverwriteAnswer> script;
        std::vector<std::string> expected;  // a, b, c afterwards
        size_t questions;
        int result;  // of the unpack: 0 done, 2 cancelled
    };
    const Row rows[] = {
        {"overwrite all at the first", {OverwriteAnswer::OverwriteAll}, {"new a", "new b", "new c"}, 1, 0},
        {"skip, then skip all", {OverwriteAnswer::Skip, OverwriteAnswer::SkipAll},
         {"old a", "old b", "old c"}, 2, 0},
        {"overwrite one, skip one, cancel",
         {OverwriteAnswer::Overwrite, OverwriteAnswer::Skip, OverwriteAnswer::Cancel},
         {"new a", "old b", "old c"}, 3, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* n : {"a", "b", "c"})
            Write(std::string("out/") + n + ".txt", std::string("old ") + n);
        kvtest::ScriptedAnswers answers;
        answers.overwrite.assign(r.script.begin(), r.script.end());
        BYTE flags = 0;
        EXPECT_EQ(UnpackArchiveInternal(PackerZip, Win("set.zip"), Win("out"), "*.*", true, flags, 0), r.result);
        EXPECT_EQ(answers.asked.size(), r.questions);
        for (const std::string& q : answers.asked)
            EXPECT_EQ(q.rfind("overwrite " + Win("out") + "\\", 0), 0u) << q;
        EXPECT_EQ((std::vector<std::string>{Read("out/a.txt"), Read("out/b.txt"), Read("out/c.txt")}),
                  r.expected);
    }
}

TEST_F(UnzipQuestions, OverwriteAllOlderComparesTheTimesForEveryFile)
{
    kvtest::ScriptedAnswers answers;
    answers.overwrite = {OverwriteAnswer::OverwriteAllOlder};
    EngineRun run;
    OverwriteQuestion older{"C:\\a", "a", 1, 1, 0x50000000, 0x51000000};
    OverwriteQuestion newer{"C:\\b", "b", 1, 1, 0x52000000, 0x51000000};
    EXPECT_EQ(run.Overwrite(older), OverwriteAnswer::Overwrite);
    EXPECT_EQ(run.Overwrite(newer), OverwriteAnswer::Skip);
    EXPECT_EQ(run.Overwrite(older), OverwriteAnswer::Overwrite);
    EXPECT_EQ(answers.asked.size(), 1u);
}

TEST_F(UnzipQuestions, ErrorsAndPasswordsAreAskedOncePerRun)
{
    kvtest::ScriptedAnswers answers;
    answers.errors = {ErrorAnswer::Retry, ErrorAnswer::SkipAll};
    answers.passwords = {"secret", "other"};
    EngineRun run;
    EXPECT_EQ(run.OnError("read a", 30), ErrorAnswer::Retry);
    EXPECT_EQ(run.OnError("read a", 30), ErrorAnswer::Skip);
    EXPECT_EQ(run.OnError("read b", 30), ErrorAnswer::Skip) << "skip all holds";
    std::string pw;
    EXPECT_TRUE(run.Password("a", pw));
    EXPECT_EQ(pw, "secret");
    EXPECT_TRUE(run.Password("b", pw));
    EXPECT_EQ(pw, "secret") << "the run's password";
    EXPECT_TRUE(run.Password("b", pw, true));
    EXPECT_EQ(pw, "other") << "asked again when the remembered one was wrong";
    EXPECT_EQ(answers.asked.size(), 4u);
    EngineRun next;
    answers.errors = {ErrorAnswer::Abort};
    EXPECT_EQ(next.OnError("read c", 30), ErrorAnswer::Abort) << "a new run asks again";
}

}  // namespace

// A deflated member of a spanned set, cut across two disks at chosen points of its data. The engine
// reads its input in big blocks, but never past the member's data and two bytes of slack: a member
// whose data ends on a disk's last byte is whole without the next disk, and one that goes on asks
// for it exactly once.
TEST_F(UnzipQuestions, SpannedMemberAsksForTheNextDiskOnlyWhileItsDataGoesOn)
{
    std::mt19937 rng(33);
    std::string text;
    while (text.size() < 800000)
        text += "line " + std::to_string(rng()) + " of the spanned member\r\n";
    Write("src/a.txt", text);
    ASSERT_EQ(RunTool({"zip", "-q", "-X", "-6", "../whole.zip", "a.txt"}, Host("src")), 0);
    const std::string whole = Read("whole.zip");
    ASSERT_GE(whole.size(), 30u);
    const auto word = [&](std::size_t at) { return std::size_t(BYTE(whole[at])) | std::size_t(BYTE(whole[at + 1])) << 8; };
    const std::size_t dataStart = 30 + word(26) + word(28);
    const std::size_t packed = word(18) | word(20) << 16;
    const std::size_t dataEnd = dataStart + packed;
    ASSERT_GT(packed, 2u * UnzipInputSize) << "the member takes several refills";

    struct Row {
        const char* name;
        std::size_t cut;   // the first disk's size
        std::size_t questions;
    };
    const Row rows[] = {
        {"data ends on the first disk's last byte", dataEnd, 0},
        {"one byte of the member's data on the next disk", dataEnd - 1, 1},
        {"most of it on the next disk", dataStart + 1000, 1},
        {"one byte of slack on the first disk, the rest on the next", dataEnd + 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Write("set.zip", whole.substr(0, r.cut));
        Write("disk2/set.zip", whole.substr(r.cut));
        std::filesystem::remove_all(Host("out"));
        ZipCurrentVolume = 1;
        kvtest::ScriptedAnswers answers;
        answers.disks.push_back([](const NextDiskQuestion&, std::string* typed) {
            if (typed != nullptr)
                *typed = "C:\\disk2\\set.zip";
            return typed != nullptr;
        });
        char path[MAX_PATH] = "C:\\set.zip";
        FsHandle kept = FsNoHandle;
        EXPECT_EQ(UnzipFile(path, Win("out/a.txt").c_str(), 0, 0, 0, 0, kept, "a.txt"), UnpackOk);
        CloseZipArchive(kept);
        EXPECT_EQ(answers.asked.size(), r.questions);
        EXPECT_TRUE(Read("out/a.txt") == text);
    }
    AskForZipVolume(nullptr, -1, 0);
}
