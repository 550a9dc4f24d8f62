/*
 * Works out the names of files that belong to the program and reads its list of command names and
 * numbers. File names are built from the program's folder or a setting; UserBarPlace redirects bar
 * files lying directly in that folder to the Windows directory. List files pass through
 * ReadTextLines and SplitEntry, after which LoadCommandList also demands a valid number, while
 * FillCommandCombo does not. FindCommand finds names only in a table that was loaded before. The
 * state shared here is the program name override, which every name built from the program's folder
 * follows.
 */
#include "foundation/cmdlist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/settings.h"
#include "platform/host/globalreset.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/codepage.h"

// ---- file-local helpers ----

namespace {

std::optional<std::string> g_programFileOverride;

constexpr size_t kMaxLineLength = 511;

void CopyOut(const std::string& text, LPSTR buffer, int room)
{
    // Room counts the terminating zero, so 20 leaves 19 bytes for text. A room below 1 is taken as
    // 1: the buffer needs at least one byte.
    const std::string cut = kvwin::CutUtf8(text, static_cast<size_t>(std::max(room, 1)) - 1);
    std::memcpy(buffer, cut.c_str(), cut.size() + 1);
}

std::string ProgramFolder()
{
    char program[MAX_PATH];
    GetProgramFileName(program, sizeof program);
    std::string folder = program;
    folder.resize(folder.rfind('\\') + 1);
    return folder;
}

// The lines of a text file, each cut to the reader's room (the rest of a long line is skipped).
bool ReadTextLines(LPCSTR fileName, std::vector<std::string>& lines)
{
    const FsHandle f = FsOpen(fileName != nullptr ? fileName : "", fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return false;
    std::string line;
    char block[16384];
    for (;;) {
        const DWORD got = FsReadLong(f, block, sizeof block);
        for (DWORD i = 0; i < got; ++i) {
            const char c = block[i];
            if (c == '\n' || c == '\r') {
                // With CR LF the CR stores the line and the LF then finds it empty, so the pair
                // gives one line; blank lines drop out the same way.
                if (!line.empty())
                    lines.push_back(line);
                line.clear();
            } else if (line.size() < kMaxLineLength) {
                line += c;
            }
        }
        // A read error ends the loop like the end of the file: the lines read so far are kept and
        // the result is still true.
        if (got == 0 || LastFileError != 0)
            break;
    }
    if (!line.empty())
        lines.push_back(line);
    FsClose(f);
    return true;
}

// The entry part of a line: blanks and tabs at its start skipped; nothing for empty lines,
// comment lines and lines without "=".
bool SplitEntry(const std::string& line, std::string& name, std::string& rest)
{
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == ';')
        return false;
    const size_t eq = line.find('=', start);
    if (eq == std::string::npos)
        return false;
    // cm_X=12;Copy gives the name cm_X and the rest 12;Copy, so the caller separates the comment.
    name = line.substr(start, eq - start);
    rest = line.substr(eq + 1);
    return true;
}

// A decimal number (leading blanks allowed) directly followed by ";" or the end.
bool ParseCommandNumber(const std::string& text, int& number)
{
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return false;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Stops before a long run of digits can overflow v. 32768 itself passes because -32768 is
        // allowed; without the minus sign the test after the loop refuses it.
        if (v > 32768)
            return false;
    }
    if (i < text.size() && text[i] != ';')
        return false;
    v = negative ? -v : v;
    if (v > 32767)
        return false;
    number = static_cast<int>(v);
    return true;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

void ReadSetting(LPCSTR section, LPCSTR key, LPSTR buffer, int room)
{
    GetPrivateProfileString(section, key, "", buffer, std::min(room, MAX_PATH), SettingsFilePath);
}

}  // namespace

// ---- program-folder file names ----

void kvfoundation::OverrideProgramFileName(std::optional<std::string> windowsName)
{
    g_programFileOverride = std::move(windowsName);
}

void GetProgramFileName(LPSTR buffer, int room)
{
    if (g_programFileOverride) {
        CopyOut(*g_programFileOverride, buffer, room);
        return;
    }
    GetModuleFileName(0, buffer, room);
}

void GetCommandListFileName(LPSTR buffer, int room)
{
    char program[MAX_PATH];
    GetProgramFileName(program, std::max(std::min(room - 6, MAX_PATH), 1));
    std::string name = program;
    name.resize(name.rfind('\\') + 1);
    CopyOut(name + "korvane.inc", buffer, room);
}

void GetButtonBarFileName(LPSTR buffer, int room)
{
    char value[MAX_PATH];
    ReadSetting("Buttonbar", "Buttonbar", value, sizeof value);
    ExpandEnvironmentVars(value, sizeof value - 1);
    std::string name = value;
    // Only an empty setting leads to the default bar; a name from the settings is used without
    // looking for a user's copy.
    if (name.empty())
        name = CurrentBarFile(ProgramFolder() + "default.bar");
    CopyOut(name, buffer, room);
}

std::string CurrentBarFile(const std::string& barFile)
{
    const std::string own = UserBarPlace(barFile);
    return own != barFile && FsPathKind(own.c_str()) == 1 ? own : barFile;
}

std::string UserBarPlace(const std::string& barFile)
{
    const std::string folder = ProgramFolder();
    if (barFile.size() <= folder.size() || strncasecmp(barFile.c_str(), folder.c_str(), folder.size()) != 0 ||
        barFile.find('\\', folder.size()) != std::string::npos)
        return barFile;
    char windows[MAX_PATH] = {};
    GetWindowsDirectory(windows, sizeof windows);
    std::string place = windows;
    if (place.empty())
        return barFile;
    if (place.back() != '\\')
        place += '\\';
    return place + barFile.substr(folder.size());
}

std::string WritableBarFile(const std::string& barFile)
{
    const std::string place = UserBarPlace(barFile);
    // An existing copy is returned untouched; copying again would overwrite the user's changes.
    if (place == barFile || FsPathKind(place.c_str()) == 1)
        return place;
    // The user's copy starts as the shipped bar, so that a change of one entry keeps the others.
    std::string bytes;
    const FsHandle in = FsOpen(barFile.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError == 0) {
        char block[4096];
        for (std::size_t got; (got = FsReadLong(in, block, sizeof block)) > 0;)
            bytes.append(block, got);
        FsClose(in);
    }
    const FsHandle out = FsCreateNew(place.c_str());
    if (LastFileError == 0) {
        FsWriteLong(out, bytes.data(), bytes.size());
        FsClose(out);
    }
    // The name is returned whether or not the copy could be made, so the result says nothing about
    // success.
    return place;
}

void GetBarCacheName(LPCSTR barFile, LPSTR buffer)
{
    // The buffer comes without a size and must hold MAX_PATH bytes.
    std::string name = UserBarPlace(barFile != nullptr ? barFile : "");
    // Only a dot in the file part starts an extension; a dot in a folder name does not.
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('\\');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    CopyOut(name + ".br1", buffer, MAX_PATH);
}

void GetMenuFileName(LPSTR buffer, int room)
{
    char value[MAX_PATH];
    ReadSetting("Configuration", "Mainmenu", value, sizeof value);
    ExpandEnvironmentVars(value, sizeof value - 1);
    std::string name = value;
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z');
    // An empty name must stay empty, since it stands for the built-in menu. Names with a drive or
    // two leading backslashes count as complete.
    if (!name.empty() && !drive && name.rfind("\\\\", 0) != 0)
        name = ProgramFolder() + "language\\" + name;
    CopyOut(name, buffer, room);
}

void GetIconLibraryName(LPSTR buffer, int room)
{
    CopyOut("kdmicons.dll", buffer, room);
}

std::string IconLibraryName()
{
    char name[MAX_PATH];
    GetIconLibraryName(name, sizeof name);
    return name;
}

// ---- command list ----

int LoadCommandList(LPCSTR fileName, CommandList& list)
{
    // Emptied before the file is opened, so an unreadable file leaves no entries of an earlier
    // load.
    FreeCommandList(list);
    std::vector<std::string> lines;
    if (!ReadTextLines(fileName, lines))
        return 0;
    for (const std::string& line : lines) {
        if (list.count() >= MaxCommandListEntries)
            break;
        std::string name;
        std::string rest;
        int number = 0;
        if (!SplitEntry(line, name, rest) || !ParseCommandNumber(rest, number))
            continue;
        // The two lists grow together, so one index serves both. The cast loses nothing, because
        // ParseCommandNumber accepts only -32768 to 32767.
        list.names.push_back(name);
        list.numbers.push_back(static_cast<std::int16_t>(number));
    }
    return list.count();
}

int FindCommand(LPCSTR text, const CommandList& list)
{
    if (text == nullptr || *text == '\0')
        return 0;
    int number = 0;
    const std::string t = text;
    // ParseCommandNumber would read 12;Copy as 12, which suits a file line but not a text to look
    // up, so a semicolon rules the number out.
    if (t.find(';') == std::string::npos && ParseCommandNumber(t, number))
        return number;
    if (strncasecmp(text, "cm_", 3) != 0)
        return -1;
    // The first match wins, so a repeated name keeps the number of its earliest entry.
    for (int i = 0; i < list.count(); ++i)
        if (EqualNoCase(list.names[static_cast<size_t>(i)], text))
            return list.numbers[static_cast<size_t>(i)];
    return -1;
}

void FreeCommandList(CommandList& list)
{
    list.names.clear();
    list.numbers.clear();
}

void FillCommandCombo(LPCSTR fileName, ComboItems& combo)
{
    std::vector<std::string> lines;
    if (!ReadTextLines(fileName, lines))
        return;
    for (const std::string& line : lines) {
        std::string name;
        std::string rest;
        if (!SplitEntry(line, name, rest))
            continue;
        std::string item = kvwin::CutUtf8(name, 257);
        const size_t semi = rest.find(';');
        if (semi != std::string::npos && semi + 1 < rest.size())
            item += " (" + rest.substr(semi + 1) + ")";
        combo.AddItem(item);
    }
}

namespace {
// Clearing the override makes GetProgramFileName ask the system for the running program's file
// again.
const kvhost::GlobalReset kCommandListResetRegistered(
    kvhost::ResetStage::Foundation, [] { g_programFileOverride.reset(); });
}  // namespace
