// The shortcut library through the generic thunks, as the file manager reaches it: each shortcut
// must pass the freedesktop validator and lead to its target, whatever its name holds.
#include "helpers32/kdscut32.h"

#include <gtest/gtest.h>

#include "toolrun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "panels/copyfile.h"
#include "platform/host/hostpath.h"
#include "platform/win16/module.h"
#include "platform/win32/genthunk.h"
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// ---- helpers ----


std::string Quoted(const std::string& path)
{
    // Makes one shell word. Inside single quotes nothing is special but the quote itself, so each
    // one closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadAll(const std::string& path)
{
    // Binary and in one piece, so line ends and any stray bytes reach the checks as they are on
    // disk. A file that cannot be opened gives an empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The keys of a Desktop Entry, values unescaped as a desktop reads them.
std::map<std::string, std::string> EntryKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first = separates key and value, so a name such as key=value.txt stays whole.
        // Lines without one, such as the group header, are passed over.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value;
        const std::string raw = line.substr(eq + 1);
        for (size_t i = 0; i < raw.size(); ++i) {
            // A backslash as the very last character has nothing to escape and is kept as it
            // stands.
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                const char c = raw[++i];
                // An escape outside the four letters gives the character itself, so a doubled
                // backslash becomes one.
                value += c == 'n' ? '\n' : c == 's' ? ' ' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            } else {
                value += raw[i];
            }
        }
        // A line break written raw into a value would start a new line here and could pass as
        // another key. A repeated key is reported, and the later value is kept.
        EXPECT_EQ(keys.count(line.substr(0, eq)), 0u) << "a key twice: " << line;
        keys[line.substr(0, eq)] = value;
    }
    return keys;
}

// Turns each % and its two hex digits into one byte: "100%25" gives "100%". Bytes are not
// interpreted, so UTF-8 names come back unchanged.
std::string PercentDecoded(const std::string& url)
{
    std::string out;
    for (size_t i = 0; i < url.size(); ++i) {
        // Both digits must lie inside the text; a % nearer to the end is copied as it is.
        if (url[i] == '%' && i + 2 < url.size()) {
            out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

// The one argument of an Exec value: the quotes removed, the escapes inside undone, %% as %. A
// program whose path holds a % is started through env (the launcher looks the path up before it
// undoes %%), so that word goes first.
std::string ExecArgument(std::string exec)
{
    // Four characters are removed, "env" and its blank, which leaves the quote in front for the
    // checks below.
    if (exec.rfind("env \"", 0) == 0) {
        EXPECT_NE(exec.find('%'), std::string::npos) << "env only for a path with a %";
        exec.erase(0, 4);
    }
    EXPECT_GE(exec.size(), 2u);
    EXPECT_EQ(exec.front(), '"');
    EXPECT_EQ(exec.back(), '"');
    std::string out;
    // Runs between the two outer quotes. Both a backslash and a % are dropped and the next
    // character is taken as it is, so \$ gives $ and %% gives %. A lone %f would give just f, and
    // the comparison with the host path would fail.
    for (size_t i = 1; i + 1 < exec.size(); ++i) {
        if (exec[i] == '\\')
            ++i;
        else if (exec[i] == '%')
            ++i;
        out += exec[i];
    }
    return out;
}

// Each test gets its own home on drive C: and takes the shortcut library from the build's program
// folder.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.emplace();
        // Set before the functions are bound and before any test loads kdscut32, which is asked
        // for by bare name.
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        FreeWin32Functions();
        InitCall32();
        BindWin32Functions();
        InitWindowsVersionFlags();
        FsSetLongNameMode(true);
        FsForgetFirstUseDeclarations();
    }
    void TearDown() override
    {
        // State kept outside the world is put back first, so the next test does not start with
        // this one's library folder.
        FsForgetFirstUseDeclarations();
        kvwin::SetLibraryFolderForTests("");
        world_.reset();
    }
    std::optional<kvtest::World> world_;
};

// ---- the library's face ----

TEST(ShortcutLibrary, ExportsOnlyItsThreeFunctions)
{
    // nm marks exported functions with T and puts the name last on the line. The list is sorted so
    // that the comparison does not depend on the order nm prints.
    const std::string symbols =
        kvtest::ToolOutput("nm -D --defined-only " + std::string(KV_PROGRAM_DIR) + "/libkdscut32.so");
    std::istringstream lines(symbols);
    std::string line;
    std::vector<std::string> functions;
    while (std::getline(lines, line))
        if (line.find(" T ") != std::string::npos)
            functions.push_back(line.substr(line.rfind(' ') + 1));
    std::sort(functions.begin(), functions.end());
    EXPECT_EQ(functions, (std::vector<std::string>{"CreateShortcut", "DoneOle2", "InitOle2"}));
}

// The number after @ is the size of the parameters in bytes, as in the standard-call naming of
// Win32: two parameters of four bytes make CreateShortcut@8. 7 is no multiple of four, so that
// name must not be found.
TEST_F(Shortcuts, OleAnswersThroughTheThunks)
{
    const DWORD module = LoadLibraryEx32W("kdscut32", 0, 0);
    ASSERT_NE(module, 0u);
    const DWORD init = GetProcAddress32W(module, "InitOle2@0");
    const DWORD done = GetProcAddress32W(module, "DoneOle2@0");
    ASSERT_NE(init, 0u);
    ASSERT_NE(done, 0u);
    // Only two values exist although the call below states three; the expected 0 means the wrong
    // count is refused.
    const std::uintptr_t two[2] = {0, 0};
    const DWORD create = GetProcAddress32W(module, "CreateShortcut@8");
    EXPECT_EQ(CallProc32W(two, 3, create, 0), 0u) << "called with a count other than its own";
    EXPECT_EQ(GetProcAddress32W(module, "CreateShortcut@7"), 0u) << "not a standard-call size";
    EXPECT_EQ(GetProcAddress32W(module, "Missing@0"), 0u);
    // DoneOle2 answers 1 only when an InitOle2 is still open, so the order of these four calls
    // matters: refused, opened, closed, refused again.
    EXPECT_EQ(CallProc32W(nullptr, 0, done, 0), 0u) << "DoneOle2 before any InitOle2";
    EXPECT_EQ(CallProc32W(nullptr, 0, init, 0), 1u);
    EXPECT_EQ(CallProc32W(nullptr, 0, done, 0), 1u);
    EXPECT_EQ(CallProc32W(nullptr, 0, done, 0), 0u);
    FreeLibrary32W(module);
}

// ---- shortcuts that lead to their targets ----

TEST_F(Shortcuts, EveryNameMakesAValidEntryThatLeadsToTheTarget)
{
    struct Row {
        const char* name;
        enum Kind { File, Folder, Program } kind;
    };
    // Each name strains a different layer: % matters to URLs and to Exec, quotes, $ and backticks
    // to Exec quoting, = to the key split and a line break to the line format. Written raw,
    // "new\nline=tool" would add a key named line.
    const Row rows[] = {
        {"plain.txt", Row::File},
        {"with blanks.txt", Row::File},
        {"100% sure.txt", Row::File},
        {"say \"hi\" 'there'.txt", Row::File},
        {"key=value.txt", Row::File},
        {"two\nlines.txt", Row::File},
        {"folder with blanks", Row::Folder},
        {"tool", Row::Program},
        {"run $HOME `id` %f \"q\".sh", Row::Program},
        {"new\nline=tool", Row::Program},
    };
    const std::string home = world_->Home();
    int index = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("row ") + std::to_string(index));
        const std::string host = home + "/targets/" + r.name;
        fs::create_directories(home + "/targets");
        if (r.kind == Row::Folder) {
            fs::create_directories(host);
        } else {
            // Files and programs get the same content; the execute bits set below are what a
            // program has in addition.
            std::ofstream(host) << "#!/bin/sh\n";
            if (r.kind == Row::Program)
                chmod(host.c_str(), 0755);
        }
        const std::optional<std::string> target = kvhost::WindowsPathOf(host);
        ASSERT_TRUE(target);
        // The counter moves on here, so the host path of the same link below uses index - 1.
        const std::string link = "C:\\link" + std::to_string(index++) + ".lnk";
        ASSERT_EQ(MakeShortcut(0, target->c_str(), link.c_str()), 0);
        const std::string linkHost = home + "/link" + std::to_string(index - 1) + ".lnk";
        const std::string text = ReadAll(linkHost);

        // The validator wants the .desktop extension; the content is what it checks.
        const std::string copy = world_->Root() + "/check.desktop";
        // Each row reuses the one copy, hence the overwriting.
        fs::copy_file(linkHost, copy, fs::copy_options::overwrite_existing);
        int status = 0;
        const std::string complaints = kvtest::ToolOutput("desktop-file-validate " + Quoted(copy) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << complaints << text;

        const auto keys = EntryKeys(text);
        // The backslashes must have been doubled in the file. Left single, the \t in C:\targets
        // would be read back as a tab.
        EXPECT_EQ(keys.at("Comment"), *target) << "the description is the target path";
        if (r.kind == Row::Program) {
            EXPECT_EQ(keys.at("Type"), "Application");
            // Must give back the host path byte for byte after both layers are undone, the entry's
            // escapes in EntryKeys and the Exec quoting in ExecArgument.
            EXPECT_EQ(ExecArgument(keys.at("Exec")), host);
            EXPECT_EQ(keys.at("Path"), home + "/targets");
            EXPECT_EQ(keys.count("URL"), 0u);
        } else {
            EXPECT_EQ(keys.at("Type"), "Link");
            EXPECT_EQ(keys.at("URL").rfind("file://", 0), 0u);
            EXPECT_EQ(PercentDecoded(keys.at("URL").substr(7)), host);
            // A second opinion besides the decoder above: gio resolves the URL itself and must
            // find an object of the right type there.
            const std::string type = kvtest::ToolOutput("gio info -a standard::type " + Quoted(keys.at("URL")) + " 2>&1");
            EXPECT_NE(type.find(r.kind == Row::Folder ? "type: directory" : "type: regular"),
                      std::string::npos) << type;
        }
    }
}

// Reaches the shortcut through the file copier, with 4 as the kind of copy. The % in the name must
// arrive in the URL as %25 and decode back to the original path.
TEST_F(Shortcuts, CopyKindFourMakesAValidLink)
{
    const std::string home = world_->Home();
    fs::create_directories(home + "/out");
    std::ofstream(home + "/report 100%.txt") << "r";
    CancelAllQuestions noUser;
    EngineRun run(noUser);
    char target[MAX_PATH] = "C:\\out\\report 100%.lnk";
    ASSERT_EQ(CopyOneFile(run, "C:\\report 100%.txt", target, 4, false, false, nullptr), CopyResult::Copied);
    const std::string copy = world_->Root() + "/kind4.desktop";
    fs::copy_file(home + "/out/report 100%.lnk", copy);
    int status = 0;
    const std::string complaints = kvtest::ToolOutput("desktop-file-validate " + Quoted(copy) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << complaints;
    const auto keys = EntryKeys(ReadAll(copy));
    EXPECT_EQ(PercentDecoded(keys.at("URL").substr(7)), home + "/report 100%.txt");
}

TEST_F(Shortcuts, AnExistingLinkIsReplacedWhole)
{
    const std::string home = world_->Home();
    std::ofstream(home + "/a.txt") << "a";
    // The old text is longer than the new entry, so a write that did not shorten or replace the
    // file would leave part of it at the end.
    std::ofstream(home + "/a.lnk") << "old contents that are longer than the new entry could ever be "
                                      "so that a write in place would leave a tail behind\n";
    ASSERT_EQ(MakeShortcut(0, "C:\\a.txt", "C:\\a.lnk"), 0);
    const std::string text = ReadAll(home + "/a.lnk");
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(text.find("old contents"), std::string::npos);
    // Looks at every name in the home folder, where the link lies, for a leftover work file.
    for (const auto& entry : fs::directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().find(".kdscut"), std::string::npos)
            << "no temporary file is left";
}

// Besides the result of -1, no empty or dangling link may stay behind.
TEST_F(Shortcuts, AMissingTargetMakesNoLink)
{
    EXPECT_EQ(MakeShortcut(0, "C:\\missing.txt", "C:\\m.lnk"), -1);
    EXPECT_FALSE(fs::exists(world_->Home() + "/m.lnk"));
}

}  // namespace
