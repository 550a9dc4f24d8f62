/*
 * Runs the commands that users configure for buttons and menus. RunUserMenuEntry posts known "cm_"
 * commands to the window and passes the rest to StartUserCommand, which reads the entry, expands
 * the % placeholders from the state of both panels, and then either carries out a built-in command
 * or starts a program through the shell. A temporary list file may be written on the way; its name
 * goes into the expansion, so it is made first, and each later exit deletes it or hands it to
 * WatchTempFile. The verb for the start comes from the registry, with the desktop's MIME types as
 * a second source.
 */
#include "config/usercmd.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

#include "archive/arccmds.h"
#include "foundation/cmdlist.h"
#include "foundation/commandentry.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/general.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "foundation/programend.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/watchlist.h"
#include "panels/panelread.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/controls.h"
#include "platform/win16/codepage.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"
#include "remote/ftpcmds.h"
#include "viewer/viewerinstall.h"

namespace {

// Greatest length of the expanded parameters. Plain characters stop at it, while inserted values
// may run past it until the final cut.
constexpr size_t kParamRoom = 259;
constexpr const char* kProgramTitle = "Korvane";

bool HasBlank(const std::string& s) { return s.find(' ') != std::string::npos; }
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The name without its extension, and the extension without its dot ("" when none).
std::string BaseOf(const std::string& name)
{
    // The last dot counts, and a dot in first place does not: "a.tar.gz" gives "a.tar" and "gz",
    // while ".profile" is all name. ExtOf follows the same rule, so the two parts fit together.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
std::string ExtOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

std::string WithBackslash(std::string dir)
{
    // An empty folder stays empty; adding a backslash would turn it into the root.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/')
        dir += '\\';
    return dir;
}

std::string ReadEntry(const char* iniFile, const char* section, EntryKey key, int index, bool expand)
{
    char value[MAX_PATH] = "";
    const std::string read = ReadEntryValue(iniFile, section, key, index, MAX_PATH - 1);
    // Copies the closing zero as well. This relies on ReadEntryValue keeping to the limit of
    // MAX_PATH - 1 passed to it.
    std::memcpy(value, read.c_str(), read.size() + 1);
    if (expand)
        ExpandEnvironmentVars(value, sizeof value - 1);
    return value;
}

// The file of "CM_LIST name": without blanks and quotes around it; a name without a drive or a
// leading "\" lies in the side's folder.
std::string ListedFileOf(std::string name, PanelSide side)
{
    const size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // Quotes are removed after the outer blanks, so blanks inside the quotes remain part of the
    // name.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (name.empty() || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return name;
    return std::string(GetPanelPath(side)) + name;
}

bool IsDotDot(const tfileitem* e) { return e != nullptr && e->Name == ".."; }

// Null for a missing list, an index out of range and the ".." entry, so callers need a single
// test.
const tfileitem* EntryAt(PanelSide side, int index)
{
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || index < 0 || index >= list->Count())
        return nullptr;
    const tfileitem* e = list->At(index);
    return IsDotDot(e) ? nullptr : e;
}

std::string ShortNameOf(const tfileitem& e) { return e.SecondName.empty() ? e.Name : e.SecondName.str(); }

// The entries a list file names: the selected ones, else the one under the cursor.
std::vector<const tfileitem*> ListedEntries(PanelSide side)
{
    // The pointers lead into the panel's own list and must be used before that panel is read
    // again.
    std::vector<const tfileitem*> out;
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return out;
    for (int i = 0; i < list->Count(); ++i)
        if (PanelEntrySelected(side, *list, i) && !IsDotDot(list->At(i)))
            out.push_back(list->At(i));
    if (out.empty())
        if (const tfileitem* e = EntryAt(side, PanelListCaretIndex(side)))
            out.push_back(e);
    return out;
}

// Writes the list file (a new file in the program's own temporary folder); "" when it cannot be
// made. With nothing to list no file is made and *empty is set.
std::string WriteListFile(PanelSide side, const TListFileFlags& flags, bool* empty)
{
    *empty = false;
    const std::vector<const tfileitem*> entries = ListedEntries(side);
    if (entries.empty()) {
        *empty = true;
        return {};
    }
    char name[MAX_PATH] = "";
    if (FsGetTempFileName(0, "CMD", 0, name) == 0)
        return {};
    // Lists of bare names get no folder in front; the others use the short or long folder to match
    // the kind of name.
    const std::string prefix = flags.namesOnly ? std::string()
                                               : WithBackslash(flags.shortNames ? GetPanelDirShort(side) : GetPanelDir(side));
    std::string text;
    for (const tfileitem* e : entries) {
        std::string line = prefix + (flags.shortNames ? ShortNameOf(*e) : e->Name);
        // The closing dot goes before the folder's backslash is added; afterwards it would no
        // longer be the last character.
        if (!line.empty() && line.back() == '.')
            line.pop_back();
        // Bit 0x10 marks a folder, which is listed with a backslash at its end.
        if ((e->Attr & 0x10) != 0)
            line += '\\';
        if (flags.oem) {
            std::vector<char> oem(line.size() + 1);
            AnsiToOem(line.c_str(), oem.data());
            line = oem.data();
        }
        text += line + "\r\n";
    }
    const FsHandle h = FsOpen(name, fmOpenWrite | fmShareDenyNone);
    // Success is read from LastFileError, not from the handle. A failed open or a short write
    // deletes the file, so no program is given a partial list.
    if (LastFileError != 0) {
        FsDeleteFile(name, false);
        return {};
    }
    const DWORD written = FsWriteLong(h, text.data(), static_cast<DWORD>(text.size()));
    FsClose(h);
    if (written != text.size()) {
        FsDeleteFile(name, false);
        return {};
    }
    return name;
}

void DeleteListFile(std::string& listFile)
{
    // An empty name means there is no list file, so exits can call this without checking. Clearing
    // the name makes a second call do nothing.
    if (!listFile.empty())
        FsDeleteFile(listFile.c_str(), false);
    listFile.clear();
}

// The panel state the expansion reads.
TUserCommandInput InputOf(PanelSide side, bool clickMode)
{
    TUserCommandInput in;
    const PanelSide other = OtherSide(side);
    auto dirLong = [](PanelSide s) {
        std::string dir = WithBackslash(GetPanelDir(s));
        // In a tree view the tree's selection is appended to the panel's folder.
        if (PanelState[s].ViewMode == vmTree) {
            char extra[MAX_PATH] = "";
            AppendTreeSelection(s, extra, sizeof extra);
            dir += extra;
        }
        return dir;
    };
    in.activeDirLong = dirLong(side);
    in.activeDirShort = WithBackslash(GetPanelDirShort(side));
    in.otherDirLong = dirLong(other);
    in.otherDirShort = WithBackslash(GetPanelDirShort(other));
    // The cast matters: toupper is undefined for negative char values.
    if (!in.otherDirShort.empty())
        in.otherDirShort[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(in.otherDirShort[0])));
    const tfileitem* file = nullptr;
    // In click mode the file is the one under the cursor, even when others are selected; otherwise
    // it is the first selected one, or the one under the cursor when none is.
    if (clickMode) {
        file = EntryAt(side, PanelListCaretIndex(side));
    } else {
        const std::vector<const tfileitem*> selected = ListedEntries(side);
        // The vector ends with this block, but the entry belongs to the panel's list and stays
        // valid.
        file = selected.empty() ? nullptr : selected.front();
    }
    if (file != nullptr) {
        in.fileLong = file->Name;
        in.fileShort = ShortNameOf(*file);
    }
    if (const tfileitem* target = EntryAt(other, PanelListCaretIndex(other))) {
        in.targetLong = target->Name;
        in.targetShort = ShortNameOf(*target);
    }
    return in;
}

// The checks of the side's filter items 111-113 (211-213) in the main menu, and the caption of
// the user mask's item.
void ShowFilterInMenu(PanelSide side, int kind, const std::string& mask)
{
    TMenuItem* menu = MainFormPort().menu;
    if (menu == nullptr)
        return;
    const bool right = side == RightPanel;
    if (kind == fkUser)
        SetMenuCaptionByTag(menu, right ? 213 : 113, mask);
    // Each kind other than fkUser checks item 112; the caller passes only fkUser or fkAllFiles.
    CheckMenuRadio(menu, 111, 113, kind == fkUser ? 113 : 112, right);
}

// Reads path into a side with the side's filter.
void ReadSideWithFilter(PanelSide side, const char* path)
{
    // Takes FilterText as it stands, so a new mask must be stored before this call.
    ReadPanelDir(path, PanelState[side].FilterText.c_str(), side, false, false, false);
}

// Changes a side to a mask and/or a folder as the internal "CD" does.
void ChangeSideTo(PanelSide side, std::string rest, bool rereadMaskOnly)
{
    char buffer[MAX_PATH * 2];
    std::strncpy(buffer, rest.c_str(), sizeof buffer - 1);
    // strncpy leaves no closing zero when the text fills the buffer.
    buffer[sizeof buffer - 1] = '\0';
    RemoveQuotes(buffer);
    rest = buffer;
    const size_t slash = rest.find_last_of("\\/");
    const std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
    // A last part with a wildcard is a mask and not a folder: `c:\src\*.cpp` sets the filter
    // `*.cpp` and leaves `c:\src\` as the folder to read.
    if (last.find_first_of("*?") != std::string::npos) {
        TPanelState& p = PanelState[side];
        p.FilterText = last;
        // "*.*" switches to all files and leaves the stored user mask alone.
        if (last != "*.*") {
            p.FilterKind = fkUser;
            p.UserFilter = last;
        } else {
            p.FilterKind = fkAllFiles;
        }
        ShowFilterInMenu(side, p.FilterKind, last);
        rest.resize(slash == std::string::npos ? 0 : slash + 1);
        // A mask alone names no folder. The panel is then read again only if the caller wants it;
        // otherwise the filter waits for the next read.
        if (rest.empty()) {
            if (rereadMaskOnly)
                ReadSideWithFilter(side, GetPanelDir(side));
            return;
        }
    }
    // Comes after the mask is split off, so an address may also end in a mask.
    if (rest.rfind("ftp://", 0) == 0 || rest.rfind("port://", 0) == 0) {
        // The connections reuse an open connection to that place, or open the address.
        OpenConnectionPlace(MainFormPortWindow(), side, rest);
        return;
    }
    if (!rest.empty())
        ReadSideWithFilter(side, rest.c_str());
}

void InternalCd(const std::string& command, const std::string& params, const std::string& pathValue)
{
    PanelSide side = ActivePanel;
    // A tree has no file list to change, so the other side is taken; with trees on both sides only
    // a beep is left.
    if (PanelState[side].ViewMode == vmTree)
        side = OtherSide(side);
    if (PanelState[side].ViewMode == vmTree) {
        MessageBeep(0);
        return;
    }
    std::string all = command;
    if (!params.empty())
        all += " " + params;
    // The folder may stand in the command or in the parameters: "CD" with `c:\tmp` and a bare `CD
    // c:\tmp` both give `c:\tmp` after the first three characters. A lone "CD" gives an empty
    // text, which changes nothing.
    ChangeSideTo(side, all.size() > 3 ? all.substr(3) : std::string(), true);
    const PanelSide other = OtherSide(side);
    // The entry's path field is used for the opposite side, with or without "CD " in front.
    if (!pathValue.empty() && PanelState[other].ViewMode != vmTree) {
        std::string path = pathValue;
        if (strncasecmp(path.c_str(), "CD ", 3) == 0)
            path = path.substr(3);
        ChangeSideTo(other, path, true);
    }
}

bool FindsProgram(const std::string& file, const std::string& dir)
{
    char found[MAX_PATH] = "";
    return FindExecutable(file.c_str(), dir.c_str(), found) > 32;
}

// Splits the command into the program and its own argument text.
void SplitProgram(const std::string& command, const std::string& dir, std::string& program, std::string& args)
{
    // Tries four ways in turn: a quoted program, a split before the first switch, a split at a
    // blank, and last the whole command as the program. The quoted form counts only in
    // LongNameMode.
    if (LongNameMode && !command.empty() && command[0] == '"') {
        const size_t close = command.find('"', 1);
        if (close != std::string::npos) {
            program = command.substr(1, close - 1);
            // Skips the closing quote and the blank behind it.
            args = close + 2 < command.size() ? command.substr(close + 2) : std::string();
            return;
        }
    }
    for (size_t i = 0; i + 2 < command.size(); ++i) {
        if (command[i] == ' ' && (command[i + 1] == '-' || command[i + 1] == '/') && command[i + 2] != ' ') {
            if (FindsProgram(command.substr(0, i), dir)) {
                program = command.substr(0, i);
                args = command.substr(i + 1);
                return;
            }
            // Only the first switch is tried; if no program stands before it, the search by blanks
            // takes over.
            break;
        }
    }
    // Goes from the last blank to the left, so the longest beginning that names a program wins.
    // `c:\my tools\ed.exe a b` is tried as `c:\my tools\ed.exe a` and then as `c:\my
    // tools\ed.exe`, leaving "a b" as arguments.
    for (size_t blank = command.rfind(' '); blank != std::string::npos && blank > 0;
         blank = command.rfind(' ', blank - 1)) {
        if (FindsProgram(command.substr(0, blank), dir)) {
            program = command.substr(0, blank);
            args = command.substr(blank + 1);
            return;
        }
    }
    program = command;
    args.clear();
}

int ShowStateOf(int iconic) { return iconic == 0 ? SW_SHOWNORMAL : iconic > 0 ? SW_SHOWMINIMIZED : SW_SHOWMAXIMIZED; }

}  // namespace


bool ContainsPlaceholder(const char* text, char placeholder)
{
    if (text == nullptr)
        return false;
    // Starts at the second character, since a placeholder needs a "%" before it. Testing the
    // previous character first keeps an empty text from being read past its end.
    for (size_t i = 1; text[i - 1] != '\0' && text[i] != '\0'; ++i) {
        if (text[i] != placeholder)
            continue;
        size_t run = 0;
        while (run < i && text[i - 1 - run] == '%')
            ++run;
        // Pairs of "%" are literal signs, so only an odd run leaves one for the letter: "%%N" is
        // plain text, while "%%%N" is a sign followed by a placeholder.
        if (run % 2 == 1)
            return true;
    }
    return false;
}

TListFileFlags ListFileFlagsOf(const char* params)
{
    TListFileFlags f;
    auto has = [params](char c) { return ContainsPlaceholder(params, c); };
    // One list file serves the whole parameter text, so the letters add up: "%L %f" makes a single
    // list with short names and no folders, and both placeholders insert its name.
    f.wanted = has('L') || has('l') || has('F') || has('f') || has('D') || has('d');
    f.shortNames = has('l') || has('f') || has('d') || has('D');
    f.namesOnly = has('f') || has('F') || has('d');
    f.oem = has('d') || has('D');
    return f;
}

std::string ExpandUserParameters(const std::string& params, const TUserCommandInput& in)
{
    std::string out;
    // With the folder `c:\my docs\` and the file `a.txt`, "%P%N" opens a span at 0, and the name
    // closes it as `"c:\my docs\a.txt"`. Quoting the two parts separately would break the path. -1
    // means no span is open.
    long spanStart = -1;   // where an open %P / %T span begins in out
    auto append = [&out](const std::string& s) { out += s; };
    // A name that closes an open span: the span and the name in quotes when they hold a blank.
    auto closeSpan = [&](const std::string& name, bool quoteAlone) {
        if (spanStart >= 0) {
            std::string whole = out.substr(static_cast<size_t>(spanStart)) + name;
            out.resize(static_cast<size_t>(spanStart));
            append(HasBlank(whole) ? Quoted(whole) : whole);
            spanStart = -1;
            return;
        }
        append(quoteAlone && HasBlank(name) ? Quoted(name) : name);
    };
    auto opensSpan = [&params](size_t next) {
        // A span opens only when a name placeholder follows at once; a folder used alone is
        // inserted without quotes.
        return next + 1 < params.size() && params[next] == '%' && std::strchr("NnMm", params[next + 1]) != nullptr;
    };
    for (size_t i = 0; i < params.size();) {
        const char c = params[i];
        if (c != '%') {
            if (out.size() < kParamRoom)
                out += c;
            ++i;
            continue;
        }
        // A single "%" at the end is dropped.
        if (i + 1 >= params.size())
            break;
        const char p = params[i + 1];
        i += 2;
        switch (p) {
        case '%': append("%"); break;
        case 'p': append(in.activeDirShort); break;
        case 'P':
            if (opensSpan(i))
                spanStart = static_cast<long>(out.size());
            append(in.activeDirLong);
            break;
        case 't': append(in.otherDirShort); break;
        case 'T':
            if (opensSpan(i))
                spanStart = static_cast<long>(out.size());
            append(in.otherDirLong);
            break;
        case 'n':
            // The short name drops an open span, so "%P%n" is never quoted.
            spanStart = -1;
            append(in.fileShort);
            break;
        case 'N': closeSpan(in.fileLong, true); break;
        case 'm':
            if (spanStart >= 0)
                closeSpan(in.targetShort, false);
            else
                append(in.targetShort);
            break;
        case 'M':
            // Without a span the target's name goes in unquoted, unlike %N, which quotes a name
            // with a blank.
            if (spanStart >= 0)
                closeSpan(in.targetLong, false);
            else
                append(in.targetLong);
            break;
        case 'o': append(BaseOf(in.fileShort)); break;
        case 'O': append(BaseOf(in.fileLong)); break;
        case 'e': append(ExtOf(in.fileShort)); break;
        case 'E': append(ExtOf(in.fileLong)); break;
        case 'L': case 'l': case 'F': case 'f': case 'D': case 'd': append(in.listFile); break;
        // An unknown letter vanishes together with its "%".
        default: break;
        }
    }
    if (out.size() > kParamRoom)
        out.resize(kParamRoom);
    return out;
}

std::string GetDefaultShellVerb(const char* classKey, bool* found)
{
    // Set first, so that the early return also leaves a definite answer. Callers may pass null.
    if (found != nullptr)
        *found = false;
    const std::string cls = classKey != nullptr ? classKey : "";
    HKEY shell = 0;
    if (cls.empty() || RegOpenKey(HKEY_CLASSES_ROOT, (cls + "\\shell").c_str(), &shell) != ERROR_SUCCESS)
        return {};
    auto hasSubKey = [shell](const std::string& name) {
        HKEY sub = 0;
        if (name.empty() || RegOpenKey(shell, name.c_str(), &sub) != ERROR_SUCCESS)
            return false;
        RegCloseKey(sub);
        return true;
    };
    char value[64] = "";
    LONG room = sizeof value;
    if (ReadRegValue(shell, nullptr, value, &room) != ERROR_SUCCESS)
        value[0] = '\0';
    std::string verb = value;
    // The default value can list several verbs separated by commas; the first is the preferred
    // one.
    if (const size_t comma = verb.find(','); comma != std::string::npos)
        verb.resize(comma);
    // A verb counts only when it has a subkey of its own. Otherwise "open" is taken if present,
    // else the first subkey there is.
    if (!hasSubKey(verb)) {
        verb.clear();
        char first[64] = "";
        if (hasSubKey("open"))
            verb = "Open";
        else if (RegEnumKey(shell, 0, first, sizeof first) == ERROR_SUCCESS)
            verb = first;
    }
    RegCloseKey(shell);
    if (found != nullptr)
        *found = !verb.empty();
    return verb;
}

std::string GetDefaultVerbForExt(const char* extension, bool* found)
{
    std::string ext = extension != nullptr ? extension : "";
    // The extension may come with or without its dot. A lone dot or an empty text is looked up
    // nowhere and ends as "open".
    if (!ext.empty() && ext[0] != '.')
        ext = "." + ext;
    char cls[MAX_PATH] = "";
    bool classFound = false;
    std::string verb;
    if (ext.size() > 1 && ReadHkcrValue(ext.c_str(), cls, sizeof cls) && cls[0] != '\0')
        verb = GetDefaultShellVerb(cls, &classFound);
    // An extension the registration database does not know is still known when the desktop has
    // an application for its MIME type; that application opens it.
    if (!classFound && ext.size() > 1 && DesktopKnowsExtension(ext.c_str() + 1)) {
        classFound = true;
        verb = "open";
    }
    if (found != nullptr)
        *found = classFound;
    // There is always a verb to start with; only *found tells whether the extension is really
    // known.
    return verb.empty() ? std::string("open") : verb;
}

bool DesktopKnowsFile(const char* windowsPath)
{
    if (windowsPath == nullptr || windowsPath[0] == '\0')
        return false;
    // A path without a host counterpart is used as it was given.
    const std::string host = kvhost::HostPathOf(windowsPath).value_or(windowsPath);
    const QMimeDatabase db;
    return !kvwin::AssociatedCommandForMime(db.mimeTypeForFile(QString::fromStdString(host)).name().toStdString(),
                                            host)
                .empty();
}

bool DesktopKnowsExtension(const char* extension)
{
    // A separator would turn the made-up name "x.ext" into a path, so such text is refused.
    if (extension == nullptr || extension[0] == '\0' || std::strpbrk(extension, "/\\") != nullptr)
        return false;
    const QMimeDatabase db;
    // An extension can belong to several MIME types; one with an application is enough.
    for (const QMimeType& type : db.mimeTypesForFileName(QStringLiteral("x.") + QString::fromUtf8(extension)))
        if (!kvwin::AssociatedCommandForMime(type.name().toStdString(), std::string()).empty())
            return true;
    return false;
}

void StartUserCommand(HWND window, const char* iniFile, const char* section, int index, bool clickMode)
{
    const char* file = iniFile != nullptr ? iniFile : SettingsFilePath;
    const std::string command = ReadEntry(file, section, EntryKey::Cmd, index, true);
    std::string params = ReadEntry(file, section, EntryKey::Param, index, false);
    // Outside click mode the stored parameters decide only between long and short names: "/x %N"
    // becomes "%P%N", and a text without %N becomes "%p%n". Neither asks for a list, so list files
    // are made in click mode only.
    if (!clickMode)
        params = ContainsPlaceholder(params.c_str(), 'N') ? "%P%N" : "%p%n";

    const PanelSide side = ActivePanel;
    std::string listFile;
    bool nothingListed = false;
    const TListFileFlags flags = ListFileFlagsOf(params.c_str());
    if (flags.wanted) {
        listFile = WriteListFile(side, flags, &nothingListed);
        // An empty name is a failure only when there was something to list. With nothing listed
        // the command still runs, but its parameters are left empty below.
        if (listFile.empty() && !nothingListed) {
            MessageBeep(MB_ICONHAND);
            return;
        }
    }
    std::string pathValue = ReadEntry(file, section, EntryKey::Path, index, true);
    // "." means no fixed folder; the panel's own folder is used further down.
    if (pathValue == ".")
        pathValue.clear();
    const int iconic = ReadEntryNumber(file, section, EntryKey::Iconic, index);
    if (command.empty()) {
        DeleteListFile(listFile);
        return;
    }
    const tfilecollection* list = PanelFileList(side);
    if (list != nullptr && list->ArchiveKind != 0 && params.find('%') != std::string::npos) {
        // The list file goes with the refusal: nothing will read it.
        DeleteListFile(listFile);
        MessageBox(window, LangStr(160), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TUserCommandInput input = InputOf(side, clickMode);
    input.listFile = listFile;
    std::string expanded = nothingListed ? std::string() : ExpandUserParameters(params, input);
    // Tested after the expansion, so the user edits the final names and not the placeholders.
    // Anything but OK cancels the start.
    if (!expanded.empty() && expanded[0] == '?') {
        expanded.erase(0, 1);
        if (InputLineDialog(window, kProgramTitle, LangStr(3), expanded, 259, false, false, false, 0) != mrOk) {
            DeleteListFile(listFile);
            return;
        }
    }
    SetErrorMode(0x8001);
    auto isCommand = [&command](const char* name) {
        const size_t n = std::strlen(name);
        // The name must end there or be followed by a blank: `CD c:\` matches, "CDPLAYER" does not
        // and is started as a program.
        return strncasecmp(command.c_str(), name, n) == 0 && (command.size() == n || command[n] == ' ');
    };
    if (isCommand("CD")) {
        DeleteListFile(listFile);
        InternalCd(command, expanded, pathValue);
        return;
    }
    if (isCommand("FTPOPEN")) {
        DeleteListFile(listFile);
        OpenStoredConnection(window, side, expanded);
        return;
    }
    if (strncasecmp(command.c_str(), "CM_LIST ", 8) == 0 && command.size() > 8) {
        DeleteListFile(listFile);
        OpenViewerOnList(window, ViewerFileOf(ListedFileOf(command.substr(8), side)));
        return;
    }
    std::string startDir = pathValue.empty() ? std::string(GetPanelDirShort(side)) : pathValue;
    // The archive name follows the 11 letters and a blank. The list file must stay until the
    // packing has read it. Without parameters there is no list, and the command goes on as an
    // ordinary program.
    if (isCommand("ZIPFROMLIST") && !expanded.empty()) {
        FsChDir(startDir.c_str());
        const std::string archive = command.size() > 12 ? command.substr(12) : std::string();
        PackFromListFile(expanded, archive);
        DeleteListFile(listFile);
        return;
    }
    FsChDir(startDir.c_str());
    // A start folder on drive A or B that cannot be entered is replaced by the default root.
    if (LastFileError != 0 && !startDir.empty() && std::toupper(static_cast<unsigned char>(startDir[0])) <= 'B') {
        startDir = DefaultDriveRoot;
        FsChDir(startDir.c_str());
    }
    // `c:\tmp\` loses its last backslash, but `c:\` keeps it, because "c:" alone means the drive's
    // current folder.
    if (startDir.size() > 3 && startDir.back() == '\\')
        startDir.pop_back();
    std::string program, args;
    SplitProgram(command, startDir, program, args);
    // The command's own arguments come first, and both together stay within 258 characters: with
    // 10 of its own, 247 of the expanded ones fit behind the blank.
    if (!args.empty() && !expanded.empty())
        args += " " + expanded.substr(0, args.size() + 1 < 258 ? 258 - args.size() - 1 : 0);
    else if (args.empty())
        args = expanded;
    if (!LongNameMode && program.size() > 119)
        program.resize(119);
    const std::string ext = ExtOf(program);
    // Web addresses and batch files skip the lookup of a verb and are opened directly.
    const bool openVerb = strncasecmp(command.c_str(), "http://", 7) == 0 ||
                          strncasecmp(command.c_str(), "www.", 4) == 0 || strcasecmp(ext.c_str(), "bat") == 0;
    const std::string verb = openVerb ? std::string("open") : GetDefaultVerbForExt(ext.c_str());
    const std::string quotedProgram = HasBlank(program) ? Quoted(program) : program;
    HANDLE process = 0;
    const int result = FsShellExecute(window, verb.c_str(), quotedProgram.c_str(), args.c_str(), startDir.c_str(),
                                      ShowStateOf(iconic), !listFile.empty(), &process);
    // The shell reports errors with values up to 32.
    if (result <= 32) {
        // A failed start leaves no list file behind.
        DeleteListFile(listFile);
        ReportExecError(window, result, program);
        return;
    }
    if (!listFile.empty())
        WatchTempFile(listFile.c_str(), process);
    // The panels show what the program made once it ends: a start with a list file kept the
    // process handle, any other gave the task's instance.
    RereadWhenProgramEnds(!listFile.empty() ? process : static_cast<HANDLE>(result));
}

void RunUserMenuEntry(HWND window, int index, bool clickMode, const char* iniFile, const char* section)
{
    const char* file = iniFile != nullptr ? iniFile : SettingsFilePath;
    // Read without expanding variables, since only the command's name is compared here;
    // StartUserCommand reads the entry again.
    const std::string command = ReadEntry(file, section, EntryKey::Cmd, index, false);
    if (strncasecmp(command.c_str(), "cm_", 3) == 0) {
        CommandList commands;
        char listName[MAX_PATH];
        GetCommandListFileName(listName, sizeof listName);
        LoadCommandList(listName, commands);
        const int number = FindCommand(command.c_str(), commands);
        // Commands 701 to 898 are neither posted nor started as programs.
        if (number >= 701 && number <= 898)
            return;
        // A "cm_" name without a number falls through and is handled as a user command, which is
        // how "CM_LIST name" can reach its branch.
        if (number >= 1) {
            // Posted and not sent, so the command runs only after this call has returned to the
            // message loop.
            PostMessage(window, WM_USER + 51, static_cast<WPARAM>(number), 0);   // WM_EXECCOMMAND
            return;
        }
    }
    StartUserCommand(window, file, section, index, clickMode);
}

void ChangeSideToFolder(PanelSide side, const std::string& folder)
{
    // With false, a mask without a folder only changes the stored filter and the menu; the panel
    // is not read again.
    ChangeSideTo(side, folder, false);
}
