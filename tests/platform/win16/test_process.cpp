// Starting programs: Windows command-line splitting, arguments that reach the program one by one
// with nothing run through a shell, exit codes, [Programs] and desktop associations.
#include "platform/win16/process.h"
#include "platform/win16/shell.h"
#include "platform/host/hoststate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <optional>

#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// ---- command-line splitting ----

TEST(CommandLine, SplitsByWindowsRules)
{
    // The expected arguments include the program name as the first one, and an empty list stands
    // for a line that names no program at all.
    struct Row {
        const char* line;
        std::vector<std::string> args;
    };
    // Backslashes escape only in front of a quote: 2n of them give n backslashes and leave the
    // quote a delimiter, 2n+1 give n backslashes and a literal quote. So \\"a b" becomes \a b
    // (two, one kept, quoting starts), while \\\"a becomes \"a (three, one kept plus the quote).
    // In a\\b no quote follows, so both stay. Within quotes a doubled quote is one literal quote;
    // an empty pair is an empty argument, and an unclosed quote runs to the end of the line.
    const std::vector<Row> rows = {
        {R"(prog a b)", {"prog", "a", "b"}},
        {R"(  prog   a	b  )", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" -x)", {R"(C:\Program Files\x.exe)", "-x"}},
        {R"("C:\Program Files\x.exe")", {R"(C:\Program Files\x.exe)"}},
        {R"(C:\dir\x.exe "my file.txt")", {R"(C:\dir\x.exe)", "my file.txt"}},
        {R"(p a"b c"d)", {"p", "ab cd"}},
        {R"(p "a""b")", {"p", R"(a"b)"}},
        {R"(p \"a)", {"p", R"("a)"}},
        {R"(p \\"a b")", {"p", R"(\a b)"}},
        {R"(p \\\"a)", {"p", R"(\"a)"}},
        {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},
        {R"(p "")", {"p", ""}},
        {R"(p "unclosed arg)", {"p", "unclosed arg"}},
        {R"(C:\a\b\ c)", {R"(C:\a\b\)", "c"}},
        {R"(p ;$`x`)", {"p", ";$`x`"}},
        {"", {}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].line);
        EXPECT_EQ(kvwin::SplitCommandLine(rows[i].line), rows[i].args);
    }
}

// Only the round trip is checked, not the joined text, so JoinCommandLine may quote more than it
// must as long as SplitCommandLine undoes it.
TEST(CommandLine, JoinGivesTheSameArgumentsBack)
{
    const std::vector<std::vector<std::string>> cases = {
        {"prog", "plain"},
        {R"(C:\Program Files\p.exe)", "two words", R"(a"quote)", R"(trail\)", R"(x\\"y)", ""},
        {"p", R"(C:\dir with blank\)", "\t"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kvwin::SplitCommandLine(kvwin::JoinCommandLine(cases[i])), cases[i]);
    }
}

// ---- starting programs ----

class Processes : public ::testing::Test {
protected:
    // Builds a fresh home for each test and points the desktop's search folders into it, so that
    // the configuration, desktop entries and associations a test writes below root are the ones
    // the code finds.
    void SetUp() override
    {
        world.emplace();
        root = world->Home();
        // The tests rely on these two folders: platform.ini and mimeapps.list are written below
        // config, desktop entries below data/applications.
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        // The system's MIME data stays visible; its applications are not in the way of the test's.
        setenv("XDG_DATA_DIRS", (root + "/sysdata:/usr/share").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "/sysconfig").c_str(), 1);
        fs::create_directories(root + "/config/korvane");
        kvhost::ReloadHostState();  // the drive table of this world: C: is its home
        // A program that writes its arguments, one per line, into the file named first (complete
        // when it appears).
        fs::create_directories(root + "/my prog");
        // Both the folder and the program have a blank in their names, so a test that starts the
        // program by its path also checks that the path stays in one piece.
        dumper = root + "/my prog/dump args";
        // The first argument is the output file; after the shift the rest is printed one per line.
        // The text goes to a .part file that mv renames, so a test that polls for the final name
        // never reads half a file. The exit code is the first remaining argument if it consists of
        // digits, otherwise 0: "7" exits with 7, "two words" with 0.
        std::ofstream(dumper) << "#!/bin/sh\n"
                                 "out=\"$1\"; shift\n"
                                 "printf '%s\\n' \"$@\" > \"$out.part\"\n"
                                 "mv \"$out.part\" \"$out\"\n"
                                 "case \"$1\" in ''|*[!0-9]*) exit 0;; *) exit \"$1\";; esac\n";
        // The temporary stream above is closed at the end of its statement, so the script is
        // complete before it becomes executable and is run.
        fs::permissions(dumper, fs::perms::owner_all);
        world->ReloadHost();
    }
    void TearDown() override { world.reset(); }
    // Reads the dumper's output back, one argument per line, so an argument with a line break in
    // it would come back as two. A missing file gives an empty list, which then fails the
    // comparison with the expected arguments.
    std::vector<std::string> ArgsWritten(const std::string& file)
    {
        std::ifstream in(file);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }
    // Waits up to 20 seconds, reads the exit code and closes the handle, so the caller must not
    // use h afterwards. The checks are EXPECT_ ones because ASSERT_ cannot be used in a function
    // that returns a value.
    DWORD RunToEnd(HANDLE h)
    {
        EXPECT_EQ(kvwin::WaitForProcess(h, 20000), WAIT_OBJECT_0);
        // A start value no test expects: if the exit code cannot be read, the caller's comparison
        // fails too.
        DWORD code = 0xDEAD;
        EXPECT_TRUE(kvwin::GetProcessExitCode(h, &code));
        kvwin::CloseProcessHandle(h);
        return code;
    }
    // Optional, so that the world is made in SetUp and destroyed in TearDown rather than with the
    // fixture object.
    std::optional<kvtest::World> world;
    std::string root, dumper;
};

// Names with blanks, quotes, ";", "$" and "`" reach the program as one argument each, and no
// shell ever sees them (the commands they would run leave no file behind).
TEST_F(Processes, ArgumentsArriveLiterallyWithoutAShell)
{
    const std::string out = root + "/out.txt";
    // A shell would change each of these: split at the blank, run the touch commands, replace
    // $HOME, drop the backslash or expand * to file names. The comparison below therefore fails if
    // a shell handles even one of them.
    const std::vector<std::string> hostile = {
        "two words", "a\"quote", "; touch " + root + "/p1", "$(touch " + root + "/p2)",
        "`touch " + root + "/p3`", "$HOME", "back\\slash", "*"};
    // The dumper takes the output file first, so the hostile arguments begin after it. The first
    // of them is no number, which makes the expected exit code 0.
    std::vector<std::string> argv = {dumper, out};
    argv.insert(argv.end(), hostile.begin(), hostile.end());
    const kvwin::SpawnResult r = kvwin::SpawnHostProgram(argv, "");
    ASSERT_EQ(r.error, 0u);
    EXPECT_EQ(RunToEnd(r.process), 0u);
    EXPECT_EQ(ArgsWritten(out), hostile);
    // The three touch commands name these files; one of them existing would mean that a part of an
    // argument was executed, even if the arguments themselves arrived unchanged.
    for (const char* p : {"/p1", "/p2", "/p3"})
        EXPECT_FALSE(fs::exists(root + p)) << p;
}

TEST_F(Processes, WindowsCommandLineWithQuotedProgramAndPaths)
{
    // HOME is C:, so the program and the output file are reached by Windows paths.
    const std::string line = R"("C:\my prog\dump args" C:\out.txt "C:\my prog\x y.txt" ;$x)";
    const kvwin::SpawnResult r = kvwin::StartWindowsCommand(line, "");
    ASSERT_EQ(r.error, 0u);
    EXPECT_EQ(RunToEnd(r.process), 0u);
    // The quoted Windows path arrives as a host path although no such file exists, so the
    // translation goes by the form of the argument. ;$x is no path and stays as it is. The output
    // file was translated as well, or the dumper could not have written it here.
    EXPECT_EQ(ArgsWritten(root + "/out.txt"),
              (std::vector<std::string>{root + "/my prog/x y.txt", ";$x"}));
}

// A name as the program shows it (a user command's %N) holds a private-use character for each
// character a Windows name cannot hold: the started program gets the real host name.
TEST_F(Processes, ABareNameReachesTheProgramAsTheHostName)
{
    // The private-use characters are U+F000 plus the code of the real one: U+F022 stands for the
    // quote (0x22), U+F05C for the backslash (0x5C). They must be turned back after the line is
    // split and paths are translated; earlier, the quote would count as quoting and the backslash
    // as a separator between folders.
    const std::string line = "\"C:\\my prog\\dump args\" C:\\out.txt a\uF022b back\uF05Cslash \"C:\\x\uF022y.txt\"";
    const kvwin::SpawnResult r = kvwin::StartWindowsCommand(line, "");
    ASSERT_EQ(r.error, 0u);
    EXPECT_EQ(RunToEnd(r.process), 0u);
    EXPECT_EQ(ArgsWritten(root + "/out.txt"),
              (std::vector<std::string>{"a\"b", "back\\slash", root + "/x\"y.txt"}));
}

TEST_F(Processes, ExitCodesAndWaiting)
{
    // After the dumper has shifted the output file away, "7" is its first argument and so becomes
    // the exit code.
    const kvwin::SpawnResult r = kvwin::SpawnHostProgram({dumper, root + "/o", "7"}, "");
    ASSERT_EQ(r.error, 0u);
    // Taken before RunToEnd closes the original handle, so that the checks below reach the ended
    // process through the duplicate alone.
    const HANDLE dup = kvwin::DuplicateProcessHandle(r.process);
    EXPECT_EQ(RunToEnd(r.process), 7u);
    DWORD code = 0;
    EXPECT_TRUE(kvwin::GetProcessExitCode(dup, &code)) << "a duplicate outlives the original";
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(kvwin::CloseProcessHandle(dup));
    // A handle that is already closed is refused: the second close returns FALSE, and a wait on it
    // fails at once instead of timing out.
    EXPECT_FALSE(kvwin::CloseProcessHandle(dup));
    EXPECT_EQ(kvwin::WaitForProcess(dup, 0), WAIT_FAILED);

    // A program that surely still runs during the next checks. It is given by its bare name, so
    // SpawnHostProgram has to find it on the search path.
    const kvwin::SpawnResult s = kvwin::SpawnHostProgram({"sleep", "30"}, "");
    ASSERT_EQ(s.error, 0u);
    // A timeout of 0 only asks for the state. Reading the exit code of a running process succeeds
    // too and gives STILL_ACTIVE, so callers cannot take success alone as a sign that the process
    // has ended.
    EXPECT_EQ(kvwin::WaitForProcess(s.process, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(kvwin::GetProcessExitCode(s.process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    kill(kvwin::ProcessIdOf(s.process), SIGKILL);
    // A process ended by a signal reports 128 plus the signal number, as shells do: 128 + 9 = 137
    // for SIGKILL.
    EXPECT_EQ(RunToEnd(s.process), 128u + SIGKILL);
}

TEST_F(Processes, StartFailuresGiveWindowsErrors)
{
    std::ofstream(root + "/readme.txt") << "text";
    struct Row {
        std::string line;
        DWORD error;
    };
    // Windows error codes: 2 is file not found, for a path, for a bare name and for an empty line
    // alike; 11 is bad format, for readme.txt, which exists but is no program.
    const std::vector<Row> rows = {
        {R"(C:\missing.exe)", 2},
        {"no-such-program-anywhere.exe", 2},
        {R"(C:\readme.txt)", 11},
        {"", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(kvwin::StartWindowsCommand(row.line, "").error, row.error);
    }
    // A start folder that does not exist has its own error, 3 (path not found).
    EXPECT_EQ(kvwin::StartWindowsCommand(dumper, R"(C:\nowhere)").error, 3u);
    // WinExec hands the error back as its result; values above 32 mean that the program was
    // started.
    EXPECT_EQ(WinExec(R"(C:\missing.exe)", 1), 2u);
}

TEST_F(Processes, ProgramsTableAndExeNames)
{
    // The value is itself a command line with a quoted program, so it has to be split like one
    // before it can be run.
    std::ofstream(root + "/config/korvane/platform.ini")
        << "[Programs]\nnotepad=\"" << dumper << "\" " << root << "/np.txt\n";
    // The table's key is notepad: the lookup ignores case and the .EXE ending.
    EXPECT_EQ(kvwin::ProgramsTableCommand("NOTEPAD.EXE"),
              (std::vector<std::string>{dumper, root + "/np.txt"}));
    // Arguments of the call follow those from the table, so the dumper gets np.txt as its output
    // file and then the translated readme.txt, which does not have to exist.
    EXPECT_GT(WinExec(R"(notepad C:\readme.txt)", 1), 32u);
    // WinExec gives no process handle to wait on, so the test polls for the output file: 200 times
    // 50 ms, at most 10 seconds.
    for (int i = 0; i < 200 && !fs::exists(root + "/np.txt"); ++i)
        usleep(50000);  // the started program runs on its own
    EXPECT_EQ(ArgsWritten(root + "/np.txt"), (std::vector<std::string>{root + "/readme.txt"}));
    setenv("SHELL", "/bin/bash", 1);
    // The folder in front of COMMAND.COM does not matter for the lookup. At least three parts are
    // expected because a terminal and its option come before the shell.
    const auto cmd = kvwin::ProgramsTableCommand(R"(C:\WINDOWS\COMMAND.COM)");
    ASSERT_GE(cmd.size(), 3u);
    EXPECT_EQ(cmd.back(), "/bin/bash") << "the user's shell in a terminal";
    // A program without an entry gives an empty command, which is how a caller tells that the
    // table has nothing for it.
    EXPECT_TRUE(kvwin::ProgramsTableCommand("unzip.exe").empty());
    // A Windows name whose Linux program has the name without .exe.
    DWORD error = 0;
    const auto argv = kvwin::HostCommandOf("true.exe /x", &error);
    ASSERT_EQ(argv.size(), 2u);
    // Only the file name is compared, as the folder that holds the program differs between
    // systems. The switch /x must not be taken for a path and translated.
    EXPECT_EQ(fs::path(argv[0]).filename(), "true");
    EXPECT_EQ(argv[1], "/x");
}

// Without $VISUAL and $EDITOR the text editor is the desktop's own program for plain text, run
// directly (xdg-open would end at once, and the watch of a temporary copy would lose the editor).
TEST_F(Processes, TheEditorIsTheDesktopTextEditorItself)
{
    // The values are copied into strings because unsetenv may invalidate the pointers getenv gave.
    // The checks up to the restore at the end are EXPECT_ ones; an ASSERT_ that failed would
    // return before the variables are set again.
    const std::string visual = getenv("VISUAL") ? getenv("VISUAL") : "", editor = getenv("EDITOR") ? getenv("EDITOR") : "";
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    fs::create_directories(root + "/data/applications");
    std::ofstream(root + "/data/applications/kv-edit.desktop")
        << "[Desktop Entry]\nType=Application\nName=E\nExec=\"" << dumper << "\" " << root << "/ed.txt --new %f\n";
    std::ofstream(root + "/config/mimeapps.list") << "[Default Applications]\ntext/plain=kv-edit.desktop;\n";
    // Without a document the %f is dropped and the arguments in front of it stay. What remains is
    // a prefix to which the caller's file can be added.
    EXPECT_EQ(kvwin::ProgramsTableCommand("NOTEPAD.EXE"),
              (std::vector<std::string>{dumper, root + "/ed.txt", "--new"}));
    std::ofstream(root + "/a b;$c.txt") << "x";
    EXPECT_EQ(kvwin::StartWindowsCommand(R"(notepad "C:\a b;$c.txt")", "").error, 0u);
    for (int i = 0; i < 200 && !fs::exists(root + "/ed.txt"); ++i)
        usleep(50000);  // the started program runs on its own
    EXPECT_EQ(ArgsWritten(root + "/ed.txt"), (std::vector<std::string>{"--new", root + "/a b;$c.txt"}));
    // An entry that puts the file before its own arguments is not taken.
    std::ofstream(root + "/data/applications/kv-edit.desktop")
        << "[Desktop Entry]\nType=Application\nName=E\nExec=\"" << dumper << "\" %f --last\n";
    // The file is added at the end of the command, which cannot express an entry with --last after
    // %f, so the lookup falls back to xdg-open. The rewritten entry is noticed without any reload.
    EXPECT_EQ(kvwin::ProgramsTableCommand("notepad"), (std::vector<std::string>{"xdg-open"}));
    // This test writes no platform.ini, so the answer comes from the built-in programs.
    EXPECT_EQ(kvwin::ProgramsTableCommand("I_VIEW32.EXE"), (std::vector<std::string>{"convert"}));
    if (!visual.empty())
        setenv("VISUAL", visual.c_str(), 1);
    if (!editor.empty())
        setenv("EDITOR", editor.c_str(), 1);
}

TEST_F(Processes, DocumentsOpenThroughTheDesktopAssociation)
{
    fs::create_directories(root + "/data/applications");
    std::ofstream(root + "/data/applications/kv-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=V\nExec=\"" << dumper << "\" "
        << root << "/assoc.txt --open %f\n";
    fs::create_directories(root + "/config");
    std::ofstream(root + "/config/mimeapps.list")
        << "[Default Applications]\ntext/plain=kv-viewer.desktop;\n";
    fs::create_directories(root + "/docs");
    std::ofstream(root + "/docs/a b;$c.txt") << "hello";
    const std::string doc = root + "/docs/a b;$c.txt";
    // The document stays one argument in the place of %f, with its blank, semicolon and dollar
    // sign untouched.
    EXPECT_EQ(kvwin::AssociatedCommand(doc, "open"),
              (std::vector<std::string>{dumper, root + "/assoc.txt", "--open", doc}));

    // The name is relative and is looked up in the folder given as the fifth argument, C:\docs.
    EXPECT_GT(ShellExecute(0, "open", "a b;$c.txt", nullptr, R"(C:\docs)", 1), 32u);
    for (int i = 0; i < 200 && !fs::exists(root + "/assoc.txt"); ++i)
        usleep(50000);  // the started program runs on its own; its file appears when it is done
    EXPECT_EQ(ArgsWritten(root + "/assoc.txt"), (std::vector<std::string>{"--open", doc}));

    char found[MAX_PATH];
    EXPECT_EQ(FindExecutable(R"(C:\docs\a b;$c.txt)", nullptr, found), kStartedInstance);
    // FindExecutable gives the program alone, without the arguments of its Exec line, and as a
    // Windows path.
    EXPECT_EQ(std::string(found), R"(C:\my prog\dump args)");
    // Neither the ending nor the bytes suggest plain text, which would lead to the viewer set up
    // above.
    std::ofstream(root + "/docs/x.unknownext-kv") << "\x01\x02\x03";
    EXPECT_EQ(FindExecutable(R"(C:\docs\x.unknownext-kv)", nullptr, found), SE_ERR_NOASSOC);
    // A missing file is reported as such even though its .txt ending has an association.
    EXPECT_EQ(FindExecutable(R"(C:\docs\missing.txt)", nullptr, found), SE_ERR_FNF);
    EXPECT_EQ(ShellExecute(0, "openas", R"(C:\docs\x.unknownext-kv)", nullptr, nullptr, 1),
              SE_ERR_NOASSOC);
}

// ---- desktop entries ----

TEST(DesktopExec, FieldCodesExpandAsTheDesktopEntryRulesSay)
{
    // The values for %c, %i and %k in that order: the entry's name, its icon and the path of its
    // file.
    const kvwin::DesktopEntryFields entry{"Viewer", "viewer-icon", "/apps/v.desktop"};
    struct Row {
        const char* exec;  // the Exec value with its string escapes undone
        const char* file;
        std::vector<std::string> argv;  // empty: not run
        const char* note;
    };
    // In shell code the file name is never pasted in. The code gets "$1" and the name follows as a
    // parameter, after the shell's name, which fills $0: sh -c "prog %f" gives sh, -c, prog "$1",
    // sh, /d/x. Inside single quotes the quotes are closed and reopened around it; inside double
    // quotes a bare $1 is enough. Where no such rewrite is possible, as in code for other
    // interpreters, the result is empty and nothing runs.
    const Row rows[] = {
        {"prog %f", "/d/a b", {"prog", "/d/a b"}, "a file is one argument"},
        {"prog \"%f\"", "/d/a b", {"prog", "/d/a b"}, "quoting is undone first"},
        {"prog %F", "/d/a b", {"prog", "/d/a b"}, "a list of one"},
        {"prog %u", "/d/x", {"prog", "/d/x"}, "a local file as a path"},
        {"prog --file=%f", "/d/a;b", {"prog", "--file=/d/a;b"}, "within an argument: text"},
        {"prog %i %c %k", "/d/x", {"prog", "--icon", "viewer-icon", "Viewer", "/apps/v.desktop", "/d/x"},
         "icon as two arguments, name, entry's file; the file goes last"},
        {"prog %d %D %n %N %v %m %f", "/d/x", {"prog", "/d/x"}, "deprecated codes go"},
        {"prog 100%% %f", "/d/x", {"prog", "100%", "/d/x"}, "%% is a percent sign"},
        {"prog %x %f", "/d/x", {}, "an unknown code makes the line invalid"},
        {"\"/opt/my app/run\" %f", "/d/x", {"/opt/my app/run", "/d/x"}, "a quoted program path"},
        {"prog \"a \\\"q\\\" \\$b \\\\c\" %f", "/d/x", {"prog", "a \"q\" $b \\c", "/d/x"},
         "escapes inside quotes"},
        {"sh -c \"prog %f\"", "/d/x\";touch pwned;\"", {"sh", "-c", "prog \"$1\"", "sh", "/d/x\";touch pwned;\""},
         "a name in shell code goes after it as $1"},
        {"sh -c \"prog %f\"", "/d/it's", {"sh", "-c", "prog \"$1\"", "sh", "/d/it's"}, "a quote in the name"},
        {"/bin/bash -lc \"prog --in=%u\"", "/d/$(id)", {"/bin/bash", "-lc", "prog --in=\"$1\"", "bash", "/d/$(id)"},
         "options before -c"},
        {"env A=1 sh -c \"prog %f\"", "/d/`id`", {"env", "A=1", "sh", "-c", "prog \"$1\"", "sh", "/d/`id`"},
         "a shell behind env"},
        {"sh -c \"p '%f'\"", "/d/'; touch INJECTED; '", {"sh", "-c", "p ''\"$1\"''", "sh", "/d/'; touch INJECTED; '"},
         "a code within single quotes of the code"},
        {"sh -c \"p \\\"%f\\\"\"", "/d/$(touch INJECTED)", {"sh", "-c", "p \"$1\"", "sh", "/d/$(touch INJECTED)"},
         "a code within double quotes of the code"},
        {"sh -c -- \"p %f\"", "/d/x", {"sh", "-c", "--", "p \"$1\"", "sh", "/d/x"}, "-- before the code"},
        {"bash -o errexit -c \"p %f\"", "/d/x", {"bash", "-o", "errexit", "-c", "p \"$1\"", "bash", "/d/x"},
         "an option with a value before -c"},
        {"env -u X sh -c \"p %f\"", "/d/x", {"env", "-u", "X", "sh", "-c", "p \"$1\"", "sh", "/d/x"},
         "env with an option that takes a value"},
        {"nice -n 5 sh -c \"p %f\"", "/d/x", {"nice", "-n", "5", "sh", "-c", "p \"$1\"", "sh", "/d/x"},
         "a shell behind nice"},
        {"setsid -f sh -c \"p %f\"", "/d/x", {"setsid", "-f", "sh", "-c", "p \"$1\"", "sh", "/d/x"},
         "a shell behind setsid"},
        {"nohup env A=1 nice sh -c \"p %f\"", "/d/x",
         {"nohup", "env", "A=1", "nice", "sh", "-c", "p \"$1\"", "sh", "/d/x"}, "launchers in a row"},
        {"xterm -e sh -c \"p %f\"", "/d/x", {"xterm", "-e", "sh", "-c", "p \"$1\"", "sh", "/d/x"},
         "a shell a terminal runs"},
        {"busybox sh -c \"p %f\"", "/d/x", {"busybox", "sh", "-c", "p \"$1\"", "sh", "/d/x"}, "busybox's shell"},
        {"sh -c \"p %f %c\"", "/d/x", {"sh", "-c", "p \"$1\" \"$2\"", "sh", "/d/x", "Viewer"},
         "each value its own parameter"},
        {"sh -c %f", "/d/x", {}, "a name that would be the whole code: not run"},
        {"sh -c \"p %f\" zero", "/d/x", {}, "code with arguments of its own: not run"},
        {"sh -c \"p \\\\%f\"", "/d/x", {}, "a code after a backslash: not run"},
        {"python3 -c \"import sys; p('%f')\"", "/d/x", {}, "an interpreter's code: not run"},
        {"perl -ne \"print '%f'\"", "/d/x", {}, "perl's code: not run"},
        {"/usr/bin/python3.12 -u -c \"p('%f')\"", "/d/x", {}, "an interpreter with its version"},
        {"python3 -c \"import sys; p(sys.argv[1])\" %f", "/d/x", {"python3", "-c", "import sys; p(sys.argv[1])", "/d/x"},
         "the name after an interpreter's code is an argument"},
        {"python3 /opt/app.py --file=%f", "/d/x", {"python3", "/opt/app.py", "--file=/d/x"}, "a script's option"},
        {"env -S \"sh -c 'p %f'\"", "/d/x", {}, "a text env splits into a command line: not run"},
        {"sh -c 'prog \"$1\"' sh %f", "/d/a b", {"sh", "-c", "'prog", "$1'", "sh", "/d/a b"},
         "a standalone code after the code is a positional argument"},
        {"sh script.sh --out=%f", "/d/a b", {"sh", "script.sh", "--out=/d/a b"}, "a script's arguments are no code"},
        {"fish -c \"prog %f\"", "/d/x", {}, "a shell whose quoting differs: not run"},
        {"prog %f", "-rf", {"prog", "./-rf"}, "a relative name is no option"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].note);
        // A refused line and an expected empty list are both an empty vector, so one comparison
        // serves the rows that run and those that must not.
        EXPECT_EQ(kvwin::ExpandDesktopExec(rows[i].exec, rows[i].file, entry), rows[i].argv);
    }
}

TEST_F(Processes, ANameInAShellCommandOfADesktopEntryRunsNothingElse)
{
    fs::create_directories(root + "/data/applications");
    std::ofstream(root + "/config/mimeapps.list")
        << "[Default Applications]\ntext/plain=kv-shell.desktop;\n";
    const std::string docs = root + "/docs";
    fs::create_directories(docs);
    // Exec lines as a desktop file holds them (\\" is a quote inside a quoted argument); setsid
    // waits for its shell (-w), so that the file is written when the run ends.
    const char* execs[] = {
        "sh -c \"printf '%%s' %f > seen.txt\"",
        "sh -c \"printf '%%s' '%f' > seen.txt\"",
        "sh -c \"printf '%%s' \\\\\"%f\\\\\" > seen.txt\"",
        "sh -c -- \"printf '%%s' %f > seen.txt\"",
        "bash -o errexit -c \"printf '%%s' '%f' > seen.txt\"",
        "env -u X sh -c \"printf '%%s' %f > seen.txt\"",
        "nice -n 1 setsid -w sh -c \"printf '%%s' '%f' > seen.txt\"",
    };
    // Names that break out of different places: the first closes double quotes, the third single
    // quotes, and the two substitutions would run both unquoted and inside double quotes. Each is
    // tried with each Exec line, 7 times 4 runs.
    const char* names[] = {"x\";touch INJECTED;\"", "$(touch INJECTED)", "'; touch INJECTED; '", "`touch INJECTED`"};
    for (const char* exec : execs) {
        std::ofstream(root + "/data/applications/kv-shell.desktop")
            << "[Desktop Entry]\nType=Application\nName=S\nExec=" << exec << "\n";
        for (const char* name : names) {
            SCOPED_TRACE(testing::Message() << exec << " with " << name);
            const std::string doc = docs + "/" + name + ".txt";
            std::ofstream(doc) << "hello";
            // Without this, the output of the run before could pass for the output of this one.
            fs::remove(docs + "/seen.txt");
            const std::vector<std::string> argv = kvwin::AssociatedCommand(doc, "open");
            ASSERT_FALSE(argv.empty());
            // The run starts in docs, so the relative names seen.txt and INJECTED end up there.
            const kvwin::SpawnResult r = kvwin::SpawnHostProgram(argv, docs);
            ASSERT_EQ(r.error, 0u);
            ASSERT_EQ(kvwin::WaitForProcess(r.process, 20000), WAIT_OBJECT_0);
            DWORD code = 1;
            kvwin::GetProcessExitCode(r.process, &code);
            EXPECT_EQ(code, 0u);
            std::ifstream seen(docs + "/seen.txt");
            std::stringstream text;
            text << seen.rdbuf();
            // The doubled percent sign in the Exec line reaches printf as %s, without a line
            // break, so the output must equal the path byte for byte.
            EXPECT_EQ(text.str(), doc) << "the shell saw the name as one word";
            EXPECT_FALSE(fs::exists(docs + "/INJECTED")) << "no part of the name ran";
            EXPECT_FALSE(fs::exists(root + "/INJECTED"));
            fs::remove(doc);
        }
    }
}

}  // namespace
