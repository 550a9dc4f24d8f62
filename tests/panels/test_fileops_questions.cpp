// The small rules of the file operations in tables: numbered names, newer sources, button lists,
// start flags, 8.3 names, paths, the occupied-space text; and the questions of rename and delete.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "fileops_world.h"
#include "foundation/settings.h"
#include "panels/copyfile.h"
#include "panels/deletefiles.h"
#include "panels/dirsize.h"
#include "panels/fileopservices.h"
#include "panels/moverename.h"
#include "panels/overwriteask.h"
#include "platform/host/faulthook.h"
#include "platform/host/hostfolder.h"
#include "platform/win16/profile.h"

namespace {

using fileops::ReadAll;
using fileops::RunProgram;
using fileops::WriteAll;

// Tests the rules behind copying, renaming and deleting, first as tables over single functions,
// then as operations on files on disk. In the later tests H gives the host path and W the Windows
// path of the same file. They follow one pattern: create the files, script the expected questions
// with their answers, run the operation, then check the result, the questions asked and what is
// left on disk. Refused system calls are switched on through kvhost and must be cleared again
// before the next step that should succeed.
TEST(NumberedNames, Table)
{
    // The number goes before the last dot of the last path part, so the dot in dir.d and the (3)
    // in a folder name do not count. A number in brackets at the end of the stem is raised, 41 to
    // 42; brackets around anything else, as in name(x), are ordinary text and get (2) after them.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\report.txt", "C:\\report(2).txt"},
        {"C:\\report(2).txt", "C:\\report(3).txt"},
        {"C:\\report(41).txt", "C:\\report(42).txt"},
        {"C:\\name(x).txt", "C:\\name(x)(2).txt"},
        {"C:\\notes", "C:\\notes(2)"},
        {"C:\\dir.d\\notes", "C:\\dir.d\\notes(2)"},
        {"C:\\dir(3)\\a.b.c", "C:\\dir(3)\\a.b(2).c"},
    };
    for (const auto& [in, out] : cases) {
        // The name is changed in place, so each case needs a writable copy with room for a longer
        // result.
        char path[260];
        std::snprintf(path, sizeof path, "%s", in);
        EXPECT_TRUE(NextNumberedName(path));
        EXPECT_STREQ(path, out) << in;
    }
}

TEST(SourceNewer, VersionsFirstThenDates)
{
    const DWORD older = 0x5A210000, newer = 0x5A220000;  // two dates a day apart
    struct Case {
        // s is the source and t the target; MS and LS are the two halves of a file version,
        // compared in that order.
        DWORD sMS, sLS, tMS, tLS, sTime, tTime;
        bool newer;
    } cases[] = {
        {0x00010002, 0, 0x00010001, 0, older, newer, true},   // higher first version word wins
        {0x00010001, 5, 0x00010001, 4, older, newer, true},   // then the second word
        {0x00010001, 0, 0x00020000, 0, newer, older, true},   // a higher target version: dates decide
        {0, 0, 0x00010000, 0, newer, older, true},            // one without a version: dates
        {0, 0, 0, 0, older, newer, false},
        {0, 0, 0, 0, older, older, false},
    };
    for (const Case& c : cases) {
        OverwriteQuestion q;
        // In a question the source is the "new" side and the target the "existing" one; swapping
        // them would turn every result round.
        q.newVersionMS = c.sMS;
        q.newVersionLS = c.sLS;
        q.existingVersionMS = c.tMS;
        q.existingVersionLS = c.tLS;
        q.newTime = c.sTime;
        q.existingTime = c.tTime;
        // The question form and the plain form must agree, so each case goes through both.
        EXPECT_EQ(NewIsNewer(q), c.newer);
        EXPECT_EQ(IsSourceNewer(c.sMS, c.sLS, c.tMS, c.tLS, c.sTime, c.tTime), c.newer);
    }
}

TEST(DrivePaths, StripDriveFromPath)
{
    // At most a drive with its colon and one backslash are taken off. "C:" therefore becomes
    // empty, and a relative path stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\dir\\file.txt", "dir\\file.txt"},
        {"\\\\server\\share", "\\server\\share"},  // two backslashes lose only one
        {"\\dir", "dir"},
        {"C:", ""},
        {"dir\\f", "dir\\f"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        char path[260];
        std::snprintf(path, sizeof path, "%s", in);
        StripDriveFromPath(path);
        EXPECT_STREQ(path, out) << in;
    }
}

TEST(Names83, Table)
{
    // Stem and extension are cut to eight and three characters and spaces are dropped. Only the
    // last part of the path is touched, and a name with two dots that is short enough passes
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\DIR\\LONGFILENAME.TEXT", "C:\\DIR\\LONGFILE.TEX"},
        {"C:\\DIR\\A B.TXT", "C:\\DIR\\AB.TXT"},
        {"C:\\DIR\\NOEXTENSIONHERE", "C:\\DIR\\NOEXTENS"},
        {"C:\\DIR\\A.B.C", "C:\\DIR\\A.B.C"},
    };
    for (const auto& [in, out] : cases) {
        char path[260];
        std::snprintf(path, sizeof path, "%s", in);
        MakeName83(path);
        EXPECT_STREQ(path, out);
    }
}

TEST(OccupiedSpace, TextsWithAndWithoutClusters)
{
    std::string text;
    // The target figures are zero here, so the text has no line about the target drive. The second
    // call has them but no directories and no source figures, and those lines go instead.
    FormatOccupiedSpace(text, 512, 1234567, 3, 2, 1245184, 4096, 0, 0, false);
    EXPECT_EQ(text, "Total space occupied:\r1,234,567 bytes in 3 file(s),\rin 2 directories"
                    "\r\rActual space used (considering cluster size)\ron source drive: 1,245,184 Bytes\r");
    FormatOccupiedSpace(text, 512, 1, 1, 0, 0, 0, 4096, 4096, false);
    EXPECT_EQ(text, "Total space occupied:\r1 bytes in 1 file(s)\rRequired on target drive: 4,096 Bytes");
    // Past 2 TiB the counts stay right.
    FormatOccupiedSpace(text, 512, std::int64_t(3) << 40, 1, 0, 0, 0, 0, 0, false);
    // 3 shifted by 40 is 3,298,534,883,328, far beyond 32 bits. The cast has to come before the
    // shift, as a plain int could not hold the result.
    EXPECT_NE(text.find("3298,534,883,328 bytes"), std::string::npos);
}

// Runs the operations on paths relative to the world and on its current run. Answers "for all"
// stay with that run, so a test that needs a clean start calls NewRun.
class Questions : public fileops::World {
protected:
    RenameResult Rename(const std::string& from, const std::string& to)
    {
        char target[260];
        std::snprintf(target, sizeof target, "%s", W(to).c_str());
        return MoveRenameOneFile(Run(), W(from).c_str(), target);
    }
    DeleteResult Delete(const std::string& rel, bool recycle = false, bool quiet = false)
    {
        return DeleteOneFile(Run(), W(rel).c_str(), recycle, quiet);
    }
    DeleteResult DeleteTree(const std::string& rel)
    {
        DWORD counter = 0;
        return DeleteDirectoryTree(Run(), W(rel).c_str(), false, counter, 0);
    }
    // Reads the names as the disk has them, letter case included. They are sorted because a
    // directory iterator promises no order.
    static std::vector<std::string> Names(const std::string& dir)
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Questions, StartFlagsFromTheSettings)
{
    // In the settings "1" means ask and "0" means do not ask. Switching off a protection question
    // sets both its NoAsk and its Confirmed flag, so the files are overwritten and not skipped.
    struct Case {
        const char *ro, *hs, *files;
        DWORD flags;
        bool readOnly, hidSys, overwriteAll;  // the run's start values
    } cases[] = {
        {"1", "1", "1", 0, false, false, false},
        {"0", "1", "1", owReadOnlyNoAsk | owReadOnlyConfirmed, true, false, false},
        {"1", "0", "1", owHidSysNoAsk | owHidSysConfirmed, false, true, false},
        {"1", "1", "0", owOverwriteAll, false, false, true},
    };
    for (const Case& c : cases) {
        WritePrivateProfileString("Confirmation", "OverwriteReadonly", c.ro, SettingsFilePath);
        WritePrivateProfileString("Confirmation", "OverwriteHidSys", c.hs, SettingsFilePath);
        WritePrivateProfileString("Confirmation", "OverwriteFiles", c.files, SettingsFilePath);
        // Starts with bits set so that the check also proves the function clears what does not
        // apply.
        DWORD f = 0xFFFF;
        ReadOverwriteConfirmations(f);
        EXPECT_EQ(f, c.flags);
        const RunStart s = RunStartFromConfirmations();
        EXPECT_EQ(s.readOnlyNoAsk, c.readOnly);
        EXPECT_EQ(s.hidSysNoAsk, c.hidSys);
        EXPECT_EQ(s.overwriteAll, c.overwriteAll);
        // The start values can be had straight from the settings or by way of the flags, and both
        // ways must give the same run.
        const RunStart fromFlags = RunStartFromFlags(f);
        EXPECT_EQ(fromFlags.readOnlyNoAsk, c.readOnly);
        EXPECT_EQ(fromFlags.hidSysNoAsk, c.hidSys);
        EXPECT_EQ(fromFlags.overwriteAll, c.overwriteAll);
    }
}

TEST_F(Questions, CaseOnlyRenameCountsWhenTheNameChanged)
{
    WriteAll(H("d/readme.txt"), "one");
    EXPECT_EQ(Rename("d/readme.txt", "d/README.TXT"), RenameResult::Renamed);
    // The whole listing is compared, so a leftover file under the old spelling would be noticed as
    // well.
    EXPECT_EQ(Names(H("d")), std::vector<std::string>{"README.TXT"});
}

TEST_F(Questions, CaseOnlyRenameWithATwinAsksAndSkipLeavesBoth)
{
    WriteAll(H("d/readme.txt"), "lower");
    // The host tells the two spellings apart, so the target is a second file and not the source
    // itself. That is why this rename asks where the one without a twin does not.
    WriteAll(H("d/README.TXT"), "upper");
    answers.Expect("overwrite " + W("d/README.TXT"), OverwriteAnswer::Skip);
    EXPECT_EQ(Rename("d/readme.txt", "d/README.TXT"), RenameResult::Skipped);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(ReadAll(H("d/readme.txt")), "lower");
    EXPECT_EQ(ReadAll(H("d/README.TXT")), "upper");
}

TEST_F(Questions, OverwriteByRenameNeverDeletesTheTargetFirst)
{
    WriteAll(H("a.txt"), "source");
    WriteAll(H("b.txt"), "target");
    // Every rename now fails. Had the target been deleted to make room, its content would be lost
    // at this point; instead both files must still be whole after the Abort.
    kvhost::FailRenames(EACCES);
    answers.Expect("overwrite " + W("b.txt"), OverwriteAnswer::Overwrite)
        .Expect("error cannot-write " + W("b.txt"), ErrorAnswer::Abort);
    EXPECT_EQ(Rename("a.txt", "b.txt"), RenameResult::Cancelled);
    kvhost::ClearFaults();
    EXPECT_EQ(ReadAll(H("a.txt")), "source");
    EXPECT_EQ(ReadAll(H("b.txt")), "target");
    // The question comes again because a plain Overwrite holds for one file only.
    answers.Expect("overwrite " + W("b.txt"), OverwriteAnswer::Overwrite);
    EXPECT_EQ(Rename("a.txt", "b.txt"), RenameResult::Renamed);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(ReadAll(H("b.txt")), "source");
    EXPECT_FALSE(std::filesystem::exists(H("a.txt")));
}

TEST_F(Questions, ProtectedTargetSkipLeavesBoth)
{
    WriteAll(H("a.txt"), "source");
    WriteAll(H("b.txt"), "target");
    ::chmod(H("b.txt").c_str(), 0444);
    // The order matters: first whether to overwrite at all, then whether to do so although the
    // file is read-only. Skip at the second question undoes the first answer.
    answers.Expect("overwrite " + W("b.txt"), OverwriteAnswer::Overwrite)
        .Expect("protected " + W("b.txt"), ProtectedAnswer::Skip);
    EXPECT_EQ(Rename("a.txt", "b.txt"), RenameResult::Skipped);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(ReadAll(H("a.txt")), "source");
    EXPECT_EQ(ReadAll(H("b.txt")), "target");
}

TEST_F(Questions, RenamedHiddenFileStaysHidden)
{
    WriteAll(H("file.txt"), "x");
    // Only the hidden bit is set here, yet the moved file must show the archive bit too.
    FsSetAttr(W("file.txt").c_str(), faHidden);
    ASSERT_EQ(Rename("file.txt", "moved.txt"), RenameResult::Renamed);
    EXPECT_EQ(FsGetAttr(W("moved.txt").c_str()) & (faHidden | faArchive), faHidden | faArchive);
}

TEST_F(Questions, RenameOfTheCurrentDirectory)
{
    std::filesystem::create_directories(H("cur"));
    // The folder being renamed is the current directory of the process, which must not keep the
    // rename from succeeding.
    FsChDir(W("cur").c_str());
    ASSERT_EQ(Rename("cur", "renamed"), RenameResult::Renamed);
    EXPECT_TRUE(std::filesystem::is_directory(H("renamed")));
}

TEST_F(Questions, ReadOnlyDeleteAllAppliesToTheRest)
{
    WriteAll(H("r1"), "1");
    WriteAll(H("r2"), "2");
    ::chmod(H("r1").c_str(), 0444);
    ::chmod(H("r2").c_str(), 0444);
    // Only r1 has a scripted question. r2 is just as read-only and must go on the strength of the
    // All.
    answers.Expect("protected " + W("r1"), ProtectedAnswer::All);
    EXPECT_EQ(Delete("r1"), DeleteResult::Deleted);
    EXPECT_EQ(Delete("r2"), DeleteResult::Deleted);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_FALSE(std::filesystem::exists(H("r2")));
}

TEST_F(Questions, MissingFileIsReported)
{
    // One question for two deletes: the second is quiet, so it gives the same Skipped without
    // asking.
    answers.Expect("error not-found " + W("gone.txt"), ErrorAnswer::Skip);
    EXPECT_EQ(Delete("gone.txt"), DeleteResult::Skipped);
    EXPECT_EQ(Delete("gone.txt", false, true), DeleteResult::Skipped);
    EXPECT_TRUE(answers.AllAsked());
}

TEST_F(Questions, DeleteToTheTrash)
{
    WriteAll(H("trashme.txt"), "x");
    ASSERT_EQ(Delete("trashme.txt", true), DeleteResult::Deleted);
    EXPECT_FALSE(std::filesystem::exists(H("trashme.txt")));
    int status = 0;
    // The listing comes from the trash-list program, so the file must have been trashed in a form
    // that other software understands, with its old path.
    const std::string list = RunProgram({"trash-list"}, &status);
    EXPECT_NE(list.find(H("trashme.txt")), std::string::npos) << list;
}

// The two ways a delete goes: asking about read-only, hidden and system files (the default), and
// with nothing to ask, where each name is removed without a look at its file.
RunStart NothingToAsk()
{
    RunStart start;
    start.readOnlyNoAsk = start.hidSysNoAsk = true;
    return start;
}
// Tree deletes take a different way when nothing can be asked, so some tests run once with each
// start.
const RunStart kEachWay[] = {RunStart{}, NothingToAsk()};

TEST_F(Questions, TreeDeleteRemovesLinksNotTheirTargets)
{
    WriteAll(H("keep/inside.txt"), "keep");
    for (const RunStart& start : kEachWay) {
        SCOPED_TRACE(start.readOnlyNoAsk ? "nothing to ask" : "asking");
        NewRun(start);
        // Built anew in every round, since the delete at the end of the round removes it. The
        // `keep` folder is made once and has to survive both.
        WriteAll(H("tree/sub/a.txt"), "a");
        std::filesystem::create_directory_symlink(H("keep"), H("tree/link to keep"));
        std::filesystem::create_symlink(H("keep/inside.txt"), H("tree/sub/file link"));
        // Opening a pipe that has no writer blocks, so a delete that tried to read this entry
        // would hang.
        ASSERT_EQ(::mkfifo(H("tree/sub/pipe").c_str(), 0600), 0);
        ASSERT_EQ(DeleteTree("tree"), DeleteResult::Deleted);
        EXPECT_FALSE(std::filesystem::exists(H("tree")));
        EXPECT_EQ(ReadAll(H("keep/inside.txt")), "keep");
        EXPECT_TRUE(answers.asked.empty());
    }
}

TEST_F(Questions, TreeDeleteWithNothingToAskLeavesTheFileOfAnotherNameAsItWas)
{
    // One file under two names: deleting the tree that holds one of them, with no question to
    // ask, changes nothing of the file that stays under the other (neither its read-only mode nor
    // its stored bits).
    WriteAll(H("keep/shared.txt"), "shared");
    // Both names share one file with one mode. A delete that first took off the read-only mode
    // through the name in the tree would also change it for the name that stays.
    FsSetAttr(W("keep/shared.txt").c_str(), faReadOnly | faHidden | faSysFile);
    std::filesystem::create_directories(H("tree/sub"));
    std::filesystem::create_hard_link(H("keep/shared.txt"), H("tree/sub/same.txt"));
    NewRun(NothingToAsk());
    ASSERT_EQ(DeleteTree("tree"), DeleteResult::Deleted);
    EXPECT_FALSE(std::filesystem::exists(H("tree")));
    // Mode 444 is unchanged, and the link count has dropped from 2 to 1, so just the one name
    // went.
    EXPECT_EQ(RunProgram({"stat", "-c", "%a %h", H("keep/shared.txt")}), "444 1\n");
    EXPECT_EQ(FsGetAttr(W("keep/shared.txt").c_str()) & (faReadOnly | faHidden | faSysFile),
              faReadOnly | faHidden | faSysFile);
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(Questions, LinkToAReadOnlyFileGoesWithoutQuestionsAndLeavesItsTarget)
{
    WriteAll(H("ro.txt"), "ro");
    ::chmod(H("ro.txt").c_str(), 0444);
    std::filesystem::create_symlink(H("ro.txt"), H("link"));
    // No question is scripted: what counts is the link itself, not the read-only mode of the file
    // it points to.
    EXPECT_EQ(Delete("link"), DeleteResult::Deleted);
    EXPECT_FALSE(std::filesystem::is_symlink(H("link")));
    EXPECT_EQ(RunProgram({"stat", "-c", "%a", H("ro.txt")}), "444\n");
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(Questions, TreeDeleteWithARefusedUnlinkReportsTheFolder)
{
    WriteAll(H("tree/a.txt"), "a");
    for (const RunStart& start : kEachWay) {
        SCOPED_TRACE(start.readOnlyNoAsk ? "nothing to ask" : "asking");
        NewRun(start);
        // With unlinks refused the file stays, so its folder cannot go either; that makes two
        // questions, the file first. The files are written once before the loop because no round
        // removes them.
        kvhost::FailUnlinks(EACCES);
        // Skip the file, then Skip the folder that stays.
        answers.Expect("error cannot-delete " + W("tree/a.txt"), ErrorAnswer::Skip)
            .Expect("error directory-not-deleted " + W("tree"), ErrorAnswer::Skip);
        // Deleted, although everything is still there: an entry passed over by Skip does not show
        // in the result of the whole tree. A caller must not take this value as proof that the
        // folder is gone.
        EXPECT_EQ(DeleteTree("tree"), DeleteResult::Deleted);
        kvhost::ClearFaults();
        EXPECT_EQ(ReadAll(H("tree/a.txt")), "a");
        EXPECT_TRUE(answers.AllAsked());
    }
}

TEST_F(Questions, TreeDeleteNamesAnEntryByItsAliasOutsideLongNameMode)
{
    WriteAll(H("tree/Long Report Name.txt"), "r");
    // Two long names that begin alike, so the alias must be matched to the right one. Only the
    // first is read-only; the other goes without a question.
    WriteAll(H("tree/Long Report Notes.txt"), "n");
    ::chmod(H("tree/Long Report Name.txt").c_str(), 0444);
    std::string alias = kvhost::AliasOf(H("tree"), "Long Report Name.txt");
    ASSERT_FALSE(alias.empty());
    // The question is expected to show the alias in capitals, whatever case the host returns it
    // in.
    for (char& c : alias)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool longNames = LongNameMode;
    FsSetLongNameMode(false);
    answers.Expect("protected " + W("tree/" + alias), ProtectedAnswer::Skip)
        .Expect("error directory-not-deleted " + W("tree"), ErrorAnswer::Skip);
    EXPECT_EQ(DeleteTree("tree"), DeleteResult::Deleted);
    // The mode is global, so it is put back before the checks and also holds for later tests if
    // one of them fails.
    FsSetLongNameMode(longNames);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(Names(H("tree")), std::vector<std::string>{"Long Report Name.txt"});
}

TEST_F(Questions, RemoveEmptyDirectory)
{
    std::filesystem::create_directories(H("empty"));
    WriteAll(H("full/x"), "x");
    // A trailing backslash is accepted. The folder that holds a file is refused with false, and
    // its content stays.
    EXPECT_TRUE(RemoveEmptyDirectory((W("empty") + "\\").c_str()));
    EXPECT_FALSE(RemoveEmptyDirectory(W("full").c_str()));
    EXPECT_TRUE(std::filesystem::exists(H("full/x")));
}

}  // namespace

#include "panels/makedir.h"

namespace {

TEST_F(Questions, DirectoryNamedLikeAnotherEntrysAlias)
{
    std::filesystem::create_directories(H("Long Folder Name"));
    SearchRecord rec{};
    FsFindFirst(W("Long Folder Name").c_str(), 0x37, rec);
    // The alias is read from the search record, as its form is up to the host and not fixed by the
    // test.
    const std::string alias = rec.ShortName;
    FsFindClose(rec);
    ASSERT_FALSE(alias.empty());
    // The name asked for is already the alias of the long folder. Both must exist afterwards, the
    // old one under its long name.
    EXPECT_TRUE(MkDirAroundShortAlias(W(alias).c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(H("Long Folder Name")));
    EXPECT_TRUE(std::filesystem::is_directory(H(alias)));
    // A name that is nobody's alias returns false: the function has nothing to do, and making the
    // folder is left to the caller.
    EXPECT_FALSE(MkDirAroundShortAlias(W("plain").c_str()));
}

}  // namespace

#include "panels/shortalias.h"
#include "platform/host/hostdelete.h"

namespace {

// Returns the 8.3 name of an entry, or an empty string if it is not found. The error is looked at
// before the search is closed and then reset, so that a failed lookup does not linger as the state
// of the next operation.
std::string AliasOf(const std::string& windowsPath)
{
    SearchRecord rec{};
    FsFindFirst(windowsPath.c_str(), 0x37, rec);
    const std::string alias = LastFileError == 0 ? rec.ShortName : std::string();
    FsFindClose(rec);
    LastFileError = 0;
    return alias;
}

// A rename to a name that is only another entry's 8.3 alias. The host's aliases are names of no
// file, so the rename itself takes the name: the other entry keeps its long name and gets another
// alias. Done around the alias (the entry aside, the rename, the entry back, all in the held
// target folder) it ends the same way and leaves nothing behind.
TEST_F(Questions, RenameToAnotherEntrysAlias)
{
    WriteAll(H("tree/Long Report Name.txt"), "long");
    const std::string alias = AliasOf(W("tree/Long Report Name.txt"));
    ASSERT_FALSE(alias.empty());

    WriteAll(H("tree/first.txt"), "first");
    EXPECT_EQ(Rename("tree/first.txt", "tree/" + alias), RenameResult::Renamed);
    EXPECT_EQ(ReadAll(H("tree/" + alias)), "first");
    EXPECT_EQ(ReadAll(H("tree/Long Report Name.txt")), "long");
    // The alias now is the real name of first.txt, so the long file must have been given a
    // different one.
    EXPECT_NE(AliasOf(W("tree/Long Report Name.txt")), alias);
    EXPECT_TRUE(answers.AllAsked());

    std::filesystem::remove(H("tree/" + alias));
    // With that file gone the long name gets its old alias back. The second half depends on this,
    // as otherwise the target would be a free name and nothing would be tested.
    ASSERT_EQ(AliasOf(W("tree/Long Report Name.txt")), alias);
    WriteAll(H("second.txt"), "second");
    kvhost::HeldFolder source;
    // Called with a file, HoldFolder opens the folder it lies in; the rename works from that
    // descriptor.
    kvhost::HoldFolder(H("second.txt"), source);
    ASSERT_GE(source.parent.Fd(), 0);
    EXPECT_TRUE(RenameAroundShortAlias(source, W("tree/" + alias).c_str()));
    EXPECT_EQ(ReadAll(H("tree/" + alias)), "second");
    EXPECT_EQ(ReadAll(H("tree/Long Report Name.txt")), "long");
    EXPECT_FALSE(std::filesystem::exists(H("second.txt")));
    // The name under which the long file is set aside for a moment must not remain.
    EXPECT_FALSE(std::filesystem::exists(H("tree/_kv_temp")));
    // A name that is nobody's alias is left to the plain rename.
    WriteAll(H("third.txt"), "third");
    kvhost::HeldFolder other;
    kvhost::HoldFolder(H("third.txt"), other);
    EXPECT_FALSE(RenameAroundShortAlias(other, W("tree/plain.txt").c_str()));
    EXPECT_TRUE(std::filesystem::exists(H("third.txt")));
}

// The rename within a held folder never replaces a name that stands.
TEST_F(Questions, RenameWithinDirectoryKeepsAStandingName)
{
    WriteAll(H("dir/a.txt"), "a");
    WriteAll(H("dir/b.txt"), "b");
    kvhost::HeldFolder dir;
    ASSERT_EQ(kvhost::HoldFolder(H("dir"), dir), 0);
    // Names are relative to the open folder. A result other than 0 is a refusal: b.txt keeps its
    // content, and a.txt is still there for the second rename, to a free name, which must return
    // 0.
    EXPECT_NE(RenameWithinDirectory(dir.folder.Fd(), "a.txt", "b.txt"), 0);
    EXPECT_EQ(ReadAll(H("dir/b.txt")), "b");
    EXPECT_EQ(RenameWithinDirectory(dir.folder.Fd(), "a.txt", "c.txt"), 0);
    EXPECT_EQ(ReadAll(H("dir/c.txt")), "a");
}

}  // namespace
