// Packer settings, names and target helpers shared by the archive commands.
#include "archive/packset.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "foundation/smallsvc.h"
#include "foundation/strtable.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"

namespace {

bool StartsNoCase(const std::string& text, const char* prefix)
{
    // The length test comes first, so a text shorter than the prefix never matches.
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// The name behind the last '\' or '/'.
std::string LastComponent(const std::string& path)
{
    // A path that ends in a separator gives an empty name, so callers that want a folder's name
    // strip the separator first.
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::int32_t ReadPackerInt(const char* key, std::int32_t defaultValue)
{
    return ReadIniLong("Packer", key, defaultValue, SettingsFilePath);
}

std::string PackerProgram(const char* key)
{
    static const struct {
        const char* key;
        const char* program;
    } defaults[] = {{"ZIP", "zip"}, {"UnZIP", "unzip"}, {"ARJ", "arj"}, {"LHA", "lha"},
                    {"RAR", "rar"}, {"UC2", "7z"},      {"ACE", "7z"}};
    // A key outside the table gets an empty default, and a program set in the settings file wins
    // over the table.
    const char* fallback = "";
    for (const auto& d : defaults)
        if (strcasecmp(d.key, key) == 0)
            fallback = d.program;
    char buffer[260] = {};
    GetPrivateProfileString("Packer", key, fallback, buffer, sizeof buffer, SettingsFilePath);
    return buffer;
}

const char* PackerTypeName(PackerTypeCode type)
{
    switch (type) {
    case PackerArj: return "arj";
    case PackerLzh: return "lha";
    case PackerRar: return "rar";
    case PackerUc2: return "uc2";
    case PackerGz: return "gz";
    case PackerTar: return "tar";
    case PackerAce: return "ace";
    case PackerTgz: return "tgz";
    default: return "zip";
    }
}

const char* PackerExtensionName(PackerTypeCode type)
{
    switch (type) {
    case PackerZip: return "zip";
    case PackerArj: return "arj";
    case PackerLzh: return "lzh";
    case PackerRar: return "rar";
    case PackerUc2: return "uc2";
    case PackerGz: return "gz";
    case PackerTar: return "tar";
    case PackerAce: return "ace";
    case PackerTgz: return "tgz";
    default: return "";
    }
}

PackerTypeCode ParsePackerPrefix(const std::string& text)
{
    // The position of the first colon selects the candidates: 2 leaves only "gz", 3 the table
    // below. A drive path such as "C:\a.zip" has it at 1 and so carries no prefix.
    const std::size_t colon = text.find(':');
    if (colon == 2)
        return StartsNoCase(text, "gz") ? PackerGz : PackerNone;
    if (colon != 3)
        return PackerNone;
    static const struct {
        const char* prefix;
        PackerTypeCode type;
    } prefixes[] = {{"zip", PackerZip}, {"lzh", PackerLzh}, {"lha", PackerLzh}, {"arj", PackerArj},
                    {"rar", PackerRar}, {"uc2", PackerUc2}, {"ace", PackerAce}, {"tar", PackerTar},
                    {"tgz", PackerTgz}, {"INT", PackerZipInternal}, {"EXT", PackerZipExternal}};
    // Case is ignored, so "int:" selects the internal zip as "INT:" does.
    for (const auto& p : prefixes)
        if (StartsNoCase(text, p.prefix))
            return p.type;
    return PackerNone;
}

bool IsSupportedPackerType(PackerTypeCode type)
{
    // The range test depends on the numeric order of the codes: whatever lies between PackerZip
    // and PackerTar counts as supported. Ace and tgz lie outside it and are named singly.
    return (type >= PackerZip && type <= PackerTar) || type == PackerAce || type == PackerTgz;
}

// Picks a base name from the entry or, failing that, from the panel's folder, cuts its old
// extension and adds the one of type. For the file "report.txt" and zip, extension receives
// ".txt", the cut falls at 6 and the result is "report.zip".
std::string DefaultArchiveNameFor(const std::string& entryName, bool entryIsFolder, const std::string& panelPath,
                                  bool longNames, PackerTypeCode type, std::string* extension)
{
    if (extension)
        extension->clear();
    std::string base;
    bool longBase = longNames;
    bool useEntry = !entryName.empty();
    if (useEntry) {
        std::string name = entryName;
        // A drive entry keeps only its letter, since a colon cannot stand in a file name.
        if (name.size() >= 2 && name[1] == ':')
            name.resize(1);
        std::size_t extAt = std::string::npos;
        // Dots in a long folder name belong to the name, so only a trailing dot counts as its
        // extension here.
        if (entryIsFolder && longNames) {
            if (!name.empty() && name.back() == '.')
                extAt = name.size() - 1;
        } else {
            // Searching for '\' as well stops at the last component: in "a.b\c" the '\' is found
            // first and the dot before it is ignored.
            const std::size_t dot = name.find_last_of(".\\");
            if (dot != std::string::npos && name[dot] == '.')
                extAt = dot;
        }
        const std::string ext = extAt == std::string::npos ? std::string() : name.substr(extAt);
        // An entry that is itself an archive does not lend its name. The panel's folder is used
        // instead, and extension stays empty.
        if (ext.size() > 1 && IsPackerExt(ext.c_str() + 1)) {
            useEntry = false;
        } else {
            if (extension)
                *extension = ext;
            base = LastComponent(name);
            // From here the flag speaks for the entry: a file's extension is replaced even with
            // long names on, a folder's dots are kept.
            longBase = entryIsFolder && longNames;
        }
    }
    if (!useEntry) {
        std::string path = panelPath;
        while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
            path.pop_back();
        base = LastComponent(path);
        if (!base.empty() && base.back() == ':')
            base.clear();   // a drive root has no name
    }
    if (base.empty())
        base = "pack";

    std::size_t at = base.size();
    const std::size_t dot = base.find_last_of('.');
    // With longBase, "v1.2" stays whole and becomes "v1.2.zip", while "v1." loses its dot and
    // becomes "v1.zip". Without it, "v1.2" is cut to "v1.zip".
    if (dot != std::string::npos && (!longBase || dot + 1 == base.size()))
        at = dot;
    if (at >= 256)
        return base;
    // Case is judged on the whole base before the cut, so the old extension counts too:
    // "REPORT.TXT" becomes "REPORT.ZIP", "REPORT.txt" becomes "REPORT.zip".
    const bool upper = kvwin::AllUpper(base);
    std::string ext = PackerExtensionName(type);
    if (upper)
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    base.resize(at);
    if (!ext.empty())
        base += "." + ext;
    return base;
}

std::string DefaultArchiveName(int count, PackerTypeCode& type, std::string* extension)
{
    const PanelSide side = ActivePanel;
    std::string entry;
    bool folder = false;
    // Only a single entry can name the archive, and it is taken at the cursor. With another count,
    // or an index outside the list, entry stays empty and the folder's name is used.
    if (count == 1) {
        const int index = GetCursorIndex(side);
        tfilecollection* list = PanelFileList(side);
        if (list && IsValidItemIndex(index, side) && index < list->Count()) {
            entry = list->At(index)->Name;
            folder = (list->At(index)->Attr & 0x10) != 0;
        }
    }
    const std::string panelPath = GetPanelPath(side);
    return DefaultArchiveNameFor(entry, folder, panelPath, LongNameMode != 0, type, extension);
}

std::optional<std::string> SplitArchiveOptions(std::string& text)
{
    if (!text.empty() && text[0] == '"') {
        const std::size_t close = text.find('"', 1);
        if (close == std::string::npos) {
            // Without a closing quote the opening one is dropped and the rest is taken as the
            // name.
            text.erase(0, 1);
            return std::nullopt;
        }
        std::string name = text.substr(1, close - 1);
        std::string rest = text.substr(close + 1);
        text = name;
        if (rest.empty())
            return std::nullopt;
        // The character behind the closing quote is the separator and is dropped.
        return rest.substr(1);
    }
    // A file that exists under the full text wins, so a name holding " -" is not split.
    if (FileExistsFind(text.c_str()))
        return std::nullopt;
    for (const char* marker : {" -", " /"}) {
        std::size_t from = 0;
        while ((from = text.find(marker, from)) != std::string::npos) {
            if (from + 2 < text.size() && text[from + 2] == ' ') {
                // The step lands on the blank behind the marker, which may itself begin the next
                // one: "a - -r" splits into "a -" and "-r".
                from += 2;   // a lone "-" or "/" between blanks is part of the name
                continue;
            }
            std::string options = text.substr(from + 1);
            text.resize(from);
            return options;
        }
    }
    return std::nullopt;
}

// With panelDir "C:\work\", "out" becomes "C:\work\out\", "\out" becomes "C:\out\", and "D:"
// becomes "D:\". A text of blanks alone gives the panel's folder.
void NormalizeUnpackTargetIn(std::string& text, const std::string& panelDir)
{
    std::string q = panelDir;
    if (q.empty() || q.back() != '\\')
        q += '\\';
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    if (text.empty())
        text = q;
    else if (text[0] != '\\' && text.find(':') == std::string::npos)
        text = q + text;
    else if (text[0] == '\\' && (text.size() < 2 || text[1] != '\\'))
        text = q.substr(0, 2) + text;
    if (text.size() >= 2 && text[1] == ':' && (text.size() == 2 || text[2] != '\\'))
        text.insert(2, "\\");
    // The text cannot be empty here, because an empty one was replaced by q, which holds at least
    // a '\'; back() relies on that.
    if (text.find(' ') == std::string::npos && text.back() != '\\')
        text += '\\';
    // The limit comes last so that it also covers the characters added above.
    if (text.size() > 259)
        text.resize(259);
}

void NormalizeUnpackTarget(std::string& text)
{
    NormalizeUnpackTargetIn(text, GetPanelDirShort(ActivePanel));
}

bool IsAce32(PackerTypeCode type)
{
    if (type != PackerAce)
        return false;
    // The kind of program is judged by its file name alone, whatever folder it is in; the default
    // "7z" gives false.
    const std::string name = LastComponent(PackerProgram("ACE"));
    return StartsNoCase(name, "ACE32") || StartsNoCase(name, "WINACE");
}

int IsWinRar(PackerTypeCode type, bool checkVersion)
{
    if (type != PackerRar)
        return 0;
    const std::string program = PackerProgram("RAR");
    if (!StartsNoCase(LastComponent(program), "winrar"))
        return 0;
    if (checkVersion) {
        const int version = GetFileVersionNumber(program);
        // A version of 0 means unknown and is accepted; only a known version below 2040 is turned
        // down.
        if (version != 0 && version < 2040)
            return 0;
    }
    return 1;
}

int GetFileVersionNumber(const std::string&) { return 0; }

namespace {

// The size of a program file, looked up by its name and, for a bare name, in the folders of the
// PATH environment variable (a list of the host's folders); false when it is nowhere.
bool ProgramFileSize(const std::string& program, std::uint64_t& size)
{
    // The name as given is tried first, then the PATH folders in their order; the first hit
    // supplies the size.
    std::vector<std::string> candidates {program};
    if (program.find_first_of("\\/:") == std::string::npos) {
        // The first call only asks for the length, and the extra byte keeps the list terminated
        // even when PATH is not set.
        std::vector<char> path(GetEnvironmentVariable("PATH", nullptr, 0) + 1, '\0');
        GetEnvironmentVariable("PATH", path.data(), DWORD(path.size()));
        const std::string list = path.data();
        for (std::size_t start = 0; start < list.size();) {
            // The min turns "no further separator" into the end of the list. Empty parts are
            // skipped by the end > start test below.
            const std::size_t end = std::min(list.find_first_of(":;", start), list.size());
            if (const auto folder = kvhost::WindowsPathOf(list.substr(start, end - start)); folder && end > start)
                candidates.push_back(*folder + (folder->back() == '\\' ? "" : "\\") + program);
            start = end + 1;
        }
    }
    for (const std::string& name : candidates) {
        SearchRecord rec {};
        FsFindFirst(name.c_str(), 55, rec);
        // The result is read before FsFindClose, so the close cannot disturb it.
        const bool found = LastFileError == 0;
        if (found)
            size = rec.Size();
        FsFindClose(rec);
        if (found)
            return true;
    }
    return false;
}

}  // namespace

bool IsOldUc2(HWND window, const std::string& program)
{
    std::uint64_t size = 0;
    // The size is the only mark of that version, so a program that is not found counts as not old
    // and shows no message.
    if (!ProgramFileSize(program, size) || size != 117501)
        return false;
    MessageBeep(0);
    char text[260] = {};
    LoadBuiltinText(174, text, sizeof text - 1);
    MessageBox(window, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

bool ReadRemovableInTemp() { return ReadPackerInt("RemovableInTemp", 0) != 0; }

bool FileExistsFind(const char* name)
{
    SearchRecord rec {};
    FsFindFirst(name, 55, rec);
    const bool found = LastFileError == 0;
    FsFindClose(rec);
    return found;
}
