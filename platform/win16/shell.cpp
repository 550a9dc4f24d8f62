// KERNEL's WinExec and SHELL's ShellExecute and FindExecutable on Linux.
//
// Nothing here runs a shell: every command becomes an argv that posix_spawn starts. Desktop
// entries are read as the XDG desktop rules lay them out (mimeapps.list defaults, then the
// mimeinfo.cache lists, for the file's MIME type and then its parent types); their Exec line is
// split by the desktop-entry quoting rules and its field codes are filled in with the file as one
// argument. An entry may run a shell itself (sh -c "prog %f"): the name then goes as an argument
// after the code, which refers to it as "$1", so that no file name becomes code; an interpreter's
// or another shell's code with a field code in it is not run at all.
#include "platform/win16/shell.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/userstate.h"

namespace {

// ---- file-local helpers ----

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}


bool IsRegularFile(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A program is an executable file that the kernel can start: an ELF image or a script with "#!".
// The execute bit alone is not enough, since FAT and network mounts set it on every file.
bool IsProgramFile(const std::string& path)
{
    if (!IsRegularFile(path) || access(path.c_str(), X_OK) != 0)
        return false;
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    return (in.gcount() >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) ||
           (in.gcount() >= 2 && head[0] == '#' && head[1] == '!');
}

std::string FindInPath(const std::string& name)
{
    for (const std::string& dir : SplitList(Env("PATH"), ':')) {
        const std::string candidate = dir + "/" + name;
        if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

std::string BaseNameOf(const std::string& windowsName)
{
    const size_t cut = windowsName.find_last_of("\\/:");
    return cut == std::string::npos ? windowsName : windowsName.substr(cut + 1);
}

std::string WithoutExeExtension(const std::string& name)
{
    const std::string lower = kvwin::LowerText(name);
    for (const char* ext : {".exe", ".com"}) {
        const size_t n = std::strlen(ext);
        if (lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0)
            return name.substr(0, name.size() - n);
    }
    return name;
}

// A Windows path (with or without a drive) as a host path; relative paths keep being relative
// to the current directory, with "/" for "\".
std::string HostPathOfName(const std::string& windowsPath)
{
    const std::string host = kvwin::HostArgument(windowsPath);
    if (host != windowsPath)
        return host;
    std::string h = windowsPath;
    for (char& c : h)
        if (c == '\\')
            c = '/';
    return h;
}

// A bare program name (no folder, no drive) is looked for as Windows looks for a program it
// starts: in the folder of the running program, then along the search path; a name with ".exe"
// or ".com" is also tried without it. "" when none of them holds the program.
std::string FindBareProgram(const std::string& name)
{
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos)
        return std::string();
    char self[MAX_PATH] = {};
    GetModuleFileName(0, self, MAX_PATH);
    std::string folder = HostPathOfName(self);
    folder = folder.substr(0, folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/'));
    for (const std::string& candidate : {name, WithoutExeExtension(name)}) {
        if (!folder.empty() && IsProgramFile(folder + "/" + candidate))
            return folder + "/" + candidate;
        const std::string found = FindInPath(candidate);
        if (!found.empty())
            return found;
    }
    return std::string();
}

// The terminal program: platform.ini [Programs] terminal= (its first word), else $TERMINAL, else
// the desktop's x-terminal-emulator, else xterm. It is started as "terminal -e program args".
std::string TerminalProgram()
{
    const std::vector<std::string> set = kvwin::SplitCommandLine(kvwin::detail::PlatformSetting("Programs", "terminal"));
    if (!set.empty() && !set[0].empty())
        return set[0];
    const std::string t = Env("TERMINAL");
    if (!t.empty())
        return t;
    return FindInPath("x-terminal-emulator").empty() ? "xterm" : "x-terminal-emulator";
}

// ---- desktop entries ----

std::vector<std::string> DataDirs()
{
    std::vector<std::string> dirs;
    const std::string home = Env("XDG_DATA_HOME");
    dirs.push_back(!home.empty() ? home : Env("HOME") + "/.local/share");
    const std::string sys = Env("XDG_DATA_DIRS");
    for (const std::string& d : SplitList(sys.empty() ? "/usr/local/share:/usr/share" : sys, ':'))
        dirs.push_back(d);
    return dirs;
}

std::vector<std::string> ConfigDirs()
{
    std::vector<std::string> dirs;
    const std::string home = Env("XDG_CONFIG_HOME");
    dirs.push_back(!home.empty() ? home : Env("HOME") + "/.config");
    const std::string sys = Env("XDG_CONFIG_DIRS");
    for (const std::string& d : SplitList(sys.empty() ? "/etc/xdg" : sys, ':'))
        dirs.push_back(d);
    return dirs;
}

// The desktop ids listed for a MIME type under one group of a key file.
std::vector<std::string> ListedIds(const std::string& file, const char* group,
                                   const std::string& mime)
{
    std::ifstream in(file);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == std::string("[") + group + "]";
            continue;
        }
        if (inGroup && line.compare(0, mime.size() + 1, mime + "=") == 0)
            return SplitList(line.substr(mime.size() + 1), ';');
    }
    return {};
}

// The file of a desktop id: "a-b.desktop" may also be "a/b.desktop" below applications/.
std::string DesktopFileOf(const std::string& id)
{
    for (const std::string& dir : DataDirs()) {
        std::string rel = id;
        for (;;) {
            const std::string path = dir + "/applications/" + rel;
            if (IsRegularFile(path))
                return path;
            const size_t dash = rel.find('-');
            if (dash == std::string::npos)
                break;
            rel[dash] = '/';
        }
    }
    return std::string();
}

struct DesktopEntry {
    std::string exec;
    kvwin::DesktopEntryFields fields;
    bool terminal = false;
    bool usable = false;
};

// Undoes the escapes of a string value: \s \n \t \r \\. Any other backslash stays for the
// quoting rules of the Exec line, which come after.
std::string UnescapeString(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += value.substr(i, 2); break;
        }
        ++i;
    }
    return out;
}

DesktopEntry ReadDesktopEntry(const std::string& path, const std::string& action)
{
    DesktopEntry e;
    e.fields.location = path;
    std::ifstream in(path);
    std::string line;
    const std::string wanted = action.empty() ? "[Desktop Entry]" : "[Desktop Action " + action + "]";
    std::string group;
    bool hidden = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            group = line;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        const bool main = group == "[Desktop Entry]";
        if (main && key == "Hidden" && value == "true")
            hidden = true;
        if (main && key == "Terminal")
            e.terminal = value == "true";
        if (main && key == "Name")
            e.fields.name = UnescapeString(value);
        if (main && key == "Icon")
            e.fields.icon = UnescapeString(value);
        if (group == wanted && key == "Exec")
            e.exec = UnescapeString(value);
    }
    e.usable = !hidden && !e.exec.empty();
    return e;
}

// Splits an Exec value (its string escapes undone): blanks separate, double quotes group, and
// inside quotes a backslash escapes one of " ` $ \. The quoting is undone before field codes
// are expanded, as the rules say.
std::vector<std::string> SplitExec(const std::string& exec)
{
    std::vector<std::string> args;
    std::string arg;
    bool quoted = false, any = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size() &&
            std::strchr("\"`$\\", exec[i + 1]) != nullptr) {
            arg += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t' || c == '\n') && !quoted) {
            if (any || !arg.empty())
                args.push_back(arg);
            arg.clear();
            any = false;
        } else {
            arg += c;
        }
    }
    if (any || !arg.empty())
        args.push_back(arg);
    return args;
}

// How an Exec line's program treats a text around a field code.
enum class CommandKind {
    Program,      // an argument is an argument
    PosixShell,   // the argument after -c is shell code, which can take the file as "$1"
    OtherShell,   // shell code with other quoting rules: no field code may be in it
    Interpreter,  // code after -c, -e and the like: no field code may be in it
    Unknown,      // a command line split by env -S: no field code may be inside a text
};

std::string BaseName(const std::string& program) { return program.substr(program.rfind('/') + 1); }

CommandKind KindOfProgram(const std::string& program)
{
    const std::string base = BaseName(program);
    for (const char* shell : {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash", "yash", "posh", "busybox"})
        if (base == shell)
            return CommandKind::PosixShell;
    for (const char* shell : {"csh", "tcsh", "fish", "rc", "es", "nu", "elvish", "xonsh", "pwsh"})
        if (base == shell)
            return CommandKind::OtherShell;
    // An interpreter's name may carry its version (python3, python3.12, lua5.4).
    for (const char* language : {"python", "pypy", "perl", "ruby", "node", "nodejs", "php", "lua", "luajit",
                                 "tclsh", "wish", "julia", "Rscript", "deno", "bun", "osascript"})
        if (base.starts_with(language) &&
            base.find_first_not_of("0123456789.", std::string_view(language).size()) == std::string::npos)
            return CommandKind::Interpreter;
    return CommandKind::Program;
}

bool IsFieldCode(const std::string& a) { return a == "%f" || a == "%F" || a == "%u" || a == "%U"; }
bool OptionLike(const std::string& a) { return a.size() > 1 && (a[0] == '-' || a[0] == '+'); }

// The index after the options of a program that only starts another (env, nice, setsid, nohup),
// with the options that take a value of their own. -1 for env -S, which splits a text of its own
// into a command line.
long SkipLauncher(const std::vector<std::string>& args, size_t i)
{
    const std::string base = BaseName(args[i]);
    const bool env = base == "env", nice = base == "nice";
    if (!env && !nice && base != "setsid" && base != "nohup")
        return static_cast<long>(i);
    for (++i; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--")
            return static_cast<long>(i + 1);
        if (env && (a.starts_with("-S") || a.starts_with("--split-string")))
            return -1;
        const bool withValue = (env && (a == "-u" || a == "-C" || a == "--unset" || a == "--chdir")) ||
                               (nice && (a == "-n" || a == "--adjustment"));
        if (withValue)
            ++i;
        else if (!(a.size() > 1 && a[0] == '-') && !(env && a.find('=') != std::string::npos))
            return static_cast<long>(i);
    }
    return static_cast<long>(i);
}

// The program an Exec line runs: after launchers, and a shell or interpreter that a program
// runs (a terminal's "-e sh -c ..."). kind receives what it is.
size_t ProgramOf(const std::vector<std::string>& args, CommandKind& kind)
{
    size_t i = 0;
    for (;;) {
        const long next = SkipLauncher(args, i);
        if (next < 0) {
            kind = CommandKind::Unknown;
            return i;
        }
        if (static_cast<size_t>(next) == i || static_cast<size_t>(next) >= args.size())
            break;
        i = static_cast<size_t>(next);
    }
    if (i >= args.size()) {
        kind = CommandKind::Program;
        return i;
    }
    kind = KindOfProgram(args[i]);
    for (size_t j = i + 1; kind == CommandKind::Program && j < args.size(); ++j)
        if (KindOfProgram(args[j]) != CommandKind::Program) {
            i = j;
            kind = KindOfProgram(args[j]);
        }
    // busybox runs the shell named after it.
    if (BaseName(args[i]) == "busybox" && i + 1 < args.size() && KindOfProgram(args[i + 1]) == CommandKind::PosixShell)
        ++i;
    return i;
}

// The index of the argument that holds the code of `shell ... -c ... code` (-c anywhere among
// the shell's options, "-o x" taking its value, "--" or "-" before the code), or 0 for none.
size_t ShellCodeArgument(const std::vector<std::string>& args, size_t program)
{
    bool code = false;
    for (size_t i = program + 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--" || a == "-")
            return code && i + 1 < args.size() ? i + 1 : 0;
        if (!OptionLike(a))
            return code ? i : 0;  // without -c: a script file, whose arguments are no code
        if (a == "--rcfile" || a == "--init-file") {
            ++i;
        } else if (!a.starts_with("--")) {
            if (a[0] == '-' && a.find('c') != std::string::npos)
                code = true;
            if (a.back() == 'o' || a.back() == 'O')
                ++i;  // -o option, +O shopt: the next word is its value
        }
    }
    return 0;
}

// The index of the code of an interpreter (`python3 -c code`, `perl -ne code`, `node --eval
// code`, `php -r code`), or 0 for none.
// Options that take a value (python3 -X dev) make the end of the options hard to tell, so the
// whole line is looked at: a script's own "-c" argument counts as well, which only refuses more.
size_t InterpreterCodeArgument(const std::vector<std::string>& args, size_t program)
{
    for (size_t i = program + 1; i + 1 < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--eval" || a == "--print" || a == "-Command" || a == "-command")
            return i + 1;
        if (a.size() > 1 && a[0] == '-' && a[1] != '-' && std::strchr("ceEpr", a.back()) != nullptr)
            return i + 1;
    }
    return 0;
}

// Whether a text holds a field code other than %%.
bool HasFieldCode(const std::string& a)
{
    for (size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == '%') {
            if (a[i + 1] != '%')
                return true;
            ++i;
        }
    return false;
}

// The value of a field code within a text; nullopt for a code the rules do not know, "" with
// removed set for a deprecated code (and %i within a word), which goes.
std::optional<std::string> FieldValue(char c, const std::string& file, const kvwin::DesktopEntryFields& entry,
                                      bool& removed, bool& isFile)
{
    removed = false;
    isFile = c == 'f' || c == 'F' || c == 'u' || c == 'U';
    if (isFile)
        return file;
    if (c == 'c')
        return entry.name;
    if (c == 'k')
        return entry.location;
    if (c != '\0' && std::strchr("dDnNvmi", c) != nullptr) {
        removed = true;
        return std::string();
    }
    return std::nullopt;
}

// A text with its field codes filled in as plain text (an argument of the program, never code).
std::optional<std::string> ExpandText(const std::string& a, const std::string& file,
                                      const kvwin::DesktopEntryFields& entry, bool& fileUsed)
{
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != '%' || i + 1 >= a.size()) {
            out += a[i];
            continue;
        }
        const char c = a[++i];
        if (c == '%') {
            out += '%';
            continue;
        }
        bool removed = false, isFile = false;
        const std::optional<std::string> value = FieldValue(c, file, entry, removed, isFile);
        if (!value)
            return std::nullopt;
        fileUsed = fileUsed || isFile;
        out += *value;
    }
    return out;
}

// The code of a POSIX shell with each field code turned into a reference to a positional
// parameter ("$1", "$2"...), whose values go as separate arguments after the code: the values
// never become part of the code. The reference is written for where it stands: "$1" outside
// quotes, $1 within double quotes, '"$1"' within single quotes. nullopt when the code cannot
// take one there (after a backslash) or the code is unknown.
std::optional<std::string> CodeWithParameters(const std::string& code, const std::string& file,
                                              const kvwin::DesktopEntryFields& entry,
                                              std::vector<std::string>& values, bool& fileUsed)
{
    enum class Quote { None, Single, Double } quote = Quote::None;
    std::string out;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '%' && i + 1 < code.size()) {
            const char f = code[++i];
            if (f == '%') {
                out += '%';
                continue;
            }
            bool removed = false, isFile = false;
            const std::optional<std::string> value = FieldValue(f, file, entry, removed, isFile);
            if (!value)
                return std::nullopt;
            if (removed)
                continue;
            fileUsed = fileUsed || isFile;
            const auto known = std::find(values.begin(), values.end(), *value);
            const size_t n = static_cast<size_t>(known - values.begin()) + 1;
            if (known == values.end())
                values.push_back(*value);
            const std::string ref = "$" + std::to_string(n);  // at most three values: one digit
            out += quote == Quote::None ? "\"" + ref + "\"" : quote == Quote::Double ? ref : "'\"" + ref + "\"'";
            continue;
        }
        out += c;
        if (quote != Quote::Single && c == '\\' && i + 1 < code.size()) {
            if (code[i + 1] == '%')
                return std::nullopt;
            out += code[++i];
        } else if (quote == Quote::None && (c == '\'' || c == '"')) {
            quote = c == '\'' ? Quote::Single : Quote::Double;
        } else if ((quote == Quote::Single && c == '\'') || (quote == Quote::Double && c == '"')) {
            quote = Quote::None;
        }
    }
    return out;
}

// Where a field code may not stand in an Exec line that runs code: 0 for none, else the index
// of the code argument of a POSIX shell whose field codes become parameters. Refused (false)
// when a file name would become code or the code cannot take it.
bool FindCodeArgument(const std::vector<std::string>& args, size_t& codeArg, size_t& program)
{
    codeArg = 0;
    CommandKind kind = CommandKind::Program;
    program = ProgramOf(args, kind);
    switch (kind) {
    case CommandKind::Program:
        return true;
    case CommandKind::Unknown:
        // env -S splits a text into a command line of its own: no field code inside a text.
        return std::none_of(args.begin() + static_cast<long>(program), args.end(),
                            [](const std::string& a) { return !IsFieldCode(a) && HasFieldCode(a); });
    case CommandKind::Interpreter: {
        const size_t code = InterpreterCodeArgument(args, program);
        // No field code in the code, nor glued to an option of the interpreter (-c"...").
        for (size_t i = program + 1; i < args.size(); ++i)
            if ((i == code && (IsFieldCode(args[i]) || HasFieldCode(args[i]))) ||
                (args[i].size() > 1 && args[i][0] == '-' && args[i][1] != '-' && HasFieldCode(args[i])))
                return false;
        return true;
    }
    case CommandKind::OtherShell: {
        const size_t code = ShellCodeArgument(args, program);
        return code == 0 || !HasFieldCode(args[code]);
    }
    case CommandKind::PosixShell: {
        const size_t code = ShellCodeArgument(args, program);
        if (code == 0 || !HasFieldCode(args[code]))
            return true;
        // A field code that is the whole code would run the name; the parameters go right after
        // the code, so nothing may follow it already.
        if (IsFieldCode(args[code]) || code + 1 != args.size())
            return false;
        codeArg = code;
        return true;
    }
    }
    return false;
}

}  // namespace

std::vector<std::string> kvwin::ExpandDesktopExec(const std::string& exec, const std::string& hostFile,
                                                  const DesktopEntryFields& entry)
{
    const std::vector<std::string> args = SplitExec(exec);
    if (args.empty())
        return {};
    size_t codeArg = 0, program = 0;
    if (!FindCodeArgument(args, codeArg, program))
        return {};
    // A relative name that starts with "-" would read as an option.
    const std::string file = hostFile.empty() || hostFile[0] == '/' ? hostFile : "./" + hostFile;

    std::vector<std::string> argv;
    std::vector<std::string> parameters;  // the values the shell code refers to as "$1"...
    bool fileUsed = false;
    for (size_t n = 0; n < args.size(); ++n) {
        const std::string& a = args[n];
        // A field code standing alone is replaced by whole arguments, never split or joined.
        if (IsFieldCode(a)) {
            argv.push_back(file);
            fileUsed = true;
            continue;
        }
        if (a == "%i") {
            if (!entry.icon.empty())
                argv.insert(argv.end(), {"--icon", entry.icon});
            continue;
        }
        if (a == "%c" || a == "%k") {
            argv.push_back(a == "%c" ? entry.name : entry.location);
            continue;
        }
        const std::optional<std::string> out = n == codeArg && codeArg != 0
                                                   ? CodeWithParameters(a, file, entry, parameters, fileUsed)
                                                   : ExpandText(a, file, entry, fileUsed);
        if (!out)
            return {};  // a field code the rules do not know: the line is invalid
        if (!out->empty() || a.empty())
            argv.push_back(*out);  // an argument of removed field codes only goes with them
    }
    if (codeArg != 0 && !parameters.empty()) {
        // sh -c CODE sh FILE: the first word after the code is the shell's $0.
        argv.push_back(BaseName(args[program]));
        argv.insert(argv.end(), parameters.begin(), parameters.end());
    }
    if (!fileUsed && !argv.empty())
        argv.push_back(file);
    return argv;
}

namespace {

// The desktop ids listed for a MIME type, folder by folder: the mimeapps.list defaults (with
// withAdded the added associations after them), and in the data folders the mimeinfo.cache list.
std::vector<std::string> DesktopIdsFor(const std::string& mime, bool withAdded = false)
{
    std::vector<std::string> ids;
    auto listed = [&](const std::string& file) {
        for (const char* group : {"Default Applications", "Added Associations"}) {
            for (const std::string& id : ListedIds(file, group, mime))
                ids.push_back(id);
            if (!withAdded)
                break;
        }
    };
    for (const std::string& dir : ConfigDirs())
        listed(dir + "/mimeapps.list");
    for (const std::string& dir : DataDirs()) {
        listed(dir + "/applications/mimeapps.list");
        for (const std::string& id : ListedIds(dir + "/applications/mimeinfo.cache", "MIME Cache", mime))
            ids.push_back(id);
    }
    return ids;
}

// The host argv that opens a file with the entry of a desktop id; empty when the entry is missing
// or hidden or its Exec line cannot be used. name (when given) receives the entry's Name.
std::vector<std::string> DesktopCommandOf(const std::string& id, const std::string& file, std::string* name = nullptr)
{
    const std::string path = DesktopFileOf(id);
    if (path.empty())
        return {};
    const DesktopEntry e = ReadDesktopEntry(path, "");
    if (!e.usable)
        return {};
    std::vector<std::string> argv = kvwin::ExpandDesktopExec(e.exec, file, e.fields);
    if (!argv.empty() && e.terminal)
        argv.insert(argv.begin(), {TerminalProgram(), "-e"});
    if (name != nullptr)
        *name = e.fields.name;
    return argv;
}

std::vector<std::string> CommandForMime(const std::string& mime, const std::string& file)
{
    for (const std::string& id : DesktopIdsFor(mime)) {
        std::vector<std::string> argv = DesktopCommandOf(id, file);
        if (!argv.empty())
            return argv;
    }
    return {};
}

// A MIME type and then its parent types.
QStringList WithAncestors(const QMimeType& type)
{
    QStringList mimes{type.name()};
    mimes += type.allAncestors();
    return mimes;
}

// A host file's MIME type and then its parent types.
QStringList MimeTypesOf(const std::string& hostFile)
{
    QMimeDatabase db;
    return WithAncestors(db.mimeTypeForFile(QString::fromStdString(hostFile)));
}

// The desktop's command for the first of the MIME types that has an application.
std::vector<std::string> FirstCommandForMimes(const QStringList& mimes, const std::string& hostFile)
{
    for (const QString& m : mimes) {
        std::vector<std::string> argv = CommandForMime(m.toStdString(), hostFile);
        if (!argv.empty())
            return argv;
    }
    return {};
}

// ---- programs ----

// The desktop's application for plain text as a program the file is given to last: its Exec line
// expanded for a stand-in file, which must come out as the last argument and is taken off again.
// Empty when there is none or its line puts the file elsewhere.
std::vector<std::string> DesktopTextEditor()
{
    const std::string standIn = "/korvane-file-stand-in.txt";
    std::vector<std::string> argv = CommandForMime("text/plain", standIn);
    if (argv.size() < 2 || argv.back() != standIn)
        return {};
    argv.pop_back();
    return argv;
}

// The Linux defaults of the programs that exist only on Windows.
std::vector<std::string> DefaultProgram(const std::string& key)
{
    if (key == "notepad" || key == "write" || key == "edit" || key == "wordpad") {
        const std::string editor = !Env("VISUAL").empty() ? Env("VISUAL") : Env("EDITOR");
        if (!editor.empty())
            return {TerminalProgram(), "-e", editor};
        // The desktop's text editor itself, so that the started process is the editor and its
        // end tells when the file is done with (xdg-open hands over and ends at once).
        std::vector<std::string> textEditor = DesktopTextEditor();
        if (!textEditor.empty())
            return textEditor;
        return {"xdg-open"};
    }
    // The picture converter that stands in for the Windows image viewer.
    if (key == "i_view32")
        return {"convert"};
    if (key == "command" || key == "cmd")
        return {TerminalProgram(), "-e", Env("SHELL").empty() ? "/bin/sh" : Env("SHELL")};
    if (key == "iexplore" || key == "explorer" || key == "netscape" || key == "browser" ||
        key == "start")
        return {"xdg-open"};
    if (key == "kdprop32") {
        const std::string self = kvwin::ModuleHostPath();
        return {self.substr(0, self.rfind('/') + 1) + "kdprop32"};
    }
    return {};
}

std::string ShowArgvError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
    return std::string();
}

}  // namespace

// ---- the platform's side ----

namespace kvwin {

// A text as one word of a POSIX shell: in single quotes, each single quote of it written as
// '\'' (end the quotes, an escaped quote, quotes again). Nothing inside single quotes is special
// to the shell, so the name stays a name.
std::string ShellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::vector<std::string> ProgramsTableCommand(const std::string& programName)
{
    const std::string key = kvwin::LowerText(WithoutExeExtension(BaseNameOf(programName)));
    if (key.empty())
        return {};
    const std::string value = detail::PlatformSetting("Programs", key.c_str());
    if (!value.empty()) {
        // The value is a command line of host paths, split by the same rules as a Windows one.
        std::vector<std::string> argv = SplitCommandLine(value);
        if (!argv.empty())
            return argv;
    }
    return DefaultProgram(key);
}

bool IsHostProgramFile(const std::string& hostPath) { return IsProgramFile(hostPath); }

std::string DesktopTerminal() { return TerminalProgram(); }

namespace {

std::string ClassesDefault(const std::string& subKey)
{
    std::string value;
    if (kvreg::QueryValue(HKEY_CLASSES_ROOT, subKey, "", value) != kvreg::Status::Ok)
        return {};
    return value;
}

// A stored command as the program's arguments: split by the Windows rules, the program made a
// host path (a bare name found on the search path), "%1" replaced by the file inside the one
// element that holds it, so a name with blanks, quotes or ";" stays one argument; without
// "%1" the file comes last.
std::vector<std::string> StoredCommandArgv(const std::string& command, const std::string& hostFile)
{
    std::vector<std::string> argv = SplitCommandLine(command);
    if (argv.empty() || argv[0].empty())
        return {};
    if (argv[0].find_first_of("\\/:") == std::string::npos) {
        const std::string found = FindInPath(argv[0]);
        if (!found.empty())
            argv[0] = found;
    } else {
        argv[0] = HostPathOfName(argv[0]);
    }
    bool placed = false;
    for (size_t i = 1; i < argv.size(); ++i) {
        for (size_t at = argv[i].find("%1"); at != std::string::npos; at = argv[i].find("%1", at + hostFile.size())) {
            argv[i].replace(at, 2, hostFile);
            placed = true;
        }
    }
    if (!placed)
        argv.push_back(hostFile);
    return argv;
}

// The program's own association of a file, before the desktop's: the registration database
// (the extension's type and its verb's command, else the extension's own open command), then
// WIN.INI [Extensions] (the program before the caret).
std::vector<std::string> KorvaneCommandFor(const std::string& hostFile, const std::string& verb)
{
    const size_t slash = hostFile.find_last_of('/');
    const std::string base = slash == std::string::npos ? hostFile : hostFile.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= base.size() || base.find_first_of("\\") != std::string::npos)
        return {};
    const std::string ext = base.substr(dot + 1);
    std::string command;
    const std::string type = ClassesDefault("." + ext);
    if (!type.empty())
        command = ClassesDefault(type + "\\shell\\" + verb + "\\command");
    if (command.empty() && verb == "open")
        command = ClassesDefault("." + ext + "\\shell\\open\\command");
    if (command.empty() && verb == "open") {
        char line[MAX_PATH] = "";
        GetProfileString("Extensions", ext.c_str(), "", line, sizeof line);
        std::string value = line;
        const size_t caret = value.find('^');
        if (caret != std::string::npos)
            value.resize(caret > 0 ? caret - 1 : 0);
        command = value;
    }
    return command.empty() ? std::vector<std::string>{} : StoredCommandArgv(command, hostFile);
}

}  // namespace

std::vector<std::string> AssociatedCommand(const std::string& hostFile, const std::string& verb)
{
    if (std::vector<std::string> own = KorvaneCommandFor(hostFile, kvwin::LowerText(verb)); !own.empty())
        return own;
    if (kvwin::LowerText(verb) == "print") {
        const std::string value = detail::PlatformSetting("Programs", "print");
        std::vector<std::string> argv = value.empty() ? std::vector<std::string>{"lp"}
                                                       : SplitCommandLine(value);
        argv.push_back(hostFile);
        return argv;
    }
    return FirstCommandForMimes(MimeTypesOf(hostFile), hostFile);
}

std::vector<std::string> AssociatedCommandForMime(const std::string& mime, const std::string& hostFile)
{
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(QString::fromStdString(mime));
    return FirstCommandForMimes(type.isValid() ? WithAncestors(type) : QStringList{QString::fromStdString(mime)},
                                hostFile);
}

std::vector<DesktopApplication> DesktopApplicationsFor(const std::string& hostFile)
{
    std::vector<DesktopApplication> apps;
    std::vector<std::string> seen;
    for (const QString& m : MimeTypesOf(hostFile)) {
        for (const std::string& id : DesktopIdsFor(m.toStdString(), true)) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end())
                continue;
            seen.push_back(id);
            std::string name;
            std::vector<std::string> argv = DesktopCommandOf(id, hostFile, &name);
            if (!argv.empty())
                apps.push_back({id, name.empty() ? id : name, std::move(argv)});
        }
    }
    return apps;
}

std::string DesktopIdRunning(const std::string& hostProgram)
{
    std::error_code ec;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(hostProgram, ec);
    for (const std::string& dir : DataDirs()) {
        const std::filesystem::path apps = dir + "/applications";
        for (auto it = std::filesystem::recursive_directory_iterator(apps, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".desktop" || !IsRegularFile(it->path().string()))
                continue;
            const DesktopEntry e = ReadDesktopEntry(it->path().string(), "");
            const std::vector<std::string> argv = e.usable ? ExpandDesktopExec(e.exec, "/x", e.fields)
                                                           : std::vector<std::string>{};
            if (argv.empty())
                continue;
            const std::string program = argv[0].find('/') != std::string::npos ? argv[0] : FindInPath(argv[0]);
            std::error_code ec2;
            if (!program.empty() && std::filesystem::weakly_canonical(program, ec2) == wanted) {
                std::string id = std::filesystem::relative(it->path(), apps, ec2).string();
                std::replace(id.begin(), id.end(), '/', '-');
                return id;
            }
        }
    }
    return {};
}

std::string DesktopConfigHome() { return ConfigDirs().front(); }
std::string DesktopDataHome() { return DataDirs().front(); }

std::vector<std::string> HostCommandOf(const std::string& windowsCommandLine, DWORD* error)
{
    std::vector<std::string> args = SplitCommandLine(windowsCommandLine);
    if (args.empty() || args[0].empty()) {
        ShowArgvError(error, 2);
        return {};
    }
    std::vector<std::string> argv = ProgramsTableCommand(args[0]);
    if (argv.empty()) {
        const std::string& name = args[0];
        if (name.find_first_of("\\/:") != std::string::npos) {
            const std::string host = HostPathOfName(name);
            if (!IsRegularFile(host)) {
                ShowArgvError(error, IsDirectory(host) ? 5 : 2);
                return {};
            }
            if (!IsProgramFile(host)) {
                ShowArgvError(error, 11);  // a document, not a program
                return {};
            }
            argv.push_back(host.find('/') == std::string::npos ? "./" + host : host);
        } else {
            const std::string found = FindBareProgram(name);
            if (found.empty()) {
                ShowArgvError(error, 2);
                return {};
            }
            argv.push_back(found);
        }
    }
    for (size_t i = 1; i < args.size(); ++i)
        argv.push_back(HostArgument(args[i]));
    if (error)
        *error = 0;
    return argv;
}

SpawnResult StartWindowsCommand(const std::string& windowsCommandLine,
                                const std::string& windowsDirectory)
{
    SpawnResult r;
    std::string hostDir;
    if (!windowsDirectory.empty()) {
        hostDir = HostPathOfName(windowsDirectory);
        if (!IsDirectory(hostDir)) {
            r.error = 3;
            return r;
        }
    }
    DWORD error = 0;
    const std::vector<std::string> argv = HostCommandOf(windowsCommandLine, &error);
    if (argv.empty()) {
        r.error = error ? error : 2;
        return r;
    }
    return SpawnHostProgram(argv, hostDir);
}

}  // namespace kvwin

// ---- exported functions ----

// WinExec: Windows starts the command line's program and answers its task instance (above 32).
// Here the same, with the instance standing for the started process (GetExePtr answers while it
// runs); documents are not opened (Windows' WinExec does not open them either).
HINSTANCE WinExec(LPCSTR commandLine, UINT)
{
    const kvwin::SpawnResult r = kvwin::StartWindowsCommand(commandLine ? commandLine : "", "");
    if (r.error != 0)
        return r.error;
    return kvwin::AdoptAsTask(r.process);
}

namespace {

// The file of ShellExecute as a host path, relative names taken in the given directory.
std::string ShellFileHost(const std::string& file, const std::string& hostDir)
{
    std::string host = HostPathOfName(file);
    if (!host.empty() && host[0] != '/' && !hostDir.empty())
        host = hostDir + "/" + host;
    return host;
}

}  // namespace

kvwin::SpawnResult kvwin::ShellStart(const std::string& verb, const std::string& file,
                                     const std::string& parameters, const std::string& directory)
{
    kvwin::SpawnResult r;
    std::string hostDir;
    if (!directory.empty()) {
        hostDir = HostPathOfName(directory);
        if (!IsDirectory(hostDir)) {
            r.error = SE_ERR_PNF;
            return r;
        }
    }
    const std::string v = kvwin::LowerText(verb.empty() ? "open" : verb);
    std::string host = ShellFileHost(file, hostDir);
    const bool tableProgram = !kvwin::ProgramsTableCommand(file).empty();
    // A bare name that is no file of the start folder names a program on the search path.
    if (!tableProgram && !IsRegularFile(host) && !IsDirectory(host)) {
        const std::string found = FindBareProgram(file);
        if (!found.empty())
            host = found;
    }
    if (!tableProgram && !IsRegularFile(host) && !IsDirectory(host)) {
        r.error = SE_ERR_FNF;
        return r;
    }
    std::vector<std::string> argv;
    if (v == "open" && (tableProgram || IsProgramFile(host))) {
        const std::string line = kvwin::JoinCommandLine({tableProgram ? file : host}) +
                                 (parameters.empty() ? "" : " " + parameters);
        DWORD error = 0;
        argv = kvwin::HostCommandOf(line, &error);
        if (argv.empty()) {
            r.error = error;
            return r;
        }
    } else if (v == "open" || v == "explore" || v == "print") {
        argv = kvwin::AssociatedCommand(host, v == "explore" ? "open" : v);
    } else if (v == "openas") {
        argv = kvwin::ProgramsTableCommand("openas");
        if (!argv.empty())
            argv.push_back(host);
    }
    if (argv.empty()) {
        r.error = SE_ERR_NOASSOC;
        return r;
    }
    return kvwin::SpawnHostProgram(argv, hostDir);
}

// ShellExecute: Windows runs the verb on the file and answers the started task's instance (above
// 32) or an error of at most 32. Here the verbs of ShellStart; the instance is a task as WinExec's.
HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int)
{
    const kvwin::SpawnResult r = kvwin::ShellStart(verb ? verb : "", file ? file : "",
                                            parameters ? parameters : "", directory ? directory : "");
    if (r.error != 0)
        return r.error;
    return kvwin::AdoptAsTask(r.process);
}

namespace {

// The program file a [Programs] line of platform.ini gives a bare name ("" when none does or
// when it is no program).
std::string ProgramsTableProgram(const std::string& name)
{
    const std::string key = kvwin::LowerText(WithoutExeExtension(name));
    const std::string value = kvwin::detail::PlatformSetting("Programs", key.c_str());
    const std::vector<std::string> argv = value.empty() ? std::vector<std::string>{} : kvwin::SplitCommandLine(value);
    if (argv.empty())
        return {};
    const std::string program = argv[0].find('/') == std::string::npos ? FindInPath(argv[0]) : argv[0];
    return IsRegularFile(program) && IsProgramFile(program) ? program : std::string();
}

}  // namespace

// FindExecutable: a program is its own executable; a document names the first program of its
// association, as a Windows path.
HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result)
{
    if (result != nullptr)
        result[0] = '\0';
    const std::string hostDir = directory && *directory ? HostPathOfName(directory) : "";
    std::string host = ShellFileHost(file ? file : "", hostDir);
    const std::string name = file ? file : "";
    // A bare program name that is no file in the folder is looked for as Windows looks for it:
    // the [Programs] table names the programs of the Windows directory, then the search path.
    if (!IsRegularFile(host) && !name.empty() && name.find_first_of("\\/:") == std::string::npos) {
        std::string found = ProgramsTableProgram(name);
        if (found.empty())
            found = FindBareProgram(name);
        if (!found.empty())
            host = found;
    }
    if (!IsRegularFile(host))
        return SE_ERR_FNF;
    std::string program;
    if (IsProgramFile(host)) {
        program = host;
    } else {
        const std::vector<std::string> argv = kvwin::AssociatedCommand(host, "open");
        if (argv.empty())
            return SE_ERR_NOASSOC;
        program = argv[0].find('/') == std::string::npos ? FindInPath(argv[0]) : argv[0];
        if (program.empty())
            program = argv[0];
    }
    const std::string windows = kvhost::WindowsPathOf(program).value_or(std::string());
    if (result != nullptr) {
        std::strncpy(result, windows.c_str(), MAX_PATH - 1);
        result[MAX_PATH - 1] = '\0';
    }
    return kStartedInstance;
}

namespace {

// The first usable desktop entry (that answers wanted) whose Exec runs this host program, named
// by its path or by a name found along PATH; nothing when none does.
std::optional<DesktopEntry> DesktopEntryRunning(const std::string& hostProgram,
                                                const std::function<bool(const DesktopEntry&)>& wanted)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(hostProgram, ec);
    if (ec || !IsProgramFile(hostProgram))
        return std::nullopt;
    for (const std::string& dir : DataDirs()) {
        // Links to folders are not followed: a loop of them cannot hold the search.
        for (fs::recursive_directory_iterator it(dir + "/applications", ec), end; !ec && it != end; it.increment(ec)) {
            const std::string path = it->path().string();
            if (path.size() < 8 || path.compare(path.size() - 8, 8, ".desktop") != 0 || !IsRegularFile(path))
                continue;
            const DesktopEntry entry = ReadDesktopEntry(path, std::string());
            if (!entry.usable || !wanted(entry))
                continue;
            const std::vector<std::string> args = SplitExec(entry.exec);
            CommandKind kind = CommandKind::Program;
            const size_t at = ProgramOf(args, kind);
            if (at >= args.size())
                continue;
            const std::string program = args[at].find('/') != std::string::npos ? args[at] : FindInPath(args[at]);
            std::error_code same;
            if (!program.empty() && fs::weakly_canonical(program, same) == target && !same)
                return entry;
        }
        ec.clear();
    }
    return std::nullopt;
}

// The libraries an ELF program names itself (DT_NEEDED), read from its dynamic section; empty for
// another kind of file or one that cannot be read. 64-bit little-endian images only: the others
// do not run here.
std::vector<std::string> NeededLibraries(const std::string& hostProgram)
{
    std::ifstream in(hostProgram, std::ios::binary);
    auto readAt = [&in](std::uint64_t offset, void* to, size_t size) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(static_cast<char*>(to), static_cast<std::streamsize>(size));
        return in.gcount() == static_cast<std::streamsize>(size);
    };
    unsigned char ident[16] = {};
    if (!readAt(0, ident, sizeof ident) || std::memcmp(ident, "\x7f" "ELF", 4) != 0 || ident[4] != 2 || ident[5] != 1)
        return {};
    std::uint64_t phoff = 0;
    std::uint16_t phentsize = 0, phnum = 0;
    if (!readAt(32, &phoff, 8) || !readAt(54, &phentsize, 2) || !readAt(56, &phnum, 2) || phentsize < 56)
        return {};
    struct Segment {
        std::uint32_t type;
        std::uint64_t offset, vaddr, filesz;
    };
    std::vector<Segment> segments;
    for (std::uint16_t i = 0; i < phnum && i < 256; ++i) {
        Segment seg{};
        const std::uint64_t at = phoff + static_cast<std::uint64_t>(i) * phentsize;
        if (!readAt(at, &seg.type, 4) || !readAt(at + 8, &seg.offset, 8) || !readAt(at + 16, &seg.vaddr, 8) ||
            !readAt(at + 32, &seg.filesz, 8))
            return {};
        segments.push_back(seg);
    }
    auto fileOffsetOf = [&segments](std::uint64_t vaddr) -> std::optional<std::uint64_t> {
        for (const Segment& seg : segments)
            if (seg.type == 1 && vaddr >= seg.vaddr && vaddr - seg.vaddr < seg.filesz)
                return seg.offset + (vaddr - seg.vaddr);
        return std::nullopt;
    };
    std::vector<std::uint64_t> needed;
    std::uint64_t strtab = 0;
    for (const Segment& seg : segments) {
        if (seg.type != 2)   // PT_DYNAMIC
            continue;
        for (std::uint64_t k = 0; k + 16 <= seg.filesz && k < (1u << 20); k += 16) {
            std::int64_t tag = 0;
            std::uint64_t value = 0;
            if (!readAt(seg.offset + k, &tag, 8) || !readAt(seg.offset + k + 8, &value, 8) || tag == 0)
                break;
            if (tag == 1)   // DT_NEEDED
                needed.push_back(value);
            else if (tag == 5)   // DT_STRTAB
                strtab = value;
        }
    }
    const std::optional<std::uint64_t> table = fileOffsetOf(strtab);
    std::vector<std::string> names;
    for (std::uint64_t at : needed) {
        char name[256] = {};
        if (!table || !readAt(*table + at, name, sizeof name - 1)) {
            in.clear();
            continue;
        }
        names.emplace_back(name);
    }
    return names;
}

// Whether a library draws windows: a program that names one is a window program.
bool IsWindowLibrary(const std::string& name)
{
    static const char* const kPrefixes[] = {"libX11.", "libxcb.", "libwayland-client.", "libgtk-", "libgdk-",
                                            "libQt5Gui.", "libQt6Gui.", "libQtGui.", "libSDL2", "libSDL3",
                                            "libglfw.", "libfltk", "libwx_", "libelementary"};
    for (const char* prefix : kPrefixes)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

}  // namespace

std::string kvwin::DesktopIconOfProgram(const std::string& hostProgram)
{
    const std::optional<DesktopEntry> entry =
        DesktopEntryRunning(hostProgram, [](const DesktopEntry& e) { return !e.fields.icon.empty(); });
    return entry ? entry->fields.icon : std::string();
}

bool kvwin::IsTextProgram(const std::string& hostProgram)
{
    if (!IsProgramFile(hostProgram))
        return false;
    if (const std::optional<DesktopEntry> entry = DesktopEntryRunning(hostProgram, [](const DesktopEntry&) { return true; }))
        return entry->terminal;
    for (const std::string& library : NeededLibraries(hostProgram))
        if (IsWindowLibrary(library))
            return false;
    return true;
}

std::vector<std::string> kvwin::TextProgramCommand(const std::string& file, const std::string& parameters,
                                                   const std::string& directory)
{
    if (!kvwin::ProgramsTableCommand(file).empty())
        return {};
    const std::string hostDir = directory.empty() ? std::string() : HostPathOfName(directory);
    std::string host = ShellFileHost(file, hostDir);
    if (!IsRegularFile(host))
        host = FindBareProgram(file);
    if (host.empty() || !kvwin::IsTextProgram(host))
        return {};
    std::vector<std::string> argv{host.find('/') == std::string::npos ? "./" + host : host};
    const std::vector<std::string> args = kvwin::SplitCommandLine("x " + parameters);
    for (size_t i = 1; i < args.size(); ++i)
        argv.push_back(kvwin::HostArgument(args[i]));
    return argv;
}

std::vector<std::string> kvwin::InTerminal(const std::vector<std::string>& argv)
{
    // The script is fixed and the program and its arguments are its own arguments: nothing of them
    // becomes code. After the program: a failure is named and held; so is a window the program
    // wrote into, which the cursor shows (a terminal answers its position; a program that wrote
    // nothing, or put the screen back as it found it, leaves it at the top left corner).
    static const char* const kHold =
        "\"$@\"; status=$?\n"
        "if [ \"$status\" -ne 0 ]; then printf '\\n[exit status %s] ' \"$status\"\n"
        "else\n"
        "  if [ -t 0 ] && [ -t 1 ]; then\n"
        "    saved=$(stty -g); stty raw -echo min 0 time 5; printf '\\033[6n'; answer=\n"
        "    while c=$(dd bs=1 count=1 2>/dev/null); [ -n \"$c\" ]; do answer=$answer$c; [ \"$c\" = R ] && break; done\n"
        "    stty \"$saved\"\n"
        "    case $answer in *'[1;1R') exit 0 ;; esac\n"
        "  fi\n"
        "  printf '\\n'\n"
        "fi\n"
        "printf '%s' 'Press Enter to close this window.'; read -r _\n"
        "exit \"$status\"\n";
    std::vector<std::string> out{TerminalProgram(), "-e", "sh", "-c", kHold, "sh"};
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

bool kvwin::TerminalAvailable()
{
    const std::string t = TerminalProgram();
    return t.find('/') != std::string::npos ? IsProgramFile(t) : !FindInPath(t).empty();
}
