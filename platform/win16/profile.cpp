#include "platform/win16/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/replacefile.h"
#include "platform/win16/codepage.h"
#include "platform/win16/intl.h"

// ---- constants -----------------------------------------------------------------------------

namespace {

constexpr const char* kWinIni = "WIN.INI";
constexpr const char* kIntlSection = "intl";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// How many files the reading calls keep parsed (the program reads a handful of settings files).
constexpr size_t kCachedFiles = 8;

}  // namespace

// ---- types ---------------------------------------------------------------------------------

namespace kvprofile {

namespace {

// One line of a profile file as the functions see it. Every line is kept as read, so that a
// write changes only the lines it must and keeps comments and lines it does not understand.
// The name and the value are places in the text, so that a large file costs little more than
// its text.
struct IniLine {
    enum class Kind : std::uint8_t { Other, Section, Key };
    Kind kind = Kind::Other;
    std::uint32_t nameAt = 0, nameLength = 0;    // section or key name, blanks trimmed
    std::uint32_t valueAt = 0, valueLength = 0;  // key value, blanks trimmed, quotes kept
    std::string text;                            // the line as read, without its line end

    std::string_view Name() const { return std::string_view(text).substr(nameAt, nameLength); }
    std::string_view Value() const { return std::string_view(text).substr(valueAt, valueLength); }
};

// Where the reading calls find things at once: the first section of each name and the keys of
// that section, by their names in upper case.
struct IniIndex {
    std::unordered_map<std::string, size_t> sections;  // folded name -> header line
    std::unordered_map<std::string, size_t> keys;      // folded section "\0" folded key -> line
};

struct IniFile {
    std::vector<IniLine> lines;
    bool bom = false;
    IniIndex index;  // filled for files kept in the cache
};

// The lines of one section: its header line and the end (the next header or the end of file).
struct SectionRange {
    size_t header;
    size_t end;
};

// A file as last read, with what it looked like on disk then.
struct CachedFile {
    std::string path;
    kvhost::FileStamp stamp;
    std::shared_ptr<const IniFile> file;
};

// The files read most recently; a read whose file is unchanged costs one stat.
struct ProfileCache {
    std::deque<CachedFile> files;
};

ProfileCache& Cache()
{
    static ProfileCache cache;
    return cache;
}

// ---- parsing -------------------------------------------------------------------------------

std::string_view Trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A name in upper case over the whole of UTF-8; upper-casing keeps the byte length.
std::string Fold(std::string_view name)
{
    std::string folded(name);
    bool ascii = true;
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (!ascii)
        AnsiUpperBuff(folded.data(), static_cast<UINT>(folded.size()));
    return folded;
}

// Names of sections and keys are compared without case, over the whole of UTF-8.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Fold(a) == Fold(b);
}

// The place of part within whole, which it is a piece of.
std::uint32_t At(std::string_view whole, std::string_view part)
{
    return part.empty() ? 0 : static_cast<std::uint32_t>(part.data() - whole.data());
}

// A "[name]" line is a section header (a missing "]" takes the rest of the line); a line with
// "=" is a key. Lines starting with ";" are comments. A line without "=" is kept but is no key,
// and so is a line whose key name is empty: no call can name it.
IniLine ParseLine(std::string text)
{
    IniLine line;
    line.text = std::move(text);
    const std::string_view whole = line.text;
    const std::string_view t = Trim(whole);
    std::string_view name, value;
    if (!t.empty() && t[0] == '[') {
        const size_t close = t.find(']');
        line.kind = IniLine::Kind::Section;
        name = Trim(t.substr(1, close == std::string_view::npos ? close : close - 1));
    } else if (!t.empty() && t[0] != ';') {
        const size_t eq = t.find('=');
        if (eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
            line.kind = IniLine::Kind::Key;
            name = Trim(t.substr(0, eq));
            value = Trim(t.substr(eq + 1));
        }
    }
    line.nameAt = At(whole, name);
    line.nameLength = static_cast<std::uint32_t>(name.size());
    line.valueAt = At(whole, value);
    line.valueLength = static_cast<std::uint32_t>(value.size());
    return line;
}

// Both CR LF and LF-only files are read; a CR before the LF is no part of the line.
IniFile ParseFile(std::string_view data)
{
    IniFile file;
    if (data.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        file.bom = true;
        data.remove_prefix(kUtf8Bom.size());
    }
    while (!data.empty()) {
        size_t nl = data.find('\n');
        std::string_view raw = data.substr(0, nl);
        data.remove_prefix(nl == std::string_view::npos ? data.size() : nl + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        file.lines.push_back(ParseLine(std::string(raw)));
    }
    return file;
}

std::string KeyIndexName(std::string_view foldedSection, std::string_view key)
{
    std::string name(foldedSection);
    name += '\0';
    name += Fold(key);
    return name;
}

// The first section of each name wins, and within it the first key of each name, as on Windows.
void BuildIndex(IniFile& file)
{
    IniIndex& index = file.index;
    std::string section;
    bool first = false;  // the current section is the first of its name
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const IniLine& line = file.lines[i];
        if (line.kind == IniLine::Kind::Section) {
            section = Fold(line.Name());
            first = index.sections.emplace(section, i).second;
        } else if (line.kind == IniLine::Kind::Key && first) {
            index.keys.emplace(KeyIndexName(section, line.Name()), i);
        }
    }
}

// The first section of that name wins, as on Windows.
std::optional<SectionRange> FindSection(const IniFile& file, std::string_view section)
{
    const auto& lines = file.lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != IniLine::Kind::Section || !SameName(lines[i].Name(), section))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != IniLine::Kind::Section)
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const IniFile& file, const SectionRange& range, std::string_view key)
{
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (file.lines[i].kind == IniLine::Kind::Key && SameName(file.lines[i].Name(), key))
            return i;
    return std::nullopt;
}

// One pair of quotes around a value is no part of it: double quotes or single quotes, the same
// at both ends, as Windows strips them ("'single'" gives single, "''string''" gives 'string').
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// ---- file access ---------------------------------------------------------------------------

bool HasFolder(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

// Where a profile file is, and its stamp from the one stat that found it (none when it is
// missing; error then holds errno).
struct ProfileLocation {
    std::string path;
    std::optional<kvhost::FileStamp> stamp;
    int error = 0;
};

void StampLocation(ProfileLocation& at)
{
    at.stamp = kvhost::StampOf(at.path);
    at.error = at.stamp ? 0 : errno;
}

// A file in the Windows directory is found without case, as on a FAT disk; a new file keeps
// the case it is given. The exact name is tried first, so a file that exists costs one stat.
ProfileLocation WindowsDirectoryFile(const std::string& name)
{
    const std::string dir = kvhost::WindowsDirectoryHost();
    ProfileLocation at{dir + "/" + name, std::nullopt, 0};
    StampLocation(at);
    if (at.stamp || at.error != ENOENT)
        return at;
    if (DIR* d = opendir(dir.c_str())) {
        std::string found;
        while (const dirent* e = readdir(d)) {
            if (SameName(e->d_name, name)) {
                found = dir + "/" + e->d_name;
                break;
            }
        }
        closedir(d);
        if (!found.empty()) {
            at.path = found;
            StampLocation(at);
        }
    }
    return at;
}

// The host path of a profile file: a bare name lives in the Windows directory, anything else is
// a Windows path. A null name is WIN.INI, as on Windows.
std::optional<ProfileLocation> LocateProfile(LPCSTR fileName)
{
    const std::string name = fileName != nullptr ? fileName : kWinIni;
    if (name.empty())
        return std::nullopt;
    if (!HasFolder(name))
        return WindowsDirectoryFile(name);
    const auto host = kvhost::HostPathOf(name);
    if (!host)
        return std::nullopt;
    ProfileLocation at{*host, std::nullopt, 0};
    StampLocation(at);
    return at;
}

// The host paths of the files marked private.
std::vector<std::string>& PrivatePaths()
{
    static std::vector<std::string> paths;
    return paths;
}

void ForgetPrivatePaths() { PrivatePaths().clear(); }

const kvhost::GlobalReset kPrivatePathsReset(kvhost::ResetStage::Platform, &ForgetPrivatePaths);

bool IsPrivatePath(const std::string& path)
{
    const auto& paths = PrivatePaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

bool IsWinIni(LPCSTR fileName)
{
    return fileName == nullptr || (!HasFolder(fileName) && SameName(fileName, kWinIni));
}

// The file as it is on disk now. A missing file reads as empty; nullopt means the file exists
// but cannot be read.
std::optional<IniFile> ReadProfile(const std::string& path, std::optional<kvhost::FileStamp>& stamp)
{
    std::string data;
    if (!kvhost::ReadSettingsFile(path, data, stamp))
        return std::nullopt;
    return ParseFile(data);
}

void Forget(const std::string& path)
{
    auto& files = Cache().files;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const CachedFile& c) { return c.path == path; }),
                files.end());
}

// The file for the reading calls: the cached copy while a stat shows the file unchanged, else
// read afresh, so that a change made by another program is seen at once.
std::shared_ptr<const IniFile> ProfileForReading(const ProfileLocation& at)
{
    static const auto empty = std::make_shared<const IniFile>();
    const std::string& path = at.path;
    if (!at.stamp) {
        Forget(path);
        return at.error == ENOENT || at.error == ENOTDIR ? empty : nullptr;
    }
    auto& files = Cache().files;
    for (const CachedFile& c : files)
        if (c.path == path && c.stamp.StillValid(*at.stamp))
            return c.file;
    Forget(path);
    std::optional<kvhost::FileStamp> stamp;
    auto read = ReadProfile(path, stamp);
    if (!read)
        return nullptr;
    BuildIndex(*read);
    auto file = std::make_shared<const IniFile>(std::move(*read));
    if (stamp) {
        files.push_front(CachedFile{path, *stamp, file});
        if (files.size() > kCachedFiles)
            files.pop_back();
    }
    return file;
}

std::string Serialize(const IniFile& file)
{
    std::string out = file.bom ? std::string(kUtf8Bom) : std::string();
    for (const IniLine& line : file.lines) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

// The file is replaced only when its new contents are complete on disk: written to a new name
// in the same folder, synced, then renamed over the old one. A link to the file stays a link;
// its target is replaced. A new file is private to the user (mode 0600); an existing one keeps
// its mode, unless it is marked private (then it is 0600 after every write).
bool ReplaceProfile(const std::string& path, const IniFile& file)
{
    return kvhost::ReplaceFileContents(path, Serialize(file), IsPrivatePath(path));
}

// ---- reading -------------------------------------------------------------------------------

// Copies a list of zero-terminated strings ending in a second zero. When it does not fit, the
// last string is cut and followed by two zeros, and the count is size - 2, as Windows does.
int CopyList(const std::vector<std::string>& items, LPSTR buffer, int size)
{
    std::string list;
    for (const std::string& item : items) {
        list += item;
        list += '\0';
    }
    list += '\0';
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    if (list.size() <= static_cast<size_t>(size)) {
        std::memcpy(buffer, list.data(), list.size());
        return static_cast<int>(list.size() - 1);
    }
    // The cut ends before a character that does not fit whole; zeros fill the rest.
    const size_t kept = kvwin::Utf8FittingLength(list, static_cast<size_t>(size - 2));
    std::memcpy(buffer, list.data(), kept);
    std::memset(buffer + kept, 0, static_cast<size_t>(size) - kept);
    return size - 2;
}

// Copies a value cut to the room minus one, zero-terminated; the count is the bytes copied.
// A cut never splits a UTF-8 sequence: it stops before the character that does not fit.
int CopyValue(std::string_view value, LPSTR buffer, int size)
{
    const size_t n = kvwin::Utf8FittingLength(value, static_cast<size_t>(size - 1));
    if (n > 0)
        std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::vector<std::string> SectionNames(const IniFile& file)
{
    std::vector<std::string> names;
    for (const IniLine& line : file.lines)
        if (line.kind == IniLine::Kind::Section)
            names.emplace_back(line.Name());
    return names;
}

std::vector<std::string> KeyNames(const IniFile& file, std::string_view section, bool addIntl)
{
    std::vector<std::string> names;
    if (const auto found = file.index.sections.find(Fold(section)); found != file.index.sections.end()) {
        for (size_t i = found->second + 1;
             i < file.lines.size() && file.lines[i].kind != IniLine::Kind::Section; ++i)
            if (file.lines[i].kind == IniLine::Kind::Key)
                names.emplace_back(file.lines[i].Name());
    }
    if (addIntl) {
        for (const auto& [key, value] : kvintl::LocaleIntlSettings()) {
            bool held = false;
            for (const std::string& n : names)
                held = held || SameName(n, key);
            if (!held)
                names.push_back(key);
        }
    }
    return names;
}

std::optional<std::string> LocaleIntlValue(std::string_view key)
{
    for (const auto& [name, value] : kvintl::LocaleIntlSettings())
        if (SameName(name, key))
            return value;
    return std::nullopt;
}

// The value of one key, from the file or, for [intl] of WIN.INI, from the locale.
std::optional<std::string> LookUp(const IniFile& file, std::string_view section, std::string_view key,
                                  bool intlFallback)
{
    const auto at = file.index.keys.find(KeyIndexName(Fold(section), key));
    if (at != file.index.keys.end())
        return std::string(Unquote(file.lines[at->second].Value()));
    if (intlFallback)
        return LocaleIntlValue(key);
    return std::nullopt;
}

// ---- writing -------------------------------------------------------------------------------

// Applies one write to the lines; false when nothing changes.
bool ApplyWrite(IniFile& file, std::string_view section, LPCSTR key, LPCSTR value)
{
    auto& lines = file.lines;
    const auto range = FindSection(file, section);
    if (key == nullptr) {
        if (!range)
            return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                    lines.begin() + static_cast<std::ptrdiff_t>(range->end));
        return true;
    }
    const auto at = range ? FindKey(file, *range, key) : std::nullopt;
    if (value == nullptr) {
        if (!at)
            return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
        return true;
    }
    if (at) {
        IniLine& line = lines[*at];
        if (line.Value() == value)
            return false;
        line = ParseLine(std::string(line.Name()) + "=" + value);
        return true;
    }
    IniLine added = ParseLine(std::string(key) + "=" + value);
    if (range) {
        // After the section's last key, so that comments and blank lines before the next
        // section stay where they are.
        size_t pos = range->header + 1;
        for (size_t i = range->header + 1; i < range->end; ++i)
            if (lines[i].kind == IniLine::Kind::Key)
                pos = i + 1;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(added));
        return true;
    }
    if (!lines.empty() && !Trim(lines.back().text).empty())
        lines.push_back(ParseLine(""));
    lines.push_back(ParseLine("[" + std::string(section) + "]"));
    lines.push_back(std::move(added));
    return true;
}

bool HasLineBreak(LPCSTR s) { return s != nullptr && std::strpbrk(s, "\r\n") != nullptr; }

// A key name that would read back as something else: "=" ends the name early, a line that
// starts with "[" or ";" is a section header or a comment, and blanks around the name are dropped
// when the file is read, so that such a key would never be found again and every write would add
// one more line.
bool IsUnwritableKey(LPCSTR key)
{
    if (key == nullptr)
        return false;
    const std::string_view name = Trim(key);
    return HasLineBreak(key) || name.size() != std::strlen(key) || name.find('=') != std::string_view::npos ||
           (!name.empty() && (name[0] == '[' || name[0] == ';'));
}

// A section name that would read back as another one: "]" ends the header early.
bool IsUnwritableSection(LPCSTR section)
{
    return HasLineBreak(section) || std::strchr(section, ']') != nullptr;
}

}  // namespace

}  // namespace kvprofile

using namespace kvprofile;

// ---- private profile files -----------------------------------------------------------------

// GetPrivateProfileString: Windows copies the value of a key of an INI file (or the default)
// into the buffer, cut to size - 1, and returns the count copied. A null key gives every key
// name of the section, a null section every section name, each zero-terminated with a second
// zero at the end (cut: size - 2). Names match without case, the first match wins, blanks
// around names and values and one pair of quotes around a value are dropped; trailing blanks
// of the default are dropped too.
// Here a bare file name is in the Windows directory, any other is a Windows path of the drive
// table; [intl] keys that WIN.INI lacks come from the Linux locale. A cut never splits a UTF-8
// character.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int size, LPCSTR fileName)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const std::string_view fallback = Trim(defaultValue != nullptr ? defaultValue : "");
    static const IniFile empty;
    const auto at = LocateProfile(fileName);
    const auto file = at ? ProfileForReading(*at) : nullptr;
    const IniFile& ini = file ? *file : empty;
    const bool intl = IsWinIni(fileName) && section != nullptr && SameName(section, kIntlSection);
    if (section == nullptr)
        return CopyList(SectionNames(ini), buffer, size);
    if (key == nullptr) {
        const auto names = KeyNames(ini, section, intl);
        // A section without keys gives the default, as a single value.
        if (names.empty())
            return CopyValue(fallback, buffer, size);
        return CopyList(names, buffer, size);
    }
    const auto value = LookUp(ini, section, key, intl);
    return CopyValue(value ? std::string_view(*value) : fallback, buffer, size);
}

// GetPrivateProfileInt: Windows reads a key's value as a number; the default when the key is
// missing or empty, 0 when the value does not begin with a number.
// Here, as on Windows NT: blanks, an optional sign, then decimal digits or "0x" and hexadecimal
// digits, with 32-bit wrap-around, so "-1" gives 0xFFFFFFFF (Windows 3.1 stopped at the "x" of
// "0x10" and gave 0 for negative numbers; the program runs as NT by default).
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName)
{
    char buf[64];
    if (GetPrivateProfileString(section, key, "", buf, sizeof buf, fileName) == 0)
        return static_cast<UINT>(defaultValue);
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    UINT base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    UINT result = 0;
    for (;; ++p) {
        UINT digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<UINT>(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = static_cast<UINT>(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = static_cast<UINT>(*p - 'A' + 10);
        else
            break;
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}

// WritePrivateProfileString: Windows sets a key of an INI file, creating the section and the
// file as needed; a null value deletes the key, a null key erases the section with all its
// lines, and three nulls only flush Windows' cache. The rest of the file is kept as it was.
// Here the file is replaced atomically and written with CR LF line ends. Writers of one file,
// in this program or another, take turns on a lock beside it across reading, changing and
// replacing the file, so that no change is lost. A section, key or value holding a line break
// is refused (FALSE): written as it is, it would add lines of its own to the file. So is a key
// name holding "=", starting with "[" or ";", or with blanks before or after it, and a section
// name holding "]": each would read back as another key, a section or a comment, or never be
// found again.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (section == nullptr)
        return key == nullptr && value == nullptr ? TRUE : FALSE;
    if (IsUnwritableSection(section) || IsUnwritableKey(key) || HasLineBreak(value))
        return FALSE;
    const auto at = LocateProfile(fileName);
    if (!at)
        return FALSE;
    const kvhost::SettingsFileLock lock(at->path);
    if (!lock.Held())
        return FALSE;
    // Read afresh under the lock: a cached copy might miss the write that came just before.
    std::optional<kvhost::FileStamp> stamp;
    auto file = ReadProfile(at->path, stamp);
    if (!file)
        return FALSE;
    if (!ApplyWrite(*file, section, key, value))
        return TRUE;
    Forget(at->path);
    return ReplaceProfile(at->path, *file) ? TRUE : FALSE;
}

// WritePrivateProfileSection: Windows replaces every key of a section by the "key=value" lines
// of a list (each zero-terminated, a second zero at the end), creating the section and the file
// as needed. Here the section's lines are replaced where the section stood (at the end for a new
// one) and the file is replaced in one step under the writers' lock, so that a failed write
// leaves the old section whole. A line holding a line break or without a valid key is refused.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR keyValues, LPCSTR fileName)
{
    if (section == nullptr || keyValues == nullptr || IsUnwritableSection(section))
        return FALSE;
    std::vector<IniLine> body;
    for (const char* p = keyValues; *p != '\0'; p += std::strlen(p) + 1) {
        const char* eq = std::strchr(p, '=');
        const std::string key = eq != nullptr ? std::string(p, eq) : std::string(p);
        if (eq == nullptr || key.empty() || IsUnwritableKey(key.c_str()) || HasLineBreak(eq + 1))
            return FALSE;
        body.push_back(ParseLine(p));
    }
    const auto at = LocateProfile(fileName);
    if (!at)
        return FALSE;
    const kvhost::SettingsFileLock lock(at->path);
    if (!lock.Held())
        return FALSE;
    std::optional<kvhost::FileStamp> stamp;
    auto file = ReadProfile(at->path, stamp);
    if (!file)
        return FALSE;
    auto& lines = file->lines;
    const auto range = FindSection(*file, section);
    if (range) {
        // The keys go; comments and blank lines after the last key stay before the next section.
        size_t last = range->header;
        for (size_t i = range->header + 1; i < range->end; ++i)
            if (lines[i].kind == IniLine::Kind::Key)
                last = i;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header + 1),
                    lines.begin() + static_cast<std::ptrdiff_t>(last + 1));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(range->header + 1), body.begin(), body.end());
    } else {
        if (!lines.empty() && !Trim(lines.back().text).empty())
            lines.push_back(ParseLine(""));
        lines.push_back(ParseLine("[" + std::string(section) + "]"));
        lines.insert(lines.end(), body.begin(), body.end());
    }
    Forget(at->path);
    return ReplaceProfile(at->path, *file) ? TRUE : FALSE;
}

// ---- tests ---------------------------------------------------------------------------------

void kvprofile::ResetProfileCache()
{
    Cache().files.clear();
}

// ---- private files -------------------------------------------------------------------------

// The file is found as the profile functions find it, so a mark holds for every name that
// reaches the same file.
void kvprofile::MarkPrivate(LPCSTR fileName)
{
    const auto at = LocateProfile(fileName);
    if (at && !IsPrivatePath(at->path))
        PrivatePaths().push_back(at->path);
}

// ---- WIN.INI -------------------------------------------------------------------------------

// GetProfileString: GetPrivateProfileString on WIN.INI.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size)
{
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, kWinIni);
}

// GetProfileInt: GetPrivateProfileInt on WIN.INI.
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue)
{
    return GetPrivateProfileInt(section, key, defaultValue, kWinIni);
}

// WriteProfileString: WritePrivateProfileString on WIN.INI.
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value)
{
    return WritePrivateProfileString(section, key, value, kWinIni);
}

// ---- a lock across several writes ----

kvprofile::WriteLock::WriteLock(LPCSTR fileName)
{
    if (const auto at = LocateProfile(fileName))
        lock_ = std::make_unique<kvhost::SettingsFileLock>(at->path);
}

kvprofile::WriteLock::~WriteLock() = default;

bool kvprofile::WriteLock::Held() const { return lock_ != nullptr && lock_->Held(); }
