// The program start: the exit order, the start-up delay, shell mode from SYSTEM.INI and WIN.INI,
// the single-instance check between two real processes, and the WipeDir clean-up.
#include "foundation/fileio.h"
#include "foundation/mainprocs.h"
#include "mainwin/maintimer.h"
#include "foundation/programstart.h"
#include "foundation/runtime.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/userkeys.h"
#include "platform/host/hostpath.h"
#include "platform/win16/ipc.h"
#include "platform/win16/messages.h"
#include "platform/win16/process.h"
#include "platform/win16/shell.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <optional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// Filled by the three routines below, so that the order in which they ran can be compared as a
// list of numbers.
std::vector<int> gExitOrder;
void ExitA() { gExitOrder.push_back(1); }
void ExitB() { gExitOrder.push_back(2); }
void ExitC()
{
    gExitOrder.push_back(3);
    AddExitProc(&ExitA);  // registered while the chain runs: still runs, once
}

TEST(ExitChain, LastRegisteredRunsFirst)
{
    // Empties the chain of whatever was registered earlier in this process, so that only the three
    // routines added here are counted.
    RunExitProcs();
    gExitOrder.clear();
    AddExitProc(&ExitA);
    AddExitProc(&ExitB);
    AddExitProc(&ExitC);
    RunExitProcs();
    // C runs first and adds A while the chain is running, so that A is next, before B and the A
    // registered at the start: 3, 1, 2, 1.
    EXPECT_EQ(gExitOrder, (std::vector<int>{3, 1, 2, 1}));
    RunExitProcs();
    EXPECT_EQ(gExitOrder, (std::vector<int>{3, 1, 2, 1})) << "each routine left the chain as it ran";
}

DWORD gFakeNow = 0;
int gClockCalls = 0;
// Moves on by 100 ms with each reading, so the wait passes without real time and its length can be
// counted in calls.
DWORD FakeClock()
{
    ++gClockCalls;
    return gFakeNow += 100;
}

TEST(StartupDelay, WaitsTheGivenSeconds)
{
    struct Row { std::int16_t seconds; int rounds; };
    // Each round takes 100 ms of the fake clock; the wait ends once more than the delay passed.
    const Row rows[] = {{0, 0}, {-3, 1}, {1, 11}, {5, 51}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.seconds);
        StartupDelaySeconds = r.seconds;
        // The start lies 256 ms before the end of the 32-bit range, so the third reading has
        // already wrapped to 44. Only an unsigned difference from the starting time still gives
        // the right wait.
        gFakeNow = 0xFFFFFF00;  // the 32-bit clock wraps during the wait
        gClockCalls = 0;
        WaitStartupDelay(&FakeClock);
        // One reading more than there are rounds, because the first only notes the starting time.
        EXPECT_EQ(gClockCalls, r.rounds == 0 ? 0 : r.rounds + 1);
    }
    StartupDelaySeconds = 0;
}

// Gives each test a home folder of its own, seen by the program as drive C:, with a Windows
// directory below it and a small script that leaves a trace when it is started. The world is
// optional so that it can be made in SetUp and ended at a chosen moment in TearDown.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.emplace();
        root = world->Home();
        // The variables are set before the host state is reloaded below, so that the reload sees
        // this world's folders and not the user's own.
        setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        fs::create_directories(root + "/run");
        // The XDG rules ask for a runtime directory that only its owner can enter.
        fs::permissions(root + "/run", fs::perms::owner_all);
        // Kept because running the start-up programs changes the current directory of the whole
        // test process.
        startDir = fs::current_path().string();
        kvhost::ReloadHostState(kvhost::HostOptions{});
        windows = root + "/cfg/korvane";
        fs::create_directories(windows);
        std::strcpy(SettingsFilePath, "KALDRITH.INI");
        // A program that leaves a file named after its first argument.
        fs::create_directories(root + "/bin dir");
        marker = root + "/bin dir/mark it";
        // Started with the argument x the script leaves x.done in the home folder; started with
        // none it leaves just ".done".
        std::ofstream(marker) << "#!/bin/sh\n: > \"$HOME/$1.done\"\n";
        fs::permissions(marker, fs::perms::owner_all);
    }
    void TearDown() override
    {
        // The way back comes before the world is ended, as the current directory may lie inside
        // its home folder.
        if (chdir(startDir.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << startDir;
        world.reset();
    }
    // Looks up to 200 times at 25 ms, about five seconds, and returns as soon as the file is
    // there. The last look decides the answer.
    bool WaitForFile(const std::string& path)
    {
        for (int i = 0; i < 200 && !fs::exists(path); ++i)
            usleep(25000);  // started programs run on their own
        return fs::exists(path);
    }
    std::string ModuleName()
    {
        char module[MAX_PATH];
        GetModuleFileName(0, module, MAX_PATH);
        const std::string m = module;
        // The part after the last backslash. Without one, rfind gives npos, which becomes 0 when 1
        // is added, and the whole name is returned.
        return m.substr(m.rfind('\\') + 1);
    }
    std::optional<kvtest::World> world;
    std::string root, windows, marker, startDir;
};

TEST_F(ProgramStart, ShellFromSystemIni)
{
    struct Row { std::string shell; bool isShell; };
    std::string upper = ModuleName();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only the file name counts, in any case and from any folder. The last row has one letter more
    // than the program's name, so a comparison of the beginning alone would wrongly accept it.
    const Row rows[] = {
        {"", false},
        {"progman.exe", false},
        {"C:\\ANY\\FOLDER\\" + upper, true},
        {ModuleName(), true},
        {"d:\\x\\" + ModuleName() + "x", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shell);
        // The stream is a temporary and is closed at the end of the statement, so the text is in
        // the file before it is read.
        std::ofstream(windows + "/system.ini") << "[boot]\r\nshell=" << r.shell << "\r\n";
        EXPECT_EQ(IsWindowsShell(), r.isShell);
    }
    fs::remove(windows + "/system.ini");
    EXPECT_FALSE(IsWindowsShell()) << "no SYSTEM.INI";
}

TEST_F(ProgramStart, StartupProgramsFromWinIni)
{
    // Both entries name the same script with a blank in its path; the run entry also has text
    // after the closing quote, which would create "x;y.done" if it were passed on as an argument.
    std::ofstream(windows + "/win.ini")
        << "[windows]\r\nload=\"C:\\bin dir\\mark it\"\r\nrun=\"C:\\bin dir\\mark it\" x;y\r\n";
    SetProgramParameters({"/O"});
    // Set to a known value, as this state is what tells below whether the first parameter was
    // started.
    FirstShowState = SW_SHOWNORMAL;
    RunStartupPrograms();
    EXPECT_TRUE(WaitForFile(root + "/.done")) << "a quoted name with a blank is one program";
    EXPECT_FALSE(fs::exists(root + "/x;y.done")) << "a load/run entry is a name, not a command line";
    EXPECT_EQ(FirstShowState, SW_SHOWNORMAL) << "/O is not started";
    char cwd[MAX_PATH];
    FsGetDir(cwd, 0, sizeof(cwd));
    EXPECT_STRCASEEQ(cwd, "C:\\cfg\\korvane") << "runs in the Windows directory";

    // A program started without a folder of its own runs in the current directory.
    const std::string pwdIt = root + "/bin dir/pwd it";
    // The script writes under another name and renames the file when it is complete, so the wait
    // below cannot find a half-written one.
    std::ofstream(pwdIt) << "#!/bin/sh\npwd > \"$HOME/pwd.txt.part\" && mv \"$HOME/pwd.txt.part\" \"$HOME/pwd.txt\"\n";
    fs::permissions(pwdIt, fs::perms::owner_all);
    // WinExec reports success with a value above 32; lower ones are error codes.
    EXPECT_GT(WinExec("\"C:\\bin dir\\pwd it\"", SW_SHOWNORMAL), 32u);
    ASSERT_TRUE(WaitForFile(root + "/pwd.txt"));
    std::string started;
    std::getline(std::ifstream(root + "/pwd.txt"), started);
    // The folder is the Windows directory because RunStartupPrograms made it the current one
    // earlier in this test.
    EXPECT_EQ(started, windows);

    SetProgramParameters({"C:\\bin dir\\mark it"});
    RunStartupPrograms();
    EXPECT_EQ(FirstShowState, SW_SHOWMINNOACTIVE) << "a started first parameter: minimised";
    // Parameters and show state are global, so both go back to neutral values for the tests that
    // follow.
    SetProgramParameters({});
    FirstShowState = SW_SHOWNORMAL;
}

TEST_F(ProgramStart, WipeDirRules)
{
    fs::create_directories(root + "/tmp/abc$kd1/sub");
    fs::create_directories(root + "/tmp/abc$xy2");
    fs::create_directories(root + "/keep");
    std::ofstream(root + "/keep/file") << "keep";
    // A link inside the folder that will be wiped, leading to one that must survive. The check for
    // keep/file at the end shows whether the clean-up went through it.
    fs::create_directory_symlink(root + "/keep", root + "/tmp/abc$kd1/link");
    fs::create_directories(root + "/other/abc$kd3");
    setenv("TEMP", "C:\\tmp", 1);
    struct Row {
        std::string wipeDir;
        std::string folder;  // host folder to look at afterwards
        bool folderGone;
        bool keyGone;
    };
    // A value without a dollar sign is left alone together with its key. With one the key goes in
    // any case, but the folder goes only if it lies in TEMP and its name continues with kd after
    // the dollar: $xy2 fails on the name, $kd3 on the place. The last row also shows that a
    // closing backslash does no harm.
    const Row rows[] = {
        {"C:\\tmp\\nodollar", "", false, false},
        {"C:\\tmp\\abc$xy2", root + "/tmp/abc$xy2", false, true},
        {"C:\\other\\abc$kd3", root + "/other/abc$kd3", false, true},
        {"C:\\tmp\\missing$kd9", "", false, true},
        {"C:\\tmp\\abc$kd1\\", root + "/tmp/abc$kd1", true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.wipeDir);
        WritePrivateProfileString("Configuration", "WipeDir", r.wipeDir.c_str(), SettingsFilePath);
        WipeOldTempDir();
        char left[MAX_PATH];
        GetPrivateProfileString("Configuration", "WipeDir", "", left, MAX_PATH, SettingsFilePath);
        EXPECT_EQ(left[0] == '\0', r.keyGone);
        if (!r.folder.empty())
            EXPECT_EQ(!fs::exists(r.folder), r.folderGone);
        // A null value deletes the key, so that nothing is left over for the next row.
        WritePrivateProfileString("Configuration", "WipeDir", nullptr, SettingsFilePath);
    }
    EXPECT_TRUE(fs::exists(root + "/keep/file")) << "a link inside is removed, not followed";
    unsetenv("TEMP");
}

// A numbered "_kv" folder (left by unpacking a whole archive for a program that still ran) goes
// at the next start when it lies directly in the program's temporary folder and is no link; its
// links are removed, not followed. Any other "_kv" value stays with its key.
TEST_F(ProgramStart, WipeDirTakesANumberedUnpackFolder)
{
    const std::string tempWin = ProgramTempFolder();
    ASSERT_FALSE(tempWin.empty());
    const std::string temp = *kvhost::HostPathOf(tempWin);
    fs::create_directories(temp + "/_kv3/sub");
    std::ofstream(temp + "/_kv3/sub/f.txt") << "x";
    fs::create_directories(root + "/keep");
    std::ofstream(root + "/keep/file") << "keep";
    fs::create_directory_symlink(root + "/keep", temp + "/_kv3/link");
    // Here the numbered folder is itself a link. Its row looks at the link's target, which has to
    // be there still.
    fs::create_directory_symlink(root + "/keep", temp + "/_kv7");
    fs::create_directories(temp + "/_kvx1");
    fs::create_directories(temp + "/deeper/_kv5");
    fs::create_directories(root + "/other/_kv4");
    struct Row {
        std::string wipeDir;
        std::string folder;  // host folder to look at afterwards
        bool folderGone;
        bool keyGone;
    };
    // The refused rows fail for one reason each: no number directly after "_kv", a folder one
    // level too deep, a place outside the temporary folder, and a link.
    const Row rows[] = {
        {tempWin + "\\_kvx1", temp + "/_kvx1", false, false},
        {tempWin + "\\deeper\\_kv5", temp + "/deeper/_kv5", false, false},
        {"C:\\other\\_kv4", root + "/other/_kv4", false, false},
        {tempWin + "\\_kv7", root + "/keep", false, false},
        {tempWin + "\\_kv3\\", temp + "/_kv3", true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.wipeDir);
        WritePrivateProfileString("Configuration", "WipeDir", r.wipeDir.c_str(), SettingsFilePath);
        WipeOldTempDir();
        char left[MAX_PATH];
        GetPrivateProfileString("Configuration", "WipeDir", "", left, MAX_PATH, SettingsFilePath);
        EXPECT_EQ(left[0] == '\0', r.keyGone);
        EXPECT_EQ(!fs::exists(r.folder), r.folderGone);
        WritePrivateProfileString("Configuration", "WipeDir", nullptr, SettingsFilePath);
    }
    EXPECT_TRUE(fs::exists(root + "/keep/file")) << "a link inside is removed, not followed";
}

// The unit's start empties both panels' directory histories and saved selections; its exit
// routine empties the histories again, and the start-up settings' exit frees the selections.
TEST_F(ProgramStart, MainWindowProcsEmptyTheirTables)
{
    // Fills all the slots, although the count says 5, so that the checks can tell what lies below
    // the count from what merely is in the table.
    auto fill = [] {
        for (int side = 0; side < 2; ++side) {
            for (size_t i = 0; i < kDirHistorySlots; ++i)
                DirHistory[side].entries[i] = "C:\\place" + std::to_string(i) + "\\";
            DirHistory[side].position = 3;
            DirHistory[side].count = 5;
            SavedSelection[side].block.assign({'a', '\0', '\0'});
            SavedSelection[side].size = 3;
        }
    };
    fill();
    EXPECT_STREQ(GetDirHistoryEntry(kLeftSide, 4), "C:\\place4\\");
    EXPECT_EQ(GetDirHistoryEntry(kLeftSide, 5), nullptr) << "not below the count";
    EXPECT_EQ(GetDirHistoryEntry(kLeftSide, -1), nullptr);
    // The stored position is one higher than the answer: 3 is reported as 2, and so a cleared
    // history, with 0, is reported as -1 further down.
    EXPECT_EQ(GetDirHistoryPos(kRightSide), 2);
    ClearDirHistory(kLeftSide, 2);
    EXPECT_STREQ(GetDirHistoryEntry(kLeftSide, 1), "C:\\place1\\");
    // Slot 2 answers with an empty string and not with null, so the count is still above it:
    // clearing from a slot on empties the texts and does not shorten the history.
    EXPECT_STREQ(GetDirHistoryEntry(kLeftSide, 2), "") << "emptied from the given slot on";
    // The last slot lies far above the count and is emptied all the same.
    EXPECT_TRUE(DirHistory[kLeftSide].entries[49].empty());

    // Runs off what is in the exit chain by now, so that the run at the end of this test meets
    // what is registered from here on.
    RunExitProcs();
    InitMainWindowProcs();
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_EQ(GetDirHistoryPos(side), -1);
        EXPECT_EQ(DirHistory[side].count, 0);
        for (const std::string& e : DirHistory[side].entries)
            EXPECT_TRUE(e.empty());
        EXPECT_EQ(SavedSelection[side].size, 0u);
        EXPECT_TRUE(SavedSelection[side].block.empty());
    }
    fill();
    AddShortcut("C+F5", 905);
    // Frees only the selections here; the histories are left for the exit chain to empty.
    FreeStartupBuffers();
    EXPECT_EQ(SavedSelection[kLeftSide].size, 0u);
    EXPECT_TRUE(SavedSelection[kRightSide].block.empty());
    RunExitProcs();
    EXPECT_EQ(DirHistory[kLeftSide].count, 0);
    EXPECT_TRUE(UserKeyTable.empty()) << "the exit clears the user key table";
    EXPECT_TRUE(DirHistory[kRightSide].entries[0].empty());
}

// The first copy: a test process with the application window (and, when asked, an iconic main
// window). Exit code: 1 the activation with the check value arrived, 2 the main window was
// restored.
TEST(ProgramStartChild, FirstCopy)
{
    // The variable is set only when another test starts this program as its first copy; an
    // ordinary run skips the test.
    const char* mode = std::getenv("KV_FIRST_COPY");
    if (mode == nullptr)
        GTEST_SKIP() << "only run as the first copy";
    // QApplication keeps references to the count and the array, so both are locals that live as
    // long as it does.
    int argc = 1;
    char name[] = "first-copy";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Becomes the exit code. The two signs are separate bits, so 3 would mean that both were seen.
    int seen = 0;
    HWND main = 0;
    // Takes the class and title by which another copy looks for a running one. The message counts
    // only with the right check value, so a stray one leaves the bit unset.
    const HWND appWindow = kvwin::CreateHandle(
        kApplicationClass, kApplicationWindowTitle, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_ACTIVATEINSTANCE && w == 0 && l == kActivateInstanceCheck)
                seen |= 1;
            if (m == WM_USER + 1)
                PostQuitMessage(0);
            return DefWindowProc(h, m, w, l);
        });
    kvwin::ipc::AllowBetweenCopies(WM_ACTIVATEINSTANCE);
    kvwin::ipc::AllowBetweenCopies(WM_USER + 1);  // the test's request to end
    if (std::strcmp(mode, "main") == 0) {
        main = kvwin::CreateHandle(kMainFormClass, "Korvane", nullptr);
        // Minimised on purpose: that it is no longer iconic at the end is the sign that the second
        // copy restored it.
        ShowWindow(main, SW_SHOWMINIMIZED);
    }
    kvwin::ListenForOtherCopies();
    // Written only once the copy is listening, since the other test starts the second copy as soon
    // as it finds this file.
    std::ofstream(std::string(std::getenv("HOME")) + "/first.ready") << "ready";
    // Returns when the request to end arrives and the window procedure posts the quit message.
    QApplication::exec();
    if (main != 0 && !IsIconic(main))
        seen |= 2;
    DestroyWindow(appWindow);
    kvwin::StopListening();
    // Leaves at once with the bits as exit code; returning would let the test framework set a code
    // of its own.
    std::_Exit(seen);
}

class SingleInstance : public ProgramStart {
protected:
    // Runs the first copy, then the program itself as the second copy; answers the first copy's
    // exit code, and whether the second ended by itself in time.
    int RunBoth(const char* mode, bool* secondEnded)
    {
        // The mode travels in the environment and is removed right after the start, so that the
        // second copy does not inherit it.
        setenv("KV_FIRST_COPY", mode, 1);
        // Starts this same test program again, limited to the one test that plays the first copy.
        const kvwin::SpawnResult first = kvwin::SpawnHostProgram(
            {"/proc/self/exe", "--gtest_filter=ProgramStartChild.FirstCopy"}, "");
        unsetenv("KV_FIRST_COPY");
        EXPECT_EQ(first.error, 0u);
        EXPECT_TRUE(WaitForFile(root + "/first.ready"));
        const kvwin::SpawnResult second =
            kvwin::SpawnHostProgram({std::string(KV_PROGRAM_DIR) + "/korvane"}, "");
        EXPECT_EQ(second.error, 0u);
        *secondEnded = kvwin::WaitForProcess(second.process, 20000) == WAIT_OBJECT_0;
        // A value that neither copy uses, so that an exit code which was not filled in is not
        // taken for success.
        DWORD code = 99;
        kvwin::GetProcessExitCode(second.process, &code);
        EXPECT_EQ(code, 0u) << "the second copy ends with exit code 0";
        // A copy that never started has no process id: kill(0) would end this test's whole group.
        const int secondPid = kvwin::ProcessIdOf(second.process);
        if (!*secondEnded && secondPid > 0)
            kill(secondPid, SIGKILL);
        // Ask the first copy to end, as another copy would.
        kvwin::ipc::AllowBetweenCopies(WM_USER + 1);
        // Found by class and title, the same way in which a second copy finds the first.
        const HWND app = kvwin::ipc::FindRemoteWindow(kApplicationClass, kApplicationWindowTitle);
        PostMessage(app, WM_USER + 1, 0, 0);
        // The first copy's code is final only after it has ended, so the wait comes before the
        // reading.
        EXPECT_EQ(kvwin::WaitForProcess(first.process, 20000), WAIT_OBJECT_0);
        kvwin::GetProcessExitCode(first.process, &code);
        return static_cast<int>(code);
    }
};

TEST_F(SingleInstance, SecondCopyActivatesTheFirstAndEnds)
{
    // The single-instance check depends on this setting, and the file bears the name the fixture
    // put into SettingsFilePath. The second copy finds it through the environment it inherits.
    std::ofstream(windows + "/KALDRITH.INI") << "[Configuration]\r\nonlyonce=1\r\n";
    // Both copies inherit this and need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bool ended = false;
    // Exactly 1: this first copy has no main window, so the second can only send the activation
    // message to the application window.
    EXPECT_EQ(RunBoth("app", &ended), 1) << "WM_ACTIVATEINSTANCE with the check value arrived";
    EXPECT_TRUE(ended);
}

TEST_F(SingleInstance, SecondCopyRestoresTheMainWindowAndEnds)
{
    std::ofstream(windows + "/KALDRITH.INI") << "[Configuration]\r\nonlyonce=1\r\n";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bool ended = false;
    // Exactly 2 and not 3: when there is a main window the second copy restores it and sends no
    // activation message with the check value.
    EXPECT_EQ(RunBoth("main", &ended), 2) << "the iconic main window is restored";
    EXPECT_TRUE(ended);
}

}  // namespace
