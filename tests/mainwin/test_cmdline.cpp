// The command line with a real shell: directory words, drives against the allowed ones, md and rd,
// the interpreter's words and redirections in the user's shell (a test terminal from $TERMINAL
// that runs its arguments and leaves a marker), one program started without a shell, names added
// by Ctrl+Enter that never act as shell code, the history keys and the quoting rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/cmdlinetext.h"
#include "mainform_world.h"
#include "mainwin/cmdline.h"
#include "mainwin/cmdunits.h"
#include "mainwin/inplaceedit.h"
#include "panels/dropactions.h"
#include "panels/panelread.h"
#include "platform/host/hostnames.h"
#include "platform/win16/keystate.h"
#include "platform/win16/process.h"
#include "remote/ftpcmds.h"
#include "remote/ftpconnect.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits for a file that a started process writes whole (renamed into place): the process is the
// signal, never a fixed delay.
bool WaitForFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void WriteProgram(const std::string& path, const std::string& script)
{
    std::ofstream(path) << script;
    ::chmod(path.c_str(), 0755);
}

class CmdLine : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        fs::current_path(world.home);
        oldPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        oldShell_ = std::getenv("SHELL") != nullptr ? std::getenv("SHELL") : "";
        marker = world.root + "/terminal-done";
        bin = world.root + "/bin";
        fs::create_directories(bin);
        // The terminal runs what it is given (after -e) without a tty, then leaves its marker.
        WriteProgram(world.root + "/terminal",
                     "#!/bin/sh\n[ \"$1\" = -e ] && shift\n\"$@\" </dev/null\necho \"$?\" > '" + marker +
                         ".tmp'\nmv '" + marker + ".tmp' '" + marker + "'\n");
        setenv("TERMINAL", (world.root + "/terminal").c_str(), 1);
        setenv("SHELL", "/bin/sh", 1);
        setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        for (int key : {VK_SHIFT, VK_CONTROL})
            kvwin::SetKeyDown(key, false);
        setenv("PATH", oldPath_.c_str(), 1);
        if (oldShell_.empty())
            unsetenv("SHELL");
        else
            setenv("SHELL", oldShell_.c_str(), 1);
        unsetenv("TERMINAL");
        AllowedDrives.clear();
        MainFormWorld::TearDown();
    }
    TKORVANE& MakeIn(const std::string& path)
    {
        TKORVANE& f = Make();
        InstallCommandUnits();
        kvwin::ProcessMessages();
        Show(RightPanel, "C:\\");
        Show(LeftPanel, path);
        f.ActivatePanel(LeftPanel);
        return f;
    }
    void Show(PanelSide side, const std::string& path)
    {
        PanelState[side].ListingCheckValue = -1;
        ASSERT_TRUE(ReadPanelDir(path.c_str(), "*.*", side, false, true, false)) << path;
    }
    void Point(PanelSide side, const std::string& name)
    {
        const int index = PanelFileList(side)->FindName(-1, name.c_str());
        ASSERT_GE(index, 0) << name;
        PanelListSetCaret(side, index);
    }
    std::string Cursor(PanelSide side)
    {
        const int index = GetCursorIndex(side);
        char name[MAX_PATH] = "";
        if (index >= 0 && index < PanelFileList(side)->Count())
            PanelFileList(side)->At(index)->GetNameN(name, MAX_PATH - 1);
        return name;
    }
    // Types a line and presses Enter.
    bool Enter(TKORVANE& f, const std::string& line)
    {
        f.CmdLine->SetText(line);
        return ExecuteCommandLine();
    }
    // Types a line for the shell, presses Enter and waits until the terminal has run it.
    void EnterAndWait(TKORVANE& f, const std::string& line)
    {
        fs::remove(marker);
        EXPECT_TRUE(Enter(f, line)) << line;
        ASSERT_TRUE(WaitForFile(marker)) << line;
    }
    std::string marker, bin;
    std::vector<std::string> boxes;

private:
    std::string oldPath_, oldShell_;
};

TEST_F(CmdLine, DirectoryWordsAndDrives)
{
    world.Write("src/inner/x.txt");
    fs::create_directories(world.root + "/d/ddir");
    struct Row {
        const char* typed;
        const char* allowed;
        const char* path;
        const char* cursor;
        bool result;
    };
    const Row rows[] = {
        {"cd..", "", "C:\\src\\", "inner", true},
        {"cd ..", "", "C:\\src\\", "inner", true},
        {"cd\\", "", "C:\\", "", true},
        {"cd ..\\..", "", "C:\\", "src", true},
        {"cd \"C:\\src\"", "", "C:\\src\\", "", true},
        {"cd c:\\missing", "", "C:\\src\\inner\\", "", false},
        {"d:", "", "D:\\", "", false},
        {"d:", "C", "C:\\src\\inner\\", "", false},
        {"cd d:\\ddir", "C", "C:\\src\\inner\\", "", false},
        {"cd D:\\ddir", "CD", "D:\\ddir\\", "", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.typed) + " allowed " + r.allowed);
        TKORVANE& f = MakeIn("C:\\src\\inner\\");
        AllowedDrives = r.allowed;
        EXPECT_EQ(Enter(f, r.typed), r.result);
        EXPECT_EQ(GetPanelFullPath(LeftPanel), std::string(r.path));
        if (*r.cursor != '\0') {
            EXPECT_EQ(Cursor(LeftPanel), r.cursor) << "the cursor is on the directory that was left";
        }
        EXPECT_EQ(f.CmdLine->ItemCount() > 0 ? f.CmdLine->Item(0) : "", r.typed) << "the line goes into the history";
    }
}

TEST_F(CmdLine, MdAndRdMakeAndRemoveDirectories)
{
    world.Write("src/keep.txt");
    TKORVANE& f = MakeIn("C:\\src\\");
    EXPECT_FALSE(Enter(f, "md \"new dir\""));
    kvwin::ProcessMessages();
    EXPECT_TRUE(fs::is_directory(world.home + "/src/new dir"));
    EXPECT_FALSE(Enter(f, "md\\src\\other"));
    EXPECT_TRUE(fs::is_directory(world.home + "/src/other"));
    EXPECT_FALSE(Enter(f, "rd \"new dir\""));
    kvwin::ProcessMessages();
    EXPECT_FALSE(fs::exists(world.home + "/src/new dir"));
    EXPECT_FALSE(Enter(f, "rd keep.txt")) << "not a directory: a beep";
    EXPECT_TRUE(fs::exists(world.home + "/src/keep.txt"));
    EXPECT_TRUE(boxes.empty());
}

// The interpreter's "dir" is the shell's: the line goes to $SHELL -c as typed (here coreutils'
// dir), in the active directory; with Shift the terminal stays open with a shell after it.
TEST_F(CmdLine, DirIntoAFileRunsInTheShellOfTheTerminal)
{
    world.Write("src/a.txt");
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "shift" : "plain");
        fs::remove(world.home + "/src/list.txt");
        TKORVANE& f = MakeIn("C:\\src\\");
        kvwin::SetKeyDown(VK_SHIFT, shift);
        fs::remove(marker);
        f.CmdLine->SetText("dir > list.txt");
        WORD key = VK_RETURN;
        f.FormKeyDown(key, shift ? ssShift : 0);
        EXPECT_EQ(key, 0);
        ASSERT_TRUE(WaitForFile(marker));
        kvwin::SetKeyDown(VK_SHIFT, false);
        EXPECT_EQ(f.CmdLine->Text(), "") << "the line went into the history and the line is empty again";
        EXPECT_NE(ReadAll(world.home + "/src/list.txt").find("a.txt"), std::string::npos);
        EXPECT_EQ(ReadAll(marker), "0\n");
    }
}

// A relative name after "del" becomes the panel's path and the name, one argument of the shell's
// "del" (a test program here), as a host path.
TEST_F(CmdLine, DelGetsTheAbsoluteNameAsOneArgument)
{
    world.Write("work/my file.txt");
    WriteProgram(bin + "/del", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + world.root + "/del-args'\n");
    struct Row {
        const char* typed;
        std::vector<std::string> args;
    };
    const Row rows[] = {
        {"del my file.txt", {world.home + "/work/my file.txt"}},
        {"del /p \"my file.txt\" /q", {"/p", world.home + "/work/my file.txt", "/q"}},
        {"del a.txt /p", {world.home + "/work/a.txt", "/p"}},
        {"del c:\\work\\a.txt", {world.home + "/work/a.txt"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        TKORVANE& f = MakeIn("C:\\work\\");
        EnterAndWait(f, r.typed);
        std::string expected;
        for (const std::string& a : r.args)
            expected += a + "\n";
        EXPECT_EQ(ReadAll(world.root + "/del-args"), expected);
    }
}

TEST_F(CmdLine, NamesAddedByCtrlEnterNeverActAsShellCode)
{
    for (const char* name : {"x;id>pwned", "$(id>pwned)", "it's `id>pwned`", "a\"b&id>pwned"}) {
        SCOPED_TRACE(name);
        std::error_code ec;
        fs::remove_all(world.home + "/src", ec);
        world.Write(std::string("src/") + name, "");
        TKORVANE& f = MakeIn("C:\\src\\");
        // The program shows a character a Windows name cannot hold as a private-use one.
        const std::string shown = kvhost::WindowsNameOf(name);
        Point(LeftPanel, shown);
        f.CmdLine->SetText("dir >");
        WORD key = VK_RETURN;
        f.FormKeyDown(key, ssCtrl);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(f.CmdLine->Text(), "dir >" + QuoteCmdLineName(shown) + " ");
        fs::remove(marker);
        EXPECT_TRUE(ExecuteCommandLine());
        ASSERT_TRUE(WaitForFile(marker));
        EXPECT_FALSE(fs::exists(world.home + "/src/pwned"));
        EXPECT_FALSE(fs::exists(world.home + "/pwned"));
        EXPECT_NE(ReadAll(world.home + "/src/" + name), "") << "dir wrote into the entry named so";
    }
}

// A line without the interpreter's words starts one program, split by the Windows rules; nothing
// in it is shell code.
TEST_F(CmdLine, AProgramLineStartsOneProgramWithoutAShell)
{
    world.Write("src/a.txt");
    const std::string out = world.root + "/rec-args";
    WriteProgram(bin + "/rec", "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + out + ".tmp'\nmv '" + out +
                                   ".tmp' '" + out + "'\n");
    TKORVANE& f = MakeIn("C:\\src\\");
    EXPECT_TRUE(Enter(f, "rec \"a b\" x;y $(id) 'q' c:\\src\\a.txt"));
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(ReadAll(out), world.home + "/src\na b\nx;y\n$(id)\n'q'\n" + world.home + "/src/a.txt\n");
    boxes.clear();
    EXPECT_FALSE(Enter(f, "no-such-program-here x"));
    EXPECT_EQ(boxes.size(), 1u) << "the start error is shown";
}

TEST_F(CmdLine, HistoryCommandsAndKeys)
{
    world.Write("src/name one.txt");
    struct Row {
        const char* text;
        WORD command;  // 2005, 2006, or 0 for Ctrl+Enter
        const char* after;
    };
    const Row rows[] = {
        {"", 2006, "ls -l"},     {"ls -l", 2006, "ls"},  {"ls", 2006, "pwd"},    {"pwd", 2006, "pwd"},
        {"ls", 2005, "ls -l"},   {"ls -l", 2005, "ls -l"}, {"xyz", 2006, "ls -l"}, {"xyz", 2005, "xyz"},
        {"pw", 2005, "ls"},      {"p", 0, "pwd"},        {"ls ", 0, "ls \"name one.txt\" "},
        {"copy ", 0, "copy \"name one.txt\" "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.command));
        TKORVANE& f = MakeIn("C:\\src\\");
        for (const char* entry : {"ls -l", "ls", "pwd"})
            f.CmdLine->AddItem(entry);
        Point(LeftPanel, "name one.txt");
        f.CmdLine->SetText(r.text);
        if (r.command != 0) {
            f.ExecuteCommand(r.command, 0);
        } else {
            WORD key = 'J';
            f.FormKeyDown(key, ssCtrl);
        }
        EXPECT_EQ(f.CmdLine->Text(), r.after);
    }
    TKORVANE& f = MakeIn("C:\\src\\");
    f.CmdLine->AddItem("first");
    WORD key = VK_DOWN;
    CmdLineHistoryKey(key, false);
    EXPECT_EQ(key, 0) << "the key is consumed";
    EXPECT_EQ(f.CmdLine->Text(), "first");
}

// Command 2019 appends the panel's path quoted; the line then changes to it.
TEST_F(CmdLine, ThePathAppendedByItsCommandLeadsBackThere)
{
    world.Write("a b$c/x.txt");
    TKORVANE& f = MakeIn("C:\\a b$c\\");
    f.CmdLine->SetText("cd ");
    f.ExecuteCommand(2019, 0);
    EXPECT_EQ(f.CmdLine->Text(), "cd \"C:\\a b$c\\\\\"");
    const std::string line = f.CmdLine->Text();
    Show(LeftPanel, "C:\\");
    EXPECT_TRUE(Enter(f, line));
    EXPECT_EQ(GetPanelFullPath(LeftPanel), std::string("C:\\a b$c\\"));
}

// A drop onto the command line adds the entry's 8.3 name (with Shift after the panel's path),
// quoted when a shell would read it; the shell then writes into one file of that name.
TEST_F(CmdLine, ADropOntoTheLineQuotesWhatItAdds)
{
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "shift" : "plain");
        std::error_code ec;
        fs::remove_all(world.home + "/src dir", ec);
        world.Write("src dir/$(id>pwned)&x", "");
        TKORVANE& f = MakeIn("C:\\src dir\\");
        Point(LeftPanel, kvhost::WindowsNameOf("$(id>pwned)&x"));
        char alias[MAX_PATH] = "";
        PanelFileList(LeftPanel)->At(GetCursorIndex(LeftPanel))->GetSecondName(alias);
        f.CmdLine->SetText("dir >");
        kvwin::SetKeyDown(VK_SHIFT, shift);
        DropOnCommandLine();
        kvwin::SetKeyDown(VK_SHIFT, false);
        const std::string piece = (shift ? std::string(GetPanelPathShort(LeftPanel)) : std::string()) + alias;
        EXPECT_EQ(f.CmdLine->Text(), "dir >" + QuoteCmdLineName(piece) + " ");
        EXPECT_NE(f.CmdLine->Text().find('"'), std::string::npos) << "the piece is quoted";
        fs::remove(marker);
        EXPECT_TRUE(ExecuteCommandLine());
        ASSERT_TRUE(WaitForFile(marker));
        EXPECT_FALSE(fs::exists(world.home + "/src dir/pwned"));
        // A path with a drive reaches the shell as the host path of the entry; a bare 8.3 name
        // stays that name, one word.
        const std::string written = shift ? "$(id>pwned)&x" : kvhost::HostNameOf(alias);
        EXPECT_NE(ReadAll(world.home + "/src dir/" + written), "") << "dir wrote into one file of that name";
    }
}

// A line of a connection panel, and "PUT ..." while the other panel is one, go to the connection
// (seen as the calls its transport gets); "cd" with a drive leaves a connection panel for the
// local folder.
TEST_F(CmdLine, ConnectionLinesGoToTheConnections)
{
    world.Write("src/x.txt");
    world.Write("a.txt", "up");
    world.Write("served/pub/r.txt");
    // The connections' part of the program's start, as the program runs it.
    InstallRemoteSeams();
    static kvtest::RecordingTransport* transport = nullptr;
    const std::string served = world.home + "/served";
    SetTransportFactory([served](TransportKind) {
        auto made = std::make_unique<kvtest::RecordingTransport>(served);
        transport = made.get();
        return std::unique_ptr<TProtoFtp>(std::move(made));
    });
    struct Row {
        const char* remoteSide;  // "active", "other"
        const char* text;        // "@" stands for the connection's drive
        bool typed;              // typed on the command line, else handed in (the path bar)
        const char* sent;        // the transport's call for the line; "" when none
        bool readsLocal;
    };
    const Row rows[] = {
        {"active", "ls", true, "SendCommand ls", false},
        {"active", "cd @:/pub", false, "SetDirectory /pub", false},
        {"active", "cd C:\\src", false, "", true},
        {"active", "cd C:\\src", true, "", true},
        {"active", "  cd  C:\\src", true, "", true},
        {"other", "put a.txt", false, "PutFile C:\\a.txt a.txt", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.remoteSide) + " " + r.text + (r.typed ? " (typed)" : ""));
        TKORVANE& f = MakeIn("C:\\");
        const PanelSide side = std::string(r.remoteSide) == "active" ? LeftPanel : RightPanel;
        ASSERT_TRUE(OpenUrlInPanel(f.Handle(), "ftp://me@host/pub", side));
        ASSERT_TRUE(PanelIsRemote(side));
        kvwin::ProcessMessages();
        ASSERT_GE(PanelFileList(side)->FindName(-1, "r.txt"), 0) << "the panel shows the server's folder";
        ASSERT_NE(transport, nullptr);
        transport->calls.clear();
        std::string text = r.text;
        if (const size_t at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, 1, GetPanelPath(side)[0]);
        const bool result = r.typed ? Enter(f, text) : ExecuteCommandLine(text.c_str());
        std::vector<std::string> sent;
        for (const std::string& call : transport->calls)
            if (call.rfind("SendCommand", 0) == 0 || call.rfind("SetDirectory", 0) == 0 || call.rfind("PutFile", 0) == 0)
                sent.push_back(call);
        EXPECT_EQ(sent, *r.sent != '\0' ? std::vector<std::string>{r.sent} : std::vector<std::string>{});
        EXPECT_EQ(result, r.readsLocal);
        if (r.readsLocal)
            EXPECT_EQ(GetPanelFullPath(LeftPanel), std::string("C:\\src\\"));
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        transport = nullptr;
    }
    SetTransportFactory(nullptr);
}

// A path typed into the path bar changes the panel through the line's "cd": runs of separators
// become one, a leading "//" is a network path.
TEST_F(CmdLine, APathTypedIntoThePathBarGoesThroughCd)
{
    world.Write("src/inner/x.txt");
    struct Row {
        const char* typed;
        const char* path;
        bool stays;
    };
    const Row rows[] = {
        {"C:\\src//inner", "C:\\src\\inner\\", false},
        {"C:\\\\src\\\\", "C:\\src\\", false},
        {"..", "C:\\", false},
        {"C:\\src\\missing", "C:\\src\\", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        TKORVANE& f = MakeIn("C:\\src\\");
        f.ExecuteCommand(2912, 0);
        ASSERT_EQ(InplaceEditMode, kPathBarEdit);
        TGoingOffReason reason = TGoingOffReason::Enter;
        bool allowExit = true;
        FinishInplaceEdit(f, reason, r.typed, false, allowExit);
        EXPECT_EQ(allowExit, !r.stays);
        EXPECT_EQ(GetPanelFullPath(LeftPanel), std::string(r.path));
        f.W_InPlaceEdit->Hide();
    }
}

TEST(CmdLineText, QuotingAndTheShellsText)
{
    struct Quote {
        const char* name;
        const char* quoted;
    };
    const Quote quotes[] = {
        {"plain.txt", "plain.txt"},        {"a b", "\"a b\""},           {"C:\\x\\", "\"C:\\x\\\\\""},
        {"x;y", "\"x;y\""},                {"a\"b", "\"a\\\"b\""},        {"%PATH%", "\"%PATH%\""},
        {"", "\"\""},                      {"grüße-1,2+3@h:x", "grüße-1,2+3@h:x"},
    };
    for (const Quote& q : quotes) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(QuoteCmdLineName(q.name), q.quoted);
        const std::vector<std::string> split = kvwin::SplitCommandLine(std::string("p ") + q.quoted);
        ASSERT_EQ(split.size(), 2u);
        EXPECT_EQ(split[1], q.name) << "the Windows split gives the name back";
        EXPECT_EQ(UnquoteCmdLineText(q.quoted), q.name);
    }
    struct Shell {
        const char* line;
        const char* shell;
    };
    const Shell lines[] = {
        {"dir > \"x;id>pwned\" ", "dir > 'x;id>pwned' "},
        {"echo \"it's\"|wc", "echo 'it'\\''s'|wc"},
        {"a $HOME \"b\"\"c\" \"open", "a $HOME 'b\"c' 'open'"},
        {"echo \"a\\\"b\"", "echo 'a\"b'"},
    };
    for (const Shell& s : lines)
        EXPECT_EQ(ShellTextOfCmdLine(s.line), s.shell) << s.line;
}

// A quoted span the command line unquotes reads as a program reads the same argument, the
// backslashes before a "" inside quotes too.
TEST(CmdLineText, UnquotingReadsAsTheWindowsSplit)
{
    struct Row {
        const char* text;
        const char* read;
    };
    const Row rows[] = {
        {R"("a\\""b")", R"(a\"b)"},  // 2n backslashes, then "" inside quotes: n backslashes and a quote
        {R"("c\\\"d")", R"(c\"d)"},  // 2n+1 backslashes: n backslashes and a literal quote
        {R"("e""f")", R"(e"f)"},     // "" inside quotes: one quote
        {R"("g\\")", R"(g\)"},       // 2n backslashes before the closing quote: n backslashes
        {R"("h\i j")", R"(h\i j)"},  // other backslashes and blanks stand
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(UnquoteCmdLineText(r.text), r.read);
        const std::vector<std::string> split = kvwin::SplitCommandLine(std::string("p ") + r.text);
        ASSERT_EQ(split.size(), 2u);
        EXPECT_EQ(split[1], r.read);
    }
}

}  // namespace
