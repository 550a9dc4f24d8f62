// The file-system layer's process and shell calls in both branches: the 32-bit functions through
// the generic thunks and the 16-bit ones of Windows 3.1. Started programs are small scripts that
// write their arguments, so each argument can be checked one by one.
#include "foundation/fileio_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "foundation/thunks.h"
#include "fsworld.h"
#include "platform/host/hostpath.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"

namespace fs = std::filesystem;

namespace {

// ---- pure rules ----

TEST(Shortcuts, LinkNameCase)
{
    // The rows together give the rule: an upper-case .LNK becomes .lnk when the name part has
    // lower-case letters, but README.LNK keeps its case although the folder C:\Desk is mixed. Text
    // after .LNK is cut off, and a path without .LNK comes back unchanged.
    struct Row { const char* in; const char* out; };
    const Row rows[] = {
        {"C:\\Desk\\Readme.LNK", "C:\\Desk\\Readme.lnk"},
        {"C:\\Desk\\README.LNK", "C:\\Desk\\README.LNK"},
        {"C:\\Desk\\Readme.LNK.bak", "C:\\Desk\\Readme.lnk"},
        {"C:\\Desk\\readme.lnk", "C:\\Desk\\readme.lnk"},
        {"C:\\LOWER.DIR\\Mixed.txt", "C:\\LOWER.DIR\\Mixed.txt"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ShortcutLinkName(r.in), r.out) << r.in;
}

TEST(Properties, FolderAndNameSplit)
{
    // A root folder keeps its backslash ("D:\"), a deeper folder loses it ("D:\DIR"). An empty
    // name or an empty folder still counts as a split; only a path with no backslash at all fails,
    // and then the two outputs are not checked.
    struct Row { const char* path; bool ok; const char* folder; const char* name; };
    const Row rows[] = {
        {"D:\\AUTOEXEC.BAT", true, "D:\\", "AUTOEXEC.BAT"},
        {"D:\\DIR\\A.TXT", true, "D:\\DIR", "A.TXT"},
        {"D:\\", true, "D:\\", ""},
        {"\\NAME", true, "", "NAME"},
        {"NOSLASH", false, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        std::string folder, name;
        EXPECT_EQ(SplitPropertiesPath(r.path, folder, name), r.ok);
        if (r.ok) {
            EXPECT_EQ(folder, r.folder);
            EXPECT_EQ(name, r.name);
        }
    }
}

// ---- a world with programs that record their arguments ----

class ShellWorld : public ::testing::TestWithParam<fstest::Mode> {
protected:
    void SetUp() override { Build(GetParam()); }

    // world.Build has to come first, because each later step uses the directories it sets up. The
    // recorder has a blank in both its folder and its file name, so a command line that loses its
    // quotes cannot start it.
    void Build(const fstest::Mode& mode)
    {
        // The recorder writes its arguments, one per line, to $HOME/args.txt (complete when it
        // appears) and exits with the code in $KV_EXIT.
        const std::string recorder = "/my tools/ex it";
        world.Build(mode);
        // Maps the name notepad to the recorder with a leading --np, so the recorded arguments
        // show whether a program was found through this entry or started by its path.
        WritePrivateProfileString("Programs", "notepad", ("\"" + world.home + recorder + "\" --np").c_str(),
                                  "platform.ini");
        setenv("XDG_DATA_DIRS", (world.root + "/sysdata:/usr/share").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (world.root + "/sysconfig").c_str(), 1);
        // The environment outlives a single test in the same process, so the exit code is set back
        // here after a test that changed it.
        setenv("KV_EXIT", "0", 1);
        // The arguments go to args.part first and the file is then renamed, so a reader that waits
        // for args.txt cannot see half of it. Without arguments, printf still writes one empty
        // line.
        world.Write("my tools/ex it",
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/args.part\"\n"
                    "mv \"$HOME/args.part\" \"$HOME/args.txt\"\nexit \"$KV_EXIT\"\n");
        fs::permissions(world.home + recorder, fs::perms::owner_all);
        fs::remove(ArgsFile());
    }

    std::string ArgsFile() const { return world.home + "/args.txt"; }

    // The recorder's arguments once it has written them.
    std::string Args()
    {
        // Waits at most 400 times 50 ms, 20 seconds. If the file never appears the result is an
        // empty string, which differs even from the "\n" of a start without arguments.
        for (int i = 0; i < 400 && !fs::exists(ArgsFile()); ++i)
            usleep(50000);  // the started program runs on its own
        std::ifstream in(ArgsFile());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Removed so that the next call waits for the next program instead of returning these
        // arguments again.
        fs::remove(ArgsFile());
        return text;
    }

    // Waits until the layer says the program has ended.
    bool Ended(HANDLE h)
    {
        // The same limit of 20 seconds; a program that runs longer gives false, so a hanging
        // program fails the test instead of blocking it.
        for (int i = 0; i < 400; ++i) {
            if (!FsProcessRunning(h, false))
                return true;
            usleep(50000);
        }
        return false;
    }

    // A document associated through the XDG data of the world: text/plain opens in the recorder.
    void AssociateText()
    {
        // The desktop entry quotes the recorder's path because of its blanks, and %f stands for
        // the one document. mimeapps.list then makes this entry the default for text/plain.
        fs::create_directories(world.root + "/data/applications");
        std::ofstream(world.root + "/data/applications/kv-recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=R\nExec=\"" << world.home
            << "/my tools/ex it\" %f\n";
        std::ofstream(world.root + "/config/mimeapps.list")
            << "[Default Applications]\ntext/plain=kv-recorder.desktop;\n";
    }

    bool Long() const { return GetParam().longNames; }

    fstest::World world;
};

INSTANTIATE_TEST_SUITE_P(Modes, ShellWorld, ::testing::Values(fstest::kLong, fstest::kDos),
                         fstest::ModeName);

TEST_P(ShellWorld, WinExecSplitsProgramAndParameters)
{
    struct Row {
        const char* line;
        const char* args;
    };
    // A program without parameters is expected as "\n", the empty line printf writes. In the last
    // row the Windows path must reach the program as a host path; @HOME@ holds the place of the
    // world's home directory, known only at run time.
    const Row rows[] = {
        {"\"C:\\my tools\\ex it\" -x", "-x\n"},
        {"\"C:\\my tools\\ex it\"", "\n"},
        {"notepad C:\\readme.txt", "--np\n@HOME@/readme.txt\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        HANDLE h = 0;
        EXPECT_GT(FsWinExec(0, r.line, 1, true, &h), 32);
        ASSERT_NE(h, 0u);
        std::string expected = r.args;
        if (const size_t at = expected.find("@HOME@"); at != std::string::npos)
            expected.replace(at, 6, world.home);
        EXPECT_EQ(Args(), expected);
        EXPECT_TRUE(Ended(h));
        if (Long())
            CloseHandle(h);
    }
    // The value 5 is there to be overwritten: a failed start must set the handle to 0 and return a
    // value that is not above 32.
    HANDLE h = 5;
    EXPECT_EQ(FsWinExec(0, "C:\\nothing\\here.exe x", 1, true, &h), 2);
    EXPECT_EQ(h, 0u);
}

TEST_P(ShellWorld, ExitCodeAndRunningState)
{
    if (!Long())
        GTEST_SKIP() << "exit codes come with the 32-bit functions";
    // Set before the start, since the program takes its environment from this process at that
    // moment.
    setenv("KV_EXIT", "5", 1);
    HANDLE h = 0;
    ASSERT_EQ(FsWinExec(0, "\"C:\\my tools\\ex it\" a", 1, true, &h), 33);
    ASSERT_NE(h, 0u);
    ASSERT_NE(h, kStartedNoHandle);
    EXPECT_EQ(Args(), "a\n");
    // args.txt appears before the script reaches its exit line, so having the arguments does not
    // mean the program has ended. The exit code is read only after this wait.
    EXPECT_TRUE(Ended(h));
    EXPECT_EQ(FsProcessExitCode(h), 5);
    EXPECT_TRUE(CloseHandle(h));
    // A closed handle gives 0, the same as a program that succeeded, so the code must be read
    // before the handle is closed.
    EXPECT_EQ(FsProcessExitCode(h), 0) << "a closed handle";

    // A sleep of 30 seconds is still running at both checks below and outlasts the 20 seconds of
    // Ended, so only the signal can make the later wait succeed.
    ASSERT_EQ(FsShellExecute(0, nullptr, "sleep", "30", nullptr, 1, true, &h), 33);
    EXPECT_TRUE(FsProcessRunning(h, false));
    EXPECT_EQ(FsProcessExitCode(h), 259) << "STILL_ACTIVE";
    kill(kvwin::ProcessIdOf(h), SIGTERM);
    EXPECT_TRUE(Ended(h));
    CloseHandle(h);

    ASSERT_EQ(FsWinExec(0, "\"C:\\my tools\\ex it\"", 1, false, &h), 33);
    EXPECT_EQ(h, kStartedNoHandle) << "started, no handle kept";
    // The result is not needed; the call waits for the recorder and removes its file, so that the
    // program is not still writing when the test ends.
    Args();
}

TEST_P(ShellWorld, DocumentsOpenInTheAssociatedProgram)
{
    AssociateText();
    // Every character that a shell would act on stays inside the one argument.
    const std::string hostName = "a b;$c`d` \"q\".txt";
    world.Write("docs/" + hostName, "hello");
    const std::string doc =
        kvhost::WindowsPathOf(world.home + "/docs/" + hostName).value_or(std::string());
    HANDLE h = 0;
    if (Long()) {
        EXPECT_EQ(StartProcess(0, doc.c_str(), "", "", 1, false, &h), 33);
        EXPECT_EQ(h, kStartedNoHandle);
        EXPECT_EQ(Args(), world.home + "/docs/" + hostName + "\n");
    }
    EXPECT_GT(FsShellExecute(0, "open", doc.c_str(), "", "", 1, true, &h), 32);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Args(), world.home + "/docs/" + hostName + "\n");
    EXPECT_TRUE(Ended(h));
    if (Long()) {
        EXPECT_EQ(FsProcessExitCode(h), 0);
        CloseHandle(h);
    }

    // The extension is unknown and the bytes are not text, so the text/plain association has
    // nothing to match and the start must fail.
    world.Write("docs/data.unknownext-kv", "\x01\x02");
    h = 5;
    const int r = Long() ? StartProcess(0, "C:\\docs\\data.unknownext-kv", "", "", 1, true, &h)
                         : FsShellExecute(0, "open", "C:\\docs\\data.unknownext-kv", "", "", 1, true, &h);
    EXPECT_LE(r, 32);
    EXPECT_EQ(h, 0u);
}

TEST_P(ShellWorld, PrintWithoutHandleGoesThroughTheShell)
{
    if (!Long())
        GTEST_SKIP() << "the 32-bit shell";
    WritePrivateProfileString("Programs", "print", ("\"" + world.home + "/my tools/ex it\" --print").c_str(),
                              "platform.ini");
    world.Write("letter.txt", "x");
    HANDLE h = 5;
    EXPECT_GT(FsShellExecute(0, "print", "C:\\letter.txt", "", "", 1, false, &h), 32);
    // Here a handle of 0 comes with a result above 32, so callers must judge success by the result
    // and not by the handle.
    EXPECT_EQ(h, 0u) << "the shell keeps no handle";
    EXPECT_EQ(Args(), "--print\n" + world.home + "/letter.txt\n");
}

TEST_P(ShellWorld, FileDialogRecords)
{
    std::vector<kvwin::FileDialogRequest> asked;
    std::optional<std::string> answer = "C:\\chosen.bar";
    // The hook captures answer by reference, so each later change of it changes the next reply; an
    // empty optional stands for a cancelled dialog.
    kvwin::SetFileDialogHook([&](const kvwin::FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });
    char path[MAX_PATH];
    for (bool prefer32 : {true, false}) {
        SCOPED_TRACE(prefer32);
        asked.clear();
        // Fills the whole buffer with no terminator. The open dialog must not take its old content
        // as a start name, which the empty startName below confirms.
        std::memset(path, '#', sizeof path);
        answer = "C:\\chosen.bar";
        EXPECT_TRUE(FsOpenFileDialog(path, "*.bar", "Load bar", prefer32));
        EXPECT_STREQ(path, "C:\\chosen.bar");
        std::strcpy(path, "C:\\dir\\old.bar");
        answer.reset();
        EXPECT_FALSE(FsSaveFileDialog(path, "*.bar", nullptr, prefer32));
        EXPECT_STREQ(path, "C:\\dir\\old.bar") << "a cancelled save keeps the path";
        ASSERT_EQ(asked.size(), 2u);
        using Filters = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(asked[0].filters, (Filters{{"*.bar", "*.bar"}}));
        EXPECT_EQ(asked[0].filterIndex, 1u);
        EXPECT_EQ(asked[0].title, "Load bar");
        EXPECT_EQ(asked[0].startName, "");
        EXPECT_EQ(asked[0].flags, 0u);
        EXPECT_EQ(asked[1].startName, "old.bar");
        EXPECT_EQ(asked[1].initialDir, "C:\\dir");
        EXPECT_EQ(asked[1].flags, 6u);
        EXPECT_TRUE(asked[1].save);
    }
    // The hook refers to local variables of this test and must be gone before they are.
    kvwin::SetFileDialogHook(nullptr);
}

TEST_P(ShellWorld, NetworkDesktopShortcutAndTimeServices)
{
    EXPECT_EQ(FsNetConnectDialog(0, 1), Long() ? 0xFFFFFFFFu : 12345u) << "nothing was done";
    EXPECT_EQ(FsNetDisconnectDialog(0, 1), Long() ? 0xFFFFFFFFu : 12345u);

    const BYTE before = Win32Unavailable;
    char desktop[MAX_PATH] = "";
    EXPECT_EQ(FsGetDesktopFolder(0, desktop), Long());
    EXPECT_STREQ(desktop, Long() ? "C:\\Desktop" : "");
    // Written between two calls, so the second answer shows that the setting is read anew:
    // C:\Desktop becomes C:\Bureau, with $HOME seen as C:\. In the 16-bit branch the buffer stays
    // empty.
    std::ofstream(world.root + "/config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
    EXPECT_EQ(FsGetDesktopFolder(0, desktop), Long());
    if (Long())
        EXPECT_STREQ(desktop, "C:\\Bureau");
    EXPECT_EQ(Win32Unavailable, before);

    EXPECT_EQ(MakeShortcut(0, "C:\\a.txt", "C:\\a.lnk"), -2) << "no shortcut library";
    EXPECT_EQ(Win32Unavailable, before) << "the missing library leaves the layer as it was";

    const FILETIME ft{0x256D4000u, 0x01BF53EBu};  // 2000-01-01 00:00:00 UTC
    // The time starts at 1 because the expected result is 0; a function that wrote nothing would
    // be noticed.
    WORD date = 0, time = 1;
    SYSTEMTIME st{};
    EXPECT_EQ(FsFileTimeToDosDateTime(ft, date, time), Long() ? 1u : 0u);
    EXPECT_EQ(FsFileTimeToSystemTime(ft, st), Long() ? 1u : 0u);
    if (Long()) {
        // A DOS date packs the years since 1980 above bit 9, the month above bit 5 and the day
        // below: 20, 1 and 1 give 10240 + 32 + 1 = 10273.
        EXPECT_EQ(date, (20 << 9) | (1 << 5) | 1);
        EXPECT_EQ(time, 0);
        EXPECT_EQ(st.wYear, 2000);
        FILETIME back{};
        EXPECT_EQ(FsSystemTimeToFileTime(st, back), 1u);
        EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
        EXPECT_NE(FsWin32Version(), 0u);
    } else {
        EXPECT_EQ(FsWin32Version(), 0u);
    }
    TIME_ZONE_INFORMATION tz{};
    tz.Bias = 12345;
    const DWORD zone = FsGetTimeZoneInfo(tz);
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // Bias is in minutes and counts west of UTC as positive, while tm_gmtoff is in seconds and
    // counts east: one hour east is 3600 and gives -60. The 16-bit branch must leave the preset
    // 12345 alone.
    EXPECT_EQ(tz.Bias, Long() ? -local.tm_gmtoff / 60 : 12345);
    if (!Long())
        EXPECT_EQ(zone, 0u);
}

// ---- the Properties program's window ----

TEST_P(ShellWorld, PropertiesRequestReachesTheHelperWindow)
{
    struct Seen {
        WPARAM from = 0;
        std::vector<DWORD> kinds;
        std::string data;
        DWORD size = 0;
    } seen;
    LRESULT reply = 0;
    // This window plays the Properties program: it carries the class and title of the real one,
    // records each WM_COPYDATA, and answers with reply, where 0 means the sheet was shown.
    const HWND helper = kvwin::CreateHandle(kPropertiesClass, kPropertiesTitle,
                                            [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_COPYDATA)
            return DefWindowProc(h, msg, w, l);
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        seen.from = w;
        seen.kinds.push_back(static_cast<DWORD>(cds->dwData));
        if (cds->dwData == kPropertiesShow) {
            seen.size = cds->cbData;
            // Copied at once, because the data of WM_COPYDATA is valid only while the message is
            // handled.
            seen.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        }
        return reply;
    });
    const HWND owner = kvwin::CreateHandle("TKORVANE", "Korvane", nullptr);
    EXPECT_TRUE(ShowPropertiesSheet(owner, "D:\\DIR\\A.TXT"));
    EXPECT_EQ(seen.from, owner);
    EXPECT_EQ(seen.size, 6u + 5u + 3u) << "folder + name + 3";
    // The explicit length 13 is needed because the text holds zero bytes: 6 for the folder, 5 for
    // the name and a zero after each. The size above is 14, so the last byte is not compared.
    EXPECT_EQ(seen.data.substr(0, 13), std::string("D:\\DIR\0A.TXT\0", 13));
    EXPECT_FALSE(ShowPropertiesSheet(owner, "NOSLASH"));
    reply = 1;
    EXPECT_FALSE(ShowPropertiesSheet(owner, "D:\\A.TXT")) << "the sheet failed";
    ClosePropertiesHelper(owner);
    EXPECT_EQ(seen.kinds.back(), kPropertiesQuit);
    // The helper must be gone before the next part, which tests the path taken when no such window
    // is found.
    DestroyWindow(helper);

    // Without the window the program is started; it does not exist yet.
    std::string boxText;
    // Replaces the real box, which would wait for a user, and keeps its text for the check. It
    // captures a local string, so it is removed again below.
    kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        boxText = text;
        return IDOK;
    });
    EXPECT_FALSE(ShowPropertiesSheet(owner, "D:\\A.TXT"));
    EXPECT_EQ(boxText, "Program KDPROP32.EXE not found!");
    kvwin::SetMessageBoxHook(nullptr);
    DestroyWindow(owner);
}

}  // namespace
