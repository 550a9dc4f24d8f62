/*
 * Drives the multi-rename engine without its window: tests fill a RenameRunState with entries and
 * settings, call RunMultiRename, then check the files, the state and the messages. A run moves
 * finished entries from List to Renamed and notes its old and new names in RenameUndoLists, which
 * lies outside the state and feeds both UndoLastRename and the result list. The fixture provides
 * the temporary file world, the scripted answers and a progress object. Answers, faults and Cancel
 * have to be set before the call that meets them. Remote cases look at the calls noted by a
 * recording transport.
 */
#include "tools/multirenrun.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/fileio.h"
#include "foundation/fsworld.h"
#include "foundation/langunit.h"
#include "foundation/startconfig.h"
#include "platform/host/faulthook.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/vcl_app.h"
#include "remote/recording_slot.h"
#include "tests/scripted_answers.h"
#include "viewer/viewedfiles.h"

namespace {

namespace fs = std::filesystem;

using Listing = std::map<std::string, std::string>;  // name -> content

// The tested folder has two names here: dir is its host path, used to create and read files
// directly, and state.Settings.Directory is the drive path given to the engine. Both must point to
// the same place, so a test that resets state has to set Directory again.
class MultiRenameRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because dir is derived from world.home.
        world.Build(fstest::kLong);
        dir = world.home + "/ren";
        fs::create_directories(dir);
        state.Settings.Directory = "C:\\ren\\";
    }
    // A failed ASSERT leaves a test at once, so a fault still armed is cleared here and cannot hit
    // a later test.
    void TearDown() override { kvhost::ClearFaults(); }

    // Files named as given, each holding its own name and a marker, listed in this order.
    void MakeList(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            // An existing file keeps its content, so a test that builds its list again must empty
            // the folder first, or contents from the previous run would stay under the wrong
            // names.
            if (!fs::exists(dir + "/" + name))
                std::ofstream(dir + "/" + name, std::ios::binary) << "content of " << name;
            state.List.push_back(std::make_unique<tfileitem>(name.c_str(), "", 10, 0, 0, 0,
                                                             faArchive, 0, 0));
        }
    }
    // Connection slot n, its current folder "/pub" served from the home folder's "served/pub"
    // holding the given names.
    kvtest::RecordingTransport& ServedSlot(int n, const std::vector<std::string>& names)
    {
        fs::create_directories(world.home + "/served/pub");
        for (const std::string& name : names)
            std::ofstream(world.home + "/served/pub/" + name) << name;
        kvtest::RecordingTransport& server = kvtest::OpenRecordingSlot(n, world.home + "/served");
        // The current folder is set to the one that tests name as "3:/pub/" in Settings.Directory.
        server.CurrentDirForTests() = "/pub";
        return server;
    }
    // What the run asked of the server: its listings, commands and renames.
    static std::vector<std::string> Steps(const kvtest::RecordingTransport& server)
    {
        std::vector<std::string> steps;
        // rfind with position 0 matches only at the start of the call, so this is a prefix test.
        // Other recorded calls are dropped, and the order of the rest is kept.
        for (const std::string& c : server.calls)
            if (c.rfind("FindFirst", 0) == 0 || c.rfind("SendCommand", 0) == 0 || c.rfind("Rename", 0) == 0)
                steps.push_back(c);
        return steps;
    }
    Listing Snapshot() const
    {
        // Keyed by name, so the result does not depend on the order in which the directory is
        // read. Names keep the case they have on the host, which lets a change of case show.
        Listing listing;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            listing[e.path().filename().string()] = content.str();
        }
        return listing;
    }
    std::vector<std::string> Names(const RenameEntries& entries) const
    {
        // Keeps the order of the entries, which several tests check.
        std::vector<std::string> names;
        for (const auto& e : entries)
            names.push_back(e->Name);
        return names;
    }
    // The letter counter gives entry i the i-th letter after start.
    void LetterCounter(const char* start)
    {
        // The first entry gets start itself: with "a", the list b.txt, a.txt becomes a.txt, b.txt.
        // A name without an extension gets no trailing dot, so c becomes plain a.
        state.Settings.Mask = "[C].[E]";
        state.Settings.CounterLetters = start;
    }

    fstest::World world;
    std::string dir;
    RenameRunState state;
    // The run's questions and messages, answered and recorded.
    kvtest::ScriptedAnswers answers;
    // Cancel() makes the run see a stop at every step.
    SilentProgress progress;
    // Built from progress and answers, so it has to be declared after both: members are
    // initialised in the order of their declaration.
    EngineRun run{progress, RunStart{}, answers};
};

// An outside program's exit code; its output is not wanted.
int Quietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(60000);
    // A program that crashed gives -1, which callers cannot mistake for the 0 of a finished copy
    // or an equal comparison.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Each pair is the name a file has now and the name it was created with. Content travels with the
// file, so {"a.txt", "b.txt"} says that a.txt is the former b.txt.
Listing Expect(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    Listing listing;
    for (const auto& [name, from] : pairs)
        listing[name] = std::string("content of ") + from;
    return listing;
}

}  // namespace

// b.txt wants a.txt, which is still in use by the entry that wants b.txt. That entry steps aside
// to b.0, its own new name with a number as extension; then b.txt becomes a.txt and b.0 becomes
// b.txt. The journal keeps all three moves, because undo has to walk back through the temporary
// name as well.
TEST_F(MultiRenameRun, SwapGoesThroughATemporaryNameInThreePairs)
{
    LetterCounter("a");
    MakeList({"b.txt", "a.txt"});
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(Snapshot(), Expect({{"a.txt", "b.txt"}, {"b.txt", "a.txt"}}));
    const RenameJournal& j = RenameUndoLists();
    ASSERT_EQ(j.OldNames.size(), 3u);
    EXPECT_EQ(j.OldNames[0], "C:\\ren\\a.txt");
    EXPECT_EQ(j.NewNames[0], "C:\\ren\\b.0");
    EXPECT_EQ(j.NewNames[2], "C:\\ren\\b.txt");
    EXPECT_TRUE(state.List.empty());
    // Renamed entries carry their new names and stand in the order of the original list, although
    // a.txt was the first file to be moved.
    EXPECT_EQ(Names(state.Renamed), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(answers.asked.empty());
}

// The new names are 2, 3 and 4, so each of the first two runs into the next entry. The pairs are 2
// -> 3.0, 1 -> 2, 3 -> 4 and 3.0 -> 3: one temporary name serves the whole series, since 3 can go
// straight to the free name 4.
TEST_F(MultiRenameRun, ShiftedSeriesTakesFourPairs)
{
    state.Settings.Mask = "[C]";
    state.Settings.CounterStart = 2;
    MakeList({"1", "2", "3"});
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(Snapshot(), Expect({{"2", "1"}, {"3", "2"}, {"4", "3"}}));
    EXPECT_EQ(RenameUndoLists().OldNames.size(), 4u);
    EXPECT_EQ(RenameUndoLists().NewNames[0], "C:\\ren\\3.0");
}

// One detour is enough for the whole circle: with a aside, c takes a, b takes the freed c, and the
// waiting entry takes b.
TEST_F(MultiRenameRun, ThreeCycleEndsWithEveryFileUnderItsNewName)
{
    LetterCounter("a");
    MakeList({"c", "a", "b"});  // c -> a, a -> b, b -> c
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(Snapshot(), Expect({{"a", "c"}, {"b", "a"}, {"c", "b"}}));
    EXPECT_EQ(state.Renamed.size(), 3u);
}

// Only the resulting files are checked here, not the order of the moves or the use of a temporary
// name.
TEST_F(MultiRenameRun, ChainIntoAFreeName)
{
    LetterCounter("b");
    MakeList({"a", "b", "c"});  // a -> b, b -> c, c -> d
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(Snapshot(), Expect({{"b", "a"}, {"c", "b"}, {"d", "c"}}));
}

TEST_F(MultiRenameRun, NewNameHeldOutsideTheListRenamesNothing)
{
    MakeList({"a", "b"});
    // Z differs from the wanted name z only in case, and on a local drive that counts as taken.
    // The file is not in the list, so the run cannot move it out of the way.
    std::ofstream(dir + "/Z") << "outside";
    state.Settings.Mask = "[N]";
    state.Settings.SearchFor = "b";
    state.Settings.ReplaceWith = "z";
    // Taken after Z was written, so the comparison also shows that the outside file is untouched.
    const Listing before = Snapshot();
    answers.ExpectReport(LangStr(1406));
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Refused);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_EQ(answers.notices[0].caption, "z");
    EXPECT_TRUE(RenameUndoLists().Empty());
}

TEST_F(MultiRenameRun, DuplicatesAskAndNoRenamesNothing)
{
    MakeList({"a", "b"});
    state.Settings.Mask = "x";
    const Listing before = Snapshot();
    answers.Expect("yes/no " + std::string(LangStr(1404)), false);
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Refused);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_EQ(answers.yesNoQuestions.size(), 1u);
    // The question is headed by the full path of the duplicate, while the notice about a name in
    // use has the bare name.
    EXPECT_EQ(answers.yesNoQuestions[0].caption, "C:\\ren\\x");
    // No is the preselected answer, so a hasty Enter renames nothing.
    EXPECT_TRUE(answers.yesNoQuestions[0].defaultNo);
}

// After Yes the entries are taken in list order: a gets x, and b then finds x in use. The run ends
// as Failed although one file was renamed; b stays in List with its old name and is highlighted,
// so the user can see which one was left.
TEST_F(MultiRenameRun, DuplicatesAcceptedRenameOneAndKeepTheOther)
{
    MakeList({"a", "b"});
    state.Settings.Mask = "x";
    answers.Expect("yes/no " + std::string(LangStr(1404)), true).ExpectReport(LangStr(1405));
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Failed);
    EXPECT_EQ(Snapshot(), Expect({{"x", "a"}, {"b", "b"}}));
    EXPECT_EQ(Names(state.List), std::vector<std::string>{"b"});
    EXPECT_NE(state.List[0]->ExtFlags & efHighlight, 0);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(answers.notices.back().caption, "Korvane");
}

TEST_F(MultiRenameRun, DosModeRefusesALongName)
{
    FsSetLongNameMode(false);
    MakeList({"a.txt"});
    // With long names off, the ten letters of "longername" exceed the eight that a DOS name allows
    // before the dot.
    state.Settings.Mask = "longername.[E]";
    answers.ExpectReport(LangStr(1414));
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Refused);
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_EQ(answers.notices[0].caption, "longername.txt");
    EXPECT_EQ(Snapshot(), Expect({{"a.txt", "a.txt"}}));
}

// abc.txt and ABC.TXT are the same name when case is ignored, so the entry meets itself at its
// target. That must not count as a name in use or as a duplicate.
TEST_F(MultiRenameRun, CaseOnlyRenameIsApplied)
{
    MakeList({"abc.txt"});
    state.Settings.CaseMode = 2;
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(Snapshot(), Expect({{"ABC.TXT", "abc.txt"}}));
    EXPECT_EQ(Names(state.Renamed), std::vector<std::string>{"ABC.TXT"});
}

TEST_F(MultiRenameRun, CancelWaitsUntilNoEntryIsAside)
{
    LetterCounter("a");
    MakeList({"b.txt", "a.txt", "d.txt"});  // the third would become c.txt
    // Cancelled before the run starts, yet the swap is completed: once a.txt has gone aside,
    // stopping would leave it under a temporary name. The stop takes effect before d.txt, the
    // first entry reached with nothing aside.
    progress.Cancel();
    // A cancelled run also ends as Done; what was not reached is told by the entries still in
    // List.
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(Snapshot(), Expect({{"a.txt", "b.txt"}, {"b.txt", "a.txt"}, {"d.txt", "d.txt"}}));
    EXPECT_EQ(Names(state.List), std::vector<std::string>{"d.txt"});
}

TEST_F(MultiRenameRun, UndoRestoresNamesAndContents)
{
    state.Settings.Mask = "[C]";
    state.Settings.CounterStart = 2;
    MakeList({"1", "2", "3"});
    const Listing before = Snapshot();
    const std::string copy = world.root + "/before";
    ASSERT_EQ(Quietly("cp", {"-a", QString::fromStdString(dir), QString::fromStdString(copy)}), 0);
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    // The folder must differ from the copy at this point, otherwise the equality after the undo
    // would prove nothing.
    EXPECT_NE(Quietly("diff", {"-r", QString::fromStdString(copy), QString::fromStdString(dir)}), 0);
    answers.yesNo = {true};
    EXPECT_TRUE(UndoLastRename(state, run));
    EXPECT_EQ(Quietly("diff", {"-r", QString::fromStdString(copy), QString::fromStdString(dir)}), 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(RenameUndoLists().Empty());
    EXPECT_FALSE(state.HasRenamed);
    // Done: only a beep, no message.
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_TRUE(answers.notices[0].text.empty());
    EXPECT_TRUE(answers.notices[0].beep);
    ASSERT_EQ(answers.yesNoQuestions.size(), 1u);
    const std::string& question = answers.yesNoQuestions[0].text;
    EXPECT_NE(question.find(LangStr(1407)), std::string::npos);
    // The question lists the pairs in the order of the run, temporary names included, while the
    // undo itself has to work from the last pair back to the first.
    EXPECT_NE(question.find("2 -> 3.0\r\n1 -> 2\r\n"), std::string::npos) << question;
}

// The run's pairs are b -> c.0, a -> b, c -> d and c.0 -> c. Undone from the end, c goes back to
// c.0 and d to c; then b cannot return to a, which is occupied, and c.0 cannot return to b, which
// was not freed. The first two pairs therefore stay in the lists.
TEST_F(MultiRenameRun, FileCreatedAtAnOldNameBlocksItsPairAndStays)
{
    LetterCounter("b");
    MakeList({"a", "b", "c"});
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    std::ofstream(dir + "/a") << "made meanwhile";
    answers.yesNo = {true};
    EXPECT_FALSE(UndoLastRename(state, run));
    const Listing after = Snapshot();
    // The file that appeared later is neither overwritten nor moved.
    EXPECT_EQ(after.at("a"), "made meanwhile");
    // Every file of the run is still there, under one of its names.
    std::multiset<std::string> contents;
    for (const auto& [name, content] : after)
        contents.insert(content);
    // One content may sit under c.0 here, so the check goes by content and not by name.
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(contents.count(std::string("content of ") + name), 1u) << name;
    ASSERT_FALSE(answers.notices.empty());
    EXPECT_EQ(answers.notices.back().caption, "Korvane");
    EXPECT_EQ(answers.notices.back().text, LangStr(1408));
    // The pair that could not go back stays for another undo and for the result list.
    ASSERT_EQ(RenameUndoLists().OldNames.size(), 2u);
    EXPECT_EQ(RenameUndoLists().OldNames[1], "C:\\ren\\a");
}

TEST_F(MultiRenameRun, FailedRenameAtEveryStepOfACycleLosesNothing)
{
    for (long n = 1; n <= 10; ++n) {
        SCOPED_TRACE(testing::Message() << "rename " << n << " fails");
        // The folder is emptied because MakeList leaves existing files alone: an a holding
        // "content of c" from the previous pass would otherwise be kept.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // List and Renamed still hold the entries of the previous pass.
        state = RenameRunState{};
        state.Settings.Directory = "C:\\ren\\";
        LetterCounter("a");
        MakeList({"c", "a", "b"});
        const Listing before = Snapshot();
        // When n is higher than the number of renames made, the fault is not met and the run
        // completes. The checks below therefore depend on how the run ended, not on n.
        kvhost::FailNthRename(n, EACCES);
        const RenameRunEnd end = RunMultiRename(state, run);
        kvhost::ClearFaults();
        const Listing after = Snapshot();
        // The same files, each under its old or its new name, none under a temporary one.
        ASSERT_EQ(after.size(), 3u);
        std::multiset<std::string> a, b;
        for (const auto& [name, content] : before)
            a.insert(content);
        for (const auto& [name, content] : after) {
            b.insert(content);
            // The names a, b and c have no extension, so a dot can only come from a temporary name
            // such as b.0.
            EXPECT_EQ(name.find('.'), std::string::npos) << name;
        }
        // Equal multisets mean that no content was lost, doubled or overwritten, whatever name it
        // has now.
        EXPECT_EQ(a, b);
        if (end == RenameRunEnd::Failed) {
            ASSERT_EQ(answers.notices.size(), 1u);
            EXPECT_EQ(answers.notices[0].caption, "Korvane");
            EXPECT_EQ(answers.notices[0].text, LangStr(1405));
        }
        // Cleared for the next pass, which expects exactly one notice after a failure.
        answers.notices.clear();
        if (end == RenameRunEnd::Done) {
            EXPECT_EQ(after, Expect({{"a", "c"}, {"b", "a"}, {"c", "b"}}));
        }
        // What the lists say matches the disk: a renamed entry's file has its new name.
        for (const auto& e : state.Renamed)
            EXPECT_TRUE(after.count(e->Name)) << e->Name;
        for (const auto& e : state.List)
            EXPECT_TRUE(after.count(e->Name)) << e->Name;
    }
}

// b would become "..\x", a path out of the folder. The mistake lies in the definition, so the
// whole run is refused before a rename, and the caption is the program's name instead of a file's.
TEST_F(MultiRenameRun, NameLeavingTheFolderIsADefinitionError)
{
    MakeList({"a", "b"});
    state.Settings.Mask = "[N]";
    state.Settings.SearchFor = "b";
    state.Settings.ReplaceWith = "..\\x";
    const Listing before = Snapshot();
    answers.ExpectReport(LangStr(1401));
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Refused);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_EQ(answers.notices[0].caption, "Korvane");
}

// a needs b, b goes aside and needs c, so c is renamed to d before the loop reaches it. The stop
// comes before c's own turn, but its file already has the new name; left in List, the entry would
// name a file that no longer exists.
TEST_F(MultiRenameRun, EntryRenamedAheadOfItsTurnJoinsTheResultsWhenTheRunStops)
{
    LetterCounter("b");
    MakeList({"a", "b", "c"});  // c becomes d while b waits aside; Cancel then stops the loop
    progress.Cancel();
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(Snapshot(), Expect({{"b", "a"}, {"c", "b"}, {"d", "c"}}));
    EXPECT_TRUE(state.List.empty());
    EXPECT_EQ(Names(state.Renamed), (std::vector<std::string>{"b", "c", "d"}));
}

TEST_F(MultiRenameRun, RenamedFileGetsTheArchiveBitWhenConfigured)
{
    MakeList({"a", "b"});
    // The bits are cleared first, so an archive bit found afterwards was set by the run.
    FsSetAttr("C:\\ren\\a", 0);
    FsSetAttr("C:\\ren\\b", 0);
    state.Settings.Mask = "x[N]";
    const WORD saved = SetArchiveBitOnRename;
    // The setting is an attribute mask and not a flag: 0 adds nothing, faArchive adds the bit.
    SetArchiveBitOnRename = 0;
    // Only a takes part in the first run. b keeps its name on disk and is listed again for the
    // second run, under the other setting.
    state.List.pop_back();
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(FsGetAttr("C:\\ren\\xa") & faArchive, 0);
    SetArchiveBitOnRename = faArchive;
    state.List.push_back(std::make_unique<tfileitem>("b", "", 1, 0, 0, 0, 0, 0, 0));
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_NE(FsGetAttr("C:\\ren\\xb") & faArchive, 0);
    SetArchiveBitOnRename = saved;
}

TEST_F(MultiRenameRun, RenamedFileKeepsItsAttributes)
{
    MakeList({"a"});
    FsSetAttr("C:\\ren\\a", faReadOnly | faHidden);
    state.Settings.Mask = "x[N]";
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    // Only these two bits are compared, so the result does not depend on the archive bit setting.
    EXPECT_EQ(FsGetAttr("C:\\ren\\xa") & (faReadOnly | faHidden), faReadOnly | faHidden);
}

TEST_F(MultiRenameRun, ResultListLinesAreWrittenWhole)
{
    // The two paths have 207 and 208 characters; with quotes, arrow and line end the line is 425
    // bytes long, and none of it may be cut off.
    const std::string longName(200, 'q');
    MakeList({longName});
    state.Settings.Mask = "r[N]";
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    const std::optional<std::string> host = kvhost::HostPathOf(WriteRenameResultList());
    ASSERT_TRUE(host);
    std::ifstream in(*host, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\"C:\\ren\\" + longName + "\" -> \"C:\\ren\\r" + longName + "\"\r\n");
}

TEST_F(MultiRenameRun, RemoteNameTakenWithTheSameCaseRefusesTheRun)
{
    kvtest::RecordingTransport& server = ServedSlot(3, {"a.txt", "b.txt"});
    state.Settings.Directory = "3:/pub/";
    state.Settings.Mask = "b.txt";
    // Added by hand, since MakeList would create the file in the local folder.
    state.List.push_back(std::make_unique<tfileitem>("a.txt", "", 1, 0, 0, 0, 0, 0, 0));
    answers.ExpectReport(LangStr(1406));
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Refused);
    // The check needs only the listing: the run is refused before it sends PWD.
    EXPECT_EQ(Steps(server), (std::vector<std::string>{"FindFirst /pub"})) << "nothing is renamed";
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_EQ(answers.notices[0].caption, "b.txt");
}

TEST_F(MultiRenameRun, EntryThatCannotLeaveItsTemporaryNameIsNamedInTheMessage)
{
    // From the n-th rename on every rename fails: an entry moved aside can then neither take its
    // new name nor go back; the message names where it is.
    bool stranded = false;
    for (long n = 1; n <= 6; ++n) {
        SCOPED_TRACE(testing::Message() << "renames fail from the " << n << "th");
        fs::remove_all(dir);
        fs::create_directories(dir);
        state = RenameRunState{};
        state.Settings.Directory = "C:\\ren\\";
        answers.notices.clear();
        LetterCounter("a");
        MakeList({"b.txt", "a.txt"});
        // Failing from the second step, for example, a.txt has already become b.0; b.txt cannot
        // take a.txt, and b.0 cannot go back either.
        kvhost::FailNthRename(n, EACCES, 1000);
        RunMultiRename(state, run);
        kvhost::ClearFaults();
        const Listing after = Snapshot();
        ASSERT_EQ(after.size(), 2u);
        if (after.count("b.0") != 0) {
            stranded = true;
            ASSERT_EQ(answers.notices.size(), 1u);
            // The text gives the old path and the place where the file is now, so the user can
            // find it and rename it by hand.
            EXPECT_NE(answers.notices[0].text.find("C:\\ren\\a.txt -> C:\\ren\\b.0"), std::string::npos)
                << answers.notices[0].text;
            EXPECT_EQ(after.at("b.0"), "content of a.txt");
        }
    }
    // Without this the test would also pass if no pass of the loop reached the branch above.
    EXPECT_TRUE(stranded) << "one of the runs left an entry aside";
}

TEST_F(MultiRenameRun, ResultListIsWrittenNewBesideAnOlderOne)
{
    LetterCounter("a");
    MakeList({"b.txt", "a.txt"});
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    const std::string first = WriteRenameResultList();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.substr(first.size() - 10), "renlog.txt");
    const std::string second = WriteRenameResultList();
    // The name renlog.txt is in use by the first list, so the second takes a number as its
    // extension.
    EXPECT_EQ(second.substr(second.size() - 10), "renlog.000");
    const std::optional<std::string> host = kvhost::HostPathOf(first);
    ASSERT_TRUE(host);
    std::ifstream in(*host, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Read after the second list was written, so the first is shown to be intact. The lines follow
    // the run, temporary name included.
    EXPECT_EQ(text.str(),
              "\"C:\\ren\\a.txt\" -> \"C:\\ren\\b.0\"\r\n"
              "\"C:\\ren\\b.txt\" -> \"C:\\ren\\a.txt\"\r\n"
              "\"C:\\ren\\b.0\" -> \"C:\\ren\\b.txt\"\r\n");
}

TEST_F(MultiRenameRun, ResultListOpensInTheViewerAsATemporaryFile)
{
    LetterCounter("a");
    MakeList({"b.txt", "a.txt"});
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EnsureVclApplication();
    EXPECT_FALSE(ShowRenameResultList(0));
    const std::vector<std::string> viewed = TakeViewed();
    ASSERT_EQ(viewed.size(), 1u) << "one viewer window shows the list";
    EXPECT_EQ(viewed[0].substr(0, 1), "\t") << "the viewer deletes the list when it closes";
    // The eleven characters include the backslash, so the file name must be exactly renlog.txt;
    // beside an older list it would have ended in .000.
    EXPECT_EQ(viewed[0].substr(viewed[0].size() - 11), "\\renlog.txt");
}

TEST_F(MultiRenameRun, NextStepTakesTheRenamedEntries)
{
    LetterCounter("a");
    MakeList({"b.txt", "a.txt"});
    ASSERT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    LoadRenamedForNextStep(state);
    // The entries come back under the names they have now, so the next mask works on the results
    // of the first run.
    EXPECT_EQ(Names(state.List), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(state.HasRenamed);
}

// B.TXT on the server does not stand in the way of b.txt, whereas on a local drive Z blocks z.
TEST_F(MultiRenameRun, RemoteRunSendsPwdFirstAndComparesNamesWithCase)
{
    kvtest::RecordingTransport& server = ServedSlot(3, {"a.txt", "B.TXT"});
    state.Settings.Directory = "3:/pub/";
    state.Settings.Mask = "b.txt";
    state.List.push_back(std::make_unique<tfileitem>("a.txt", "", 1, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(RunMultiRename(state, run), RenameRunEnd::Done);
    EXPECT_EQ(Steps(server), (std::vector<std::string>{"FindFirst /pub", "SendCommand PWD", "Rename a.txt b.txt"}));
    EXPECT_EQ(answers.reconnectSlots, std::vector<int>{3})
        << "the run makes sure of the connection";
    // A remote pair holds bare names without the folder; local pairs hold full paths.
    EXPECT_EQ(RenameUndoLists().NewNames, std::vector<std::string>{"b.txt"});
    // The undo goes to the same slot, new name to old.
    answers.yesNo = {true};
    EXPECT_TRUE(UndoLastRename(state, run));
    EXPECT_EQ(Steps(server).back(), "Rename b.txt a.txt");
    EXPECT_TRUE(RenameUndoLists().Empty());
}
