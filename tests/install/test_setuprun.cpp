// The install run from a setup folder the test builds: the setup information as tables (language
// fallback, INI entries, targets), a whole run into a private prefix, backups, closing running
// programs with the shell setting, and interrupted runs (a damaged archive, Cancel, a kill) that
// leave the old installation as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sys/stat.h>

#include "install/closeprograms.h"
#include "install/installfiles.h"
#include "install/setuprun.h"
#include "install/staging.h"
#include "platform/host/safeopen.h"
#include "platform/win16/messages.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"
#include "neimage.h"
#include "runworld.h"
#include "toolrun.h"

namespace {

using setuptest::ReadAll;

// Fixture that builds a small setup folder and looks at what a run leaves beside the target. The
// version string goes into each packed text, so a test can tell from a file's content which run
// put it there.
class SetupRunTest : public setuptest::RunWorld {
public:
    // A setup folder: an archive of program files, a plain file and a settings entry.
    void MakeSetup(const std::string& version, const std::string& extraInf = "")
    {
        // The pack folder is not emptied here. Files a test wrote to it beforehand, such as
        // big.bin or settings.ini, go into the archive as well.
        Write("pack/korvane", "program " + version);
        Write("pack/lang/de.lng", "deutsch " + version);
        Write("pack/readme.txt", "readme " + version);
        // zip adds to an archive that already exists, so entries of an earlier call would survive
        // if the old one were not removed first.
        std::filesystem::remove(H("setup/korvane.zip"));
        ASSERT_EQ(Zip("pack", "-r ../setup/korvane.zip ."), 0);
        Write("setup/notes.txt", "notes " + version);
        // [install] stands last before the extra text. A test can therefore add sections through
        // extraInf, or append a further numbered line to a file made without it and so extend the
        // install list.
        WriteInf("[Installation]\nProgram=Korvane\n[Languages]\nCount=1\n[Destination]\nDir=C:\\.local\\share\\korvane\n"
                 "[install]\n1=korvane.zip,Z\n2=notes.txt\n" + extraInf);
    }
    // Lists the folder that holds the target. Staging folders are made there too, so a set holding
    // just "korvane" means that a run has tidied up after itself.
    std::set<std::string> Siblings() const
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(H(".local/share")))
            out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(SetupRunTest, LanguageSectionsFallBackToTheBaseSection)
{
    WriteInf("[installd]\n1=de.zip,Z\n[install]\n1=en.zip,Z\n2=common.txt\n[installf]\n");
    // The lookup goes from the language's own section to the base section and then to the default.
    // For 'd', key 1 is found in [installd], while key 2 is found only in [install]. Language 1
    // with a code skips the base section, so key 2 gives "default" although [install] holds it.
    struct Case {
        WORD language;
        char code;
        const char* key;
        const char* expected;
    } cases[] = {
        {2, 'd', "1", "de.zip,Z"},      // own section
        {2, 'd', "2", "common.txt"},    // from the base section
        {3, 'f', "2", "common.txt"},
        {1, 'e', "2", "default"},       // language 1 takes the default
        {1, 0, "2", "common.txt"},      // no code: the base section itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + c.key);
        SetupRun().languageNumber = c.language;
        SetLanguageSections(c.code);
        EXPECT_EQ(ReadLanguageString(SetupRun().installSection, c.key, "default"), c.expected);
    }
}

TEST_F(SetupRunTest, IniEntriesWriteDeleteAndStopAt101)
{
    // Entry 1 has no value field and deletes its key; entry 2 ends in a comma and writes an empty
    // value. Entries 4 and 6 lead outside the allowed folders and create no file, while 7 is a
    // full path inside the target and is accepted. Entry 5 names no key.
    std::string inf = "[ini]\n1=test.ini,s,deleted\n2=test.ini,s,empty,\n3=test.ini,s,value,v\n"
                      "4=C:\\elsewhere.ini,s,k,v\n5=test.ini,s\n6=..\\up.ini,s,k,v\n"
                      "7=C:\\.local\\share\\korvane\\kv.ini,s,k,v\n";
    // Fills the numbers up to 102, so that the last one written, 101, and the first one ignored
    // can both be checked.
    for (int i = 8; i <= 102; ++i)
        inf += std::to_string(i) + "=test.ini,n," + std::to_string(i) + ",x\n";
    WriteInf(inf);
    Write(".config/korvane/test.ini", "[s]\ndeleted=old\n");
    std::filesystem::create_directories(Target());
    SetupRun().targetFolder = "C:\\.local\\share\\korvane\\";
    WriteIniEntries();
    // Drops what the profile functions hold in memory, so that the reads below start again from
    // the files.
    kvprofile::ResetProfileCache();
    char buffer[64];
    auto read = [&](const char* section, const char* key) {
        GetPrivateProfileString(section, key, "<none>", buffer, sizeof buffer, "test.ini");
        return std::string(buffer);
    };
    EXPECT_EQ(read("s", "deleted"), "<none>");
    EXPECT_EQ(read("s", "empty"), "");
    EXPECT_EQ(read("s", "value"), "v");
    EXPECT_EQ(read("n", "101"), "x");
    EXPECT_EQ(read("n", "102"), "<none>") << "the 102nd entry is never written";
    EXPECT_FALSE(std::filesystem::exists(H("elsewhere.ini")));
    EXPECT_FALSE(std::filesystem::exists(H(".config/up.ini")));
    EXPECT_TRUE(std::filesystem::exists(Target("kv.ini")));
}

TEST_F(SetupRunTest, TargetFolderTrimming)
{
    // Trailing backslashes go, even two of them, but the root keeps its own: "C:\" without it
    // would name the current folder of the drive instead.
    struct Case {
        const char* given;
        const char* trimmed;
    } cases[] = {
        {"C:\\", "C:\\"}, {"C:\\prog\\", "C:\\prog"}, {"C:\\prog", "C:\\prog"}, {"C:\\prog\\\\", "C:\\prog"},
        {"C:", "C:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimTargetFolder(c.given), c.trimmed) << c.given;
    EXPECT_EQ(SetupInformationFile("C:\\setup\\kvsetup"), "C:\\setup\\kvsetup.inf");
    // Only the extension of the last part is exchanged. The dot in the folder "set.up" must not be
    // taken for the start of an extension; the name in the line above has none, so ".inf" is
    // simply added.
    EXPECT_EQ(SetupInformationFile("C:\\set.up\\INSTALL.EXE"), "C:\\set.up\\INSTALL.inf");
}

TEST_F(SetupRunTest, WholeRunInstallsIntoThePrefix)
{
    // No target folder is set in this test; the one used comes from Dir in the setup information.
    MakeSetup("1", "[ini]\n1=korvane.ini,Configuration,Installed,1\n");
    RunInstallation();
    EXPECT_EQ(ReadAll(Target("korvane")), "program 1");
    EXPECT_EQ(ReadAll(Target("lang/de.lng")), "deutsch 1");
    EXPECT_EQ(ReadAll(Target("notes.txt")), "notes 1");
    EXPECT_TRUE(Shown("Installation successful!"));
    EXPECT_FALSE(Shown("already exists")) << "a new target asks nothing";
    EXPECT_EQ(Siblings(), std::set<std::string>{"korvane"}) << "no staging folder is left";
    kvprofile::ResetProfileCache();
    EXPECT_EQ(GetPrivateProfileInt("Configuration", "Installed", 0, "korvane.ini"), 1u);
    // Again over the first: the question, then the new files.
    MakeSetup("2");
    // Forgets the messages of the first run. Otherwise Shown() could be satisfied by an old box.
    boxes.clear();
    RunInstallation();
    EXPECT_TRUE(Shown("already exists"));
    EXPECT_EQ(ReadAll(Target("korvane")), "program 2");
    EXPECT_EQ(Siblings(), std::set<std::string>{"korvane"});
}

TEST_F(SetupRunTest, TargetThatIsTheSetupFolderAsksNothing)
{
    MakeSetup("1");
    // The target exists already, which would normally bring up the question, but it is the folder
    // setup runs from. The archive is then unpacked beside itself, as the last check shows.
    SetupRun().targetFolder = "C:\\setup\\";
    RunInstallation();
    EXPECT_FALSE(Shown("already exists"));
    EXPECT_TRUE(Shown("Installation successful!"));
    EXPECT_EQ(ReadAll(H("setup/korvane")), "program 1");
}

TEST_F(SetupRunTest, NoOnTheExistingFolderQuestionTouchesNothing)
{
    MakeSetup("1");
    Write(".local/share/korvane/korvane", "old");
    // Answers are looked up by a piece of the message text, so this one applies to the question
    // about the existing folder.
    answers["already exists"] = IDNO;
    RunInstallation();
    EXPECT_EQ(ReadAll(Target("korvane")), "old");
    EXPECT_FALSE(Shown("successful"));
}

// A target folder another user can change is refused with a message, and nothing is written
// into it: a folder writable by others, one of another user, a new folder in a folder that
// others may write in without the sticky bit, and any folder higher up, up to "/", that another
// user owns or may write in without the sticky bit (also where a link on the way leads). An open
// folder with the sticky bit higher up lets the install go on.
TEST_F(SetupRunTest, ATargetOthersCanChangeIsRefused)
{
    struct Case {
        const char* name;
        const char* folder;  // below the home
        std::function<void(const std::string&)> prepare;  // given the host path of the home
        // Only the last case overrides this, since it is the one where the install must go on.
        bool refused = true;
    };
    // chmod sets the bits exactly as given, while the mode of a newly created folder is cut down
    // by the umask. Without it a folder meant to be open might not be.
    const auto mode = [](const std::string& path, mode_t bits) { ASSERT_EQ(::chmod(path.c_str(), bits), 0); };
    // Giving a folder to another user needs root rights, so without them the cases that call this
    // fail in their preparation.
    const auto owner = [](const std::string& path, uid_t uid, gid_t gid) {
        ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    };
    const std::vector<Case> cases = {
        {"writable by others", "shared", [&](const std::string& h) {
             std::filesystem::create_directories(h + "/shared");
             mode(h + "/shared", 0777);
         }},
        {"another user's", "theirs", [&](const std::string& h) {
             std::filesystem::create_directories(h + "/theirs");
             owner(h + "/theirs", 65534, 65534);
         }},
        {"in an open parent", "open/new", [&](const std::string& h) {
             // Only the parent is made here; "new" does not exist yet, so the refusal has to come
             // from looking at the folder it would be created in.
             std::filesystem::create_directories(h + "/open");
             mode(h + "/open", 0777);
         }},
        {"writable by others two folders up", "high/mid/sub", [&](const std::string& h) {
             std::filesystem::create_directories(h + "/high/mid/sub");
             mode(h + "/high", 0777);
         }},
        {"another user's two folders up", "theirhigh/mid/sub", [&](const std::string& h) {
             std::filesystem::create_directories(h + "/theirhigh/mid/sub");
             owner(h + "/theirhigh", 65534, 65534);
         }},
        {"writable by another group two folders up", "group/mid/sub", [&](const std::string& h) {
             std::filesystem::create_directories(h + "/group/mid/sub");
             // The owner stays the user running the test and only the group changes. With mode
             // 0775 the group's write bit is then the sole reason to refuse.
             owner(h + "/group", ::geteuid(), 65534);
             mode(h + "/group", 0775);
         }},
        {"through a link into a folder whose parent is open", "link/sub", [&](const std::string& h) {
             // As spelled, the target passes only through the home and "link". The open folder
             // shows up once the link is resolved to lure/open/real, so a check of the spelled
             // path alone would miss it.
             std::filesystem::create_directories(h + "/lure/open/real/sub");
             mode(h + "/lure/open", 0777);
             std::filesystem::create_directory_symlink(h + "/lure/open/real", h + "/link");
         }},
        {"below an open folder with the sticky bit", "sticky/mid/new", [&](const std::string& h) {
             std::filesystem::create_directories(h + "/sticky/mid");
             mode(h + "/sticky", 01777);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSetup("1");
        boxes.clear();
        c.prepare(fs.home);
        std::string windows = std::string("C:\\") + c.folder;
        // Turns the table's host spelling into the form setup takes: "high/mid/sub" becomes
        // "C:\high\mid\sub".
        std::replace(windows.begin(), windows.end(), '/', '\\');
        SetupRun().targetFolder = windows;
        RunInstallation();
        EXPECT_EQ(Shown("can be changed by other users"), c.refused);
        EXPECT_EQ(Shown("successful"), !c.refused);
        // A refusal must come before the first file is written, so the program may exist only
        // where the install was let through.
        EXPECT_EQ(std::filesystem::exists(H(std::string(c.folder) + "/korvane")), !c.refused);
    }
}

// An access list that lets another user write in a folder above the target makes that folder
// one others can change, whatever its mode says: setup refuses it and names that folder. The
// sticky bit on the folder, or a mask without write, leaves the install to go on.
TEST_F(SetupRunTest, AFolderAboveTheTargetWhoseAccessListLetsOthersWriteIsRefused)
{
    struct Case {
        const char* name;
        const char* acl;  // for setfacl -m
        mode_t mode;
        bool refused;
    };
    // A named user's rights count only as far as the mask lets them. In the fourth case "rwx"
    // under a mask of "rx" leaves no write, so the install goes on as it does for a plain read
    // entry.
    const Case cases[] = {
        {"a user's write", "u:nobody:rwx", 0755, true},
        {"a group's write", "g:nogroup:rwx", 0755, true},
        {"a user's write under the sticky bit", "u:nobody:rwx", 01755, false},
        {"a user's write the mask takes away", "u:nobody:rwx,m::rx", 0755, false},
        {"a user's read", "u:nobody:rx", 0755, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSetup("1");
        boxes.clear();
        // Starts each case with a new folder, so that no access list entry or mask of the previous
        // one is left on it.
        std::filesystem::remove_all(H("aclg"));
        std::filesystem::create_directories(H("aclg/apps"));
        // The mode has to be set before the access list. On a folder that has a list, chmod
        // changes the mask through the group bits, so 0755 set afterwards would take the write
        // right away again.
        ASSERT_EQ(::chmod(H("aclg").c_str(), c.mode), 0);
        int status = 0;
        const std::string said = kvtest::ToolOutput("setfacl -m " + std::string(c.acl) + " '" + H("aclg") + "' 2>&1", &status);
        // A file system without access lists cannot show this behaviour, so the test is skipped
        // there rather than failed.
        if (status != 0)
            GTEST_SKIP() << "no access lists on this file system (setfacl: " << said << ")";
        SetupRun().targetFolder = "C:\\aclg\\apps\\k";
        RunInstallation();
        // The message must name the folder with the list, two levels above the target, and not the
        // target or its parent.
        EXPECT_EQ(Shown("The directory C:\\aclg can be changed by other users"), c.refused);
        EXPECT_EQ(Shown("successful"), !c.refused);
        EXPECT_EQ(std::filesystem::exists(H("aclg/apps/k/korvane")), !c.refused);
    }
}

// One way to break a run: prepare arms it after the second setup is built and before the run
// starts, and message is the text the user must then see.
struct Interruption {
    const char* name;
    std::function<void(SetupRunTest&)> prepare;
    const char* message;
};

TEST_F(SetupRunTest, FailedOrCancelledRunLeavesTheOldInstallation)
{
    const Interruption cases[] = {
        {"damaged second archive",
         [](SetupRunTest& t) {
             // Keeps the first 200 bytes of a good archive. A zip file's directory stands at its
             // end, so it is lost. As entry 3, the archive is reached only after the good archive
             // and the plain file, when there is already work to throw away.
             t.Write("setup/broken.zip", ReadAll(t.H("setup/korvane.zip")).substr(0, 200));
             t.WriteInf(ReadAll(t.H("setup/kvsetup.inf")) + "3=broken.zip,Z\n");
         },
         "Error reading"},
        {"cancel",
         [](SetupRunTest&) {
             // The message is posted, not sent, so it waits in the queue until the run next
             // handles messages, just as a click on the Cancel button would.
             SetProgressOpenedHookForTests([](HWND progress) { PostMessage(progress, WM_COMMAND, 2, 0); });
         },
         "Installation aborted!"},
        {"full disk",
         [](SetupRunTest&) { kvhost::SetWriteFaultForTests(4); }, "Disk full!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSetup("1");
        RunInstallation();
        // Version 1 has to be in place, or the later check for "program 1" would say nothing about
        // the interrupted run.
        ASSERT_EQ(ReadAll(Target("korvane")), "program 1");
        MakeSetup("2");
        c.prepare(*this);
        boxes.clear();
        RunInstallation();
        // Both hooks are global and are taken back before the checks, so that the next case can
        // install its first version undisturbed.
        SetProgressOpenedHookForTests(nullptr);
        kvhost::SetWriteFaultForTests(-1);
        EXPECT_TRUE(Shown(c.message));
        EXPECT_TRUE(Shown("Installation NOT successful!"));
        EXPECT_EQ(ReadAll(Target("korvane")), "program 1");
        EXPECT_EQ(ReadAll(Target("notes.txt")), "notes 1");
        EXPECT_EQ(Siblings(), std::set<std::string>{"korvane"});
        // Removes the installation, so that the next case starts from an empty prefix again.
        std::filesystem::remove_all(Target());
    }
}

TEST_F(SetupRunTest, KilledRunLeavesTheOldInstallationAndTheNextRunCleansUp)
{
    MakeSetup("1");
    RunInstallation();
    ASSERT_EQ(ReadAll(Target("korvane")), "program 1");
    // A large second version, so that the run is still busy when the kill comes.
    Write("pack/big.bin", std::string(40 << 20, 'b'));
    // Comes after big.bin is written, because the archive is packed inside this call.
    MakeSetup("2");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is set before the fork. Were it set later, the child could create its staging
    // folder unseen and the read below would wait for an event that never comes.
    ASSERT_GE(inotify_add_watch(watch, H(".local/share").c_str(), IN_CREATE), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RunInstallation();
        // Leaves without the exit handlers and the rest of the test program, which belong to the
        // parent; a plain return would run the remaining tests twice.
        _exit(0);
    }
    const std::string prefix = StagingPrefix("korvane");
    bool seen = false;
    alignas(inotify_event) char buffer[4096];
    // read() blocks until something is created in .local/share. The loop ends at the first name
    // that starts with the staging prefix, which is the moment when the new files are being
    // gathered and the target must still be untouched.
    while (!seen) {
        const ssize_t n = read(watch, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && std::string(e->name).compare(0, prefix.size(), prefix) == 0)
                seen = true;
            // Events vary in size: a fixed header, then len bytes of name with padding. Stepping
            // by the header's size alone would land inside the name.
            p += sizeof(inotify_event) + e->len;
        }
    }
    // SIGKILL cannot be caught, so the child gets no chance to clean up. Waiting for it afterwards
    // makes sure that it writes nothing more while the files are checked.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(watch);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill";
    EXPECT_EQ(ReadAll(Target("korvane")), "program 1");
    EXPECT_EQ(ReadAll(Target("notes.txt")), "notes 1");
    EXPECT_EQ(Siblings().size(), 2u) << "the staging folder is left behind";
    // Runs in the parent with the same version 2 setup. It has to cope with the leftover folder,
    // remove it and finish the update.
    RunInstallation();
    EXPECT_EQ(ReadAll(Target("korvane")), "program 2");
    EXPECT_EQ(Siblings(), std::set<std::string>{"korvane"});
}

TEST_F(SetupRunTest, BackupsAreNumberedAndIdenticalOnesRemoved)
{
    Write("pack/settings.ini", "new settings");
    MakeSetup("1", "[Backup data]\n1=readme.txt\n2=settings.ini\n3=missing.txt\n");
    // MakeSetup("1") packs the same text, so the backup would equal the new file and is not kept.
    Write(".local/share/korvane/readme.txt", "readme 1");          // identical to the new one
    Write(".local/share/korvane/settings.ini", "my settings");
    // Takes all ten names from setting0.ini to setting9.ini, so no free digit is left for the
    // backup of settings.ini.
    for (char d = '0'; d <= '9'; ++d)
        Write(std::string(".local/share/korvane/setting") + d + ".ini", "older");
    RunInstallation();
    EXPECT_TRUE(Shown("Installation successful!"));
    EXPECT_FALSE(std::filesystem::exists(Target("readme0.txt"))) << "identical backup removed";
    EXPECT_EQ(ReadAll(Target("setting9.ini")), "my settings") << "all ten taken: 9 overwritten";
    EXPECT_EQ(ReadAll(Target("setting0.ini")), "older");
    EXPECT_FALSE(std::filesystem::exists(Target("missing0.txt")));
    MakeSetup("2", "[Backup data]\n1=readme.txt\n");
    // Now "readme 1" is replaced by "readme 2". The backup differs from the new file and stays as
    // readme0.txt, a name that is free because the first run removed its own.
    RunInstallation();
    EXPECT_EQ(ReadAll(Target("readme.txt")), "readme 2");
    EXPECT_EQ(ReadAll(Target("readme0.txt")), "readme 1") << "a backup that differs stays";
    EXPECT_EQ(BackupName("readme.txt", '0'), "readme0.txt");
    // The digit replaces the eighth letter of "settings", so the name keeps eight characters
    // before the dot. Shorter names such as "readme" just get the digit added.
    EXPECT_EQ(BackupName("settings.ini", '3'), "setting3.ini");
    EXPECT_EQ(BackupName("noext", '1'), "noext1");
}

TEST_F(SetupRunTest, ReplacedSystemFileAsksToRestartTheProgramNotWindows)
{
    std::filesystem::create_directories(WindowsDir() + "/SYSTEM");
    std::ofstream(WindowsDir() + "/SYSTEM/lib.dll", std::ios::binary) << setuptest::MakeNe(0x00010000, 0);
    Write("pack/system/lib.dll", setuptest::MakeNe(0x00020000, 0));
    MakeSetup("1", "[Group]\nGroupname=none\n1=korvane\n");
    std::string zip = ReadAll(H("setup/korvane.zip"));
    // The attributes are changed in the bytes of the finished archive, which is why it is read,
    // patched and written back after MakeSetup().
    setuptest::SetDosAttributes(zip, "system/lib.dll", 0x21);
    Write("setup/korvane.zip", zip);
    std::vector<std::string> startedPrograms;
    // Records the programs to be started instead of starting them, so the test sees the exact path
    // and count.
    SetSetupStarterForTests([&](const std::string& program) { startedPrograms.push_back(program); });
    struct Case {
        int answer;
        std::vector<std::string> started;
    } cases[] = {
        {IDNO, {}},
        {IDYES, {"C:\\.local\\share\\korvane\\korvane"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Puts the old library back. After the first case the new one is in place, and the second
        // would have nothing to replace and so no reason to ask.
        std::ofstream(WindowsDir() + "/SYSTEM/lib.dll", std::ios::binary) << setuptest::MakeNe(0x00010000, 0);
        startedPrograms.clear();
        boxes.clear();
        answers["restart Windows NOW"] = c.answer;
        RunInstallation();
        EXPECT_EQ(ReadAll(WindowsDir() + "/SYSTEM/lib.dll"), setuptest::MakeNe(0x00020000, 0));
        EXPECT_TRUE(Shown("Do you want to restart Windows NOW?"));
        EXPECT_FALSE(Shown("Installation successful!")) << "the question stands in its place";
        EXPECT_EQ(startedPrograms, c.started) << "the installed program starts once; the session stays";
    }
}

TEST_F(SetupRunTest, SourceClimbingOutFailsTheRunAndChangesNothing)
{
    Write(".local/share/korvane/blocker", "a file");
    Write("setup/sub/x.txt", "x");
    Write("escape.txt", "outside the setup folder");
    // The valid entry comes first, so it has been dealt with when the second one fails. It must
    // still not turn up in the target. The file outside really exists, so the error is not due to
    // a missing source.
    WriteInf("[install]\n1=sub\\x.txt\n2=../escape.txt\n");
    RunInstallation();
    EXPECT_TRUE(Shown("Error reading"));
    EXPECT_FALSE(Shown(".setup-")) << "messages name the target, not the staging folder";
    EXPECT_EQ(ReadAll(Target("blocker")), "a file");
    EXPECT_FALSE(std::filesystem::exists(Target("sub/x.txt"))) << "a failed run changes nothing";
}

// A window that stands for a running copy: it closes on SC_CLOSE unless told to refuse, and
// notes the shell setting it saw meanwhile.
struct RunningCopy {
    HWND window = 0;
    bool refuse = false;
    std::string shellSeen;

    void Open(const char* className)
    {
        // The window procedure holds a pointer to this object, so the object must stay where it is
        // for as long as the window lives.
        window = kvwin::CreateHandle(className, "Korvane", [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) {
                char shell[64];
                // Read at the moment the close request arrives, since the setting is changed only
                // for the time of closing and is back to its old value afterwards.
                GetPrivateProfileString("boot", "shell", "", shell, sizeof shell, "system.ini");
                shellSeen = shell;
                if (!refuse)
                    DestroyWindow(hwnd);
                // The request ends here. Passed on to DefWindowProc, SC_CLOSE would close the
                // window even when it is told to refuse.
                return LRESULT(0);
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
        });
    }
};

DWORD g_fakeNow = 0;
// Every call moves the time on by 700, so waiting for a copy that refuses to close runs out after
// some calls instead of in real time.
DWORD FakeClock() { return g_fakeNow += 700; }

TEST_F(SetupRunTest, RunningCopiesAreClosedWithTheShellReleasedMeanwhile)
{
    char self[260] = "";
    GetModuleFileName(0, self, sizeof self);
    // Takes the part after the last backslash. Without any backslash rfind gives npos, which plus
    // one is 0, and the whole name is used.
    std::string selfName = std::string(self).substr(std::string(self).rfind('\\') + 1);
    WritePrivateProfileString("boot", "shell", (selfName + ".exe").c_str(), "system.ini");
    SetSetupClockForTests(&FakeClock);
    struct Case {
        const char* name;
        bool refuse;
        int answer;
        bool closed;
        const char* message;
    } cases[] = {
        {"closes", false, IDOK, true, nullptr},
        {"refuses", true, IDOK, false, "could not be closed correctly"},
        {"cancelled", false, IDCANCEL, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvprofile::ResetProfileCache();
        // The answer set below matches "Korvane is already", which is not part of a text about
        // "Korvane X". The chosen button therefore applies to the second entry only, and the first
        // window closes in all three cases.
        WriteInf("[Not running]\n1=TKORVANEX,Korvane X\n2=TKORVANE,Korvane\n");
        SetupRun().oldShell = selfName + ".exe";
        // The run's state is global, so each case sets the shell fields anew and does not inherit
        // them from the one before.
        SetupRun().shellReleased = false;
        RunningCopy first, second;
        first.Open("TKORVANEX");
        second.Open("TKORVANE");
        second.refuse = c.refuse;
        answers.clear();
        answers["Korvane is already"] = c.answer;
        boxes.clear();
        EXPECT_EQ(CloseRunningPrograms(), c.closed);
        EXPECT_EQ(FindWindow("TKORVANEX", nullptr), 0u) << "the first entry closed";
        EXPECT_EQ(first.shellSeen, "progman.exe");
        // After Cancel the second window is never asked to close, so it has seen no shell setting.
        if (c.answer == IDOK)
            EXPECT_EQ(second.shellSeen, "progman.exe");
        EXPECT_EQ(FindWindow("TKORVANE", nullptr) != 0, !c.closed);
        if (c.message)
            EXPECT_TRUE(Shown(c.message));
        char shell[64];
        kvprofile::ResetProfileCache();
        GetPrivateProfileString("boot", "shell", "", shell, sizeof shell, "system.ini");
        EXPECT_EQ(std::string(shell), selfName + ".exe") << "the old shell is back";
        // A copy that is still open must go before its object leaves scope, because its procedure
        // points to it. It would also be found by the next case, which looks for the same class
        // name.
        if (second.window != 0 && IsWindow(second.window))
            DestroyWindow(second.window);
    }
}

}  // namespace
