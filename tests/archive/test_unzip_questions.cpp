// The unzip engine asks through the engines' questions: the next disk of a spanned set (with
// the path to edit, or without one), and a run that meets existing targets keeps the "for all"
// answers. A scripted answerer answers and records every question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/arclist_fixture.h"
#include "archive/unzip.h"
#include "foundation/enginequestions.h"
#include "scripted_answers.h"

namespace {

using arctest::ArchiveWorld;
using arctest::ListArchive;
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

// One unpack run over a ZIP whose members all exist in the target: each member asks first, and
// an answer for all files holds for the rest of the run, not for the next run.
TEST_F(UnzipQuestions, ExistingTargetsKeepTheRunsAnswersForAll)
{
    Write("src/a.txt", "new a");
    Write("src/b.txt", "new b");
    Write("src/c.txt", "new c");
    ASSERT_EQ(RunTool({"zip", "-q", "../set.zip", "a.txt", "b.txt", "c.txt"}, Host("src")), 0);
    const auto listing = ListArchive(Win("set.zip"));
    ASSERT_EQ(listing.entries.size(), 3u);

    struct Row {
        const char* name;
        std::vector<OverwriteAnswer> script;
        std::vector<std::string> expected;  // a, b, c afterwards
        size_t questions;
    };
    const Row rows[] = {
        {"overwrite all at the first", {OverwriteAnswer::OverwriteAll}, {"new a", "new b", "new c"}, 1},
        {"skip, then skip all", {OverwriteAnswer::Skip, OverwriteAnswer::SkipAll},
         {"old a", "old b", "old c"}, 2},
        {"overwrite one, skip one, cancel",
         {OverwriteAnswer::Overwrite, OverwriteAnswer::Skip, OverwriteAnswer::Cancel},
         {"new a", "old b", "old c"}, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* n : {"a", "b", "c"})
            Write(std::string("out/") + n + ".txt", std::string("old ") + n);
        kvtest::ScriptedAnswers answers;
        answers.overwrite.assign(r.script.begin(), r.script.end());
        EngineRun run;
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s", Win("set.zip").c_str());
        FsHandle kept = FsNoHandle;
        for (const auto& e : listing.entries) {
            const std::string target = Win("out/" + e.name);
            const OverwriteAnswer a = run.Overwrite({target, e.name});
            if (a == OverwriteAnswer::Cancel)
                break;
            if (a == OverwriteAnswer::Skip)
                continue;
            EXPECT_EQ(UnzipFile(path, target.c_str(), 0x20, e.offset, 0, 0, kept), UnpackOk);
        }
        CloseZipArchive(kept);
        EXPECT_EQ(answers.asked.size(), r.questions);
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
