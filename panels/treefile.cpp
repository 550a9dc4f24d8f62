#include "panels/treefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/masks.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/treequeue.h"
#include "panels/fileopservices.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

extern char** environ;

BYTE TreeFilesChanged = 0;

namespace {

// A drive's tree file in the program's cache: this, the drive's letter or share, ".kd".
constexpr const char* kTreeFilePrefix = "/treeinfo_";
constexpr int kMaxPlaceholderPasses = 8;
// The longest line the readers take whole, in characters (without the line end).
constexpr int kTreeLineSize = 511;

// The general location setting: 0 not read yet, 1 read and empty, 2 read and set.
int LocationState = 0;
std::string GeneralLocation;

void ResetTreeFileUnit()
{
    TreeFilesChanged = 0;
    LocationState = 0;
    GeneralLocation.clear();
    TakeTreeDirsAdded();
    TakeTreeDirsRemoved();
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetTreeFileUnit);

bool IsUnc(const std::string& p) { return p.size() >= 2 && p[0] == '\\' && p[1] == '\\'; }

bool IsDrivePath(const std::string& p)
{
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

// A drive that has no tree file: A:, B:, or a path without a drive or share.
bool NoTreeDrive(const std::string& p)
{
    if (IsUnc(p))
        return false;
    if (!IsDrivePath(p))
        return true;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    return c == 'A' || c == 'B';
}

// "X:\" or "\\srv\share\".
std::string RootOf(const std::string& p)
{
    char buf[MAX_PATH] = {};
    std::strncpy(buf, p.c_str(), MAX_PATH - 1);
    CutToRoot(buf);
    std::string r = buf;
    if (r.empty() || r.back() != '\\')
        r += '\\';
    return r;
}

std::string ReadConfig(const char* key, const std::string& def)
{
    char buf[MAX_PATH] = {};
    GetPrivateProfileString("Configuration", key, def.c_str(), buf, sizeof buf, SettingsFilePath);
    return buf;
}

std::string EnvValue(const std::string& name)
{
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr && static_cast<size_t>(eq - *e) == name.size() &&
            strncasecmp(*e, name.c_str(), name.size()) == 0)
            return eq + 1;
    }
    return {};
}

// The D, R, L and environment placeholders; a bounded number of passes, since a replacement may
// itself hold a placeholder. An L that finds no label stops the expansion where it stands.
std::string ExpandLocation(std::string value, const std::string& path)
{
    std::string d = IsUnc(path) ? path : path.substr(0, 1);
    if (IsUnc(path)) {
        if (!d.empty() && d.back() == '\\')
            d.pop_back();
        std::replace(d.begin(), d.end(), '\\', '_');
    }
    for (int pass = 0; pass < kMaxPlaceholderPasses; ++pass) {
        std::string out;
        bool replaced = false, stop = false;
        size_t i = 0;
        while (i < value.size()) {
            const size_t a = value.find('%', i);
            const size_t b = a == std::string::npos ? a : value.find('%', a + 1);
            if (stop || b == std::string::npos) {
                out += value.substr(i);
                break;
            }
            out += value.substr(i, a - i);
            const std::string name = value.substr(a + 1, b - a - 1);
            std::string with;
            if (name == "D") {
                with = d;
            } else if (name == "R") {
                with = RootOf(path);
            } else if (name == "L") {
                char label[64] = {};
                if (!FsGetVolumeLabel(RootOf(path).c_str(), label, sizeof label) || label[0] == 0) {
                    out += value.substr(a);
                    stop = true;
                    break;
                }
                with = label;
            } else {
                with = EnvValue(name);
            }
            out += with;
            replaced = true;
            i = b + 1;
        }
        value = out;
        if (!replaced || stop)
            break;
    }
    return value;
}

// The host path of a Windows file name, or empty.
std::string HostOf(const std::string& windowsName)
{
    const auto host = kvhost::HostPathOf(windowsName);
    return host ? *host : std::string();
}

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// Reads a file without following a link at its last component; false when it cannot be read.
bool ReadWholeFile(const std::string& host, std::string& bytes)
{
    const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Writes bytes to a new private name in the file's folder and renames it over the file, so a
// reader never sees half a file and a link at the name is replaced, never followed.
bool ReplaceFile(const std::string& host, const std::string& bytes)
{
    std::string tmpl = FolderOf(host) + "/.treeinfoXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::fchmod(fd, 0644);
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(name.data(), host.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(name.data());
    return ok;
}

// The part of a full path below its root, without leading or trailing "\".
std::string BelowRoot(const std::string& full)
{
    const std::string root = RootOf(full);
    std::string rest = full.size() > root.size() ? full.substr(root.size()) : std::string();
    return rest;
}

tfileitem* NewTreeEntry(const std::string& name, int depth, BYTE attr, DWORD mask)
{
    return new tfileitem(name.c_str(), nullptr, mask, 0, static_cast<DWORD>(depth), -1, attr, 0, 0);
}

int DepthOf(const std::string& name)
{
    return static_cast<int>(std::count(name.begin(), name.end(), '\\'));
}

// The scan's display case of an all-upper-case 8.3 name: all but the first character lowered.
std::string Small83Case(const std::string& name, const char* shortName)
{
    if (!(LongNameMode != 0 && !DbcsEnabled && Small83Names))
        return name;
    if (name.size() > 8 || (shortName != nullptr && shortName[0] != 0 && name != shortName))
        return name;
    for (char c : name)
        if (AsciiUpperChar(c) != c)
            return name;
    std::string out = name;
    for (size_t i = 1; i < out.size(); ++i)
        out[i] = AsciiLowerChar(out[i]);
    return out;
}

struct ScanState {
    tfilecollection* list = nullptr;
    std::string root;       // "X:\"
    bool go = true;
    long count = 0;
    HWND owner = 0;
    HWND busy = 0;
    const char* format = "";
    dev_t device = 0;
    bool ordered = false;   // entries were added in list order (no sort needed)
    const tfilecollection* siblings = nullptr;  // orders the names of one folder
};

void CountScannedDirectory(ScanState& s);

void AddScannedDirectory(ScanState& s, const std::string& relative, int depth)
{
    const std::string name = LongNameMode != 0 ? relative : kvwin::LowerText(relative);
    tfileitem* e = NewTreeEntry(name, depth, faDirectory, 0);
    if (!s.list->Collect(e)) {
        delete e;
        return;
    }
    CountScannedDirectory(s);
}

// Appends an entry at its place in the already ordered list; false (entry freed) when full.
bool AppendScannedDirectory(ScanState& s, tfileitem* e)
{
    if (!s.list->CollectionAtInsert(s.list->Count(), e)) {
        delete e;
        return false;
    }
    if (TreeDepth(*e) > 0)
        s.list->NamesHavePaths = true;
    s.ordered = true;
    CountScannedDirectory(s);
    return true;
}

void CountScannedDirectory(ScanState& s)
{
    ++s.count;
    if (s.count % 10 != 0)
        return;
    char text[300];
    std::snprintf(text, sizeof text, s.format, static_cast<int>(s.count));
    if (s.count == 10) {
        if (s.owner != 0)
            EnableWindow(s.owner, FALSE);
        s.busy = OpenBusyWindow(s.owner, "Korvane", text);
    } else if (s.busy != 0) {
        ProgressSetText(s.busy, text);
    }
}

// Whether a found subdirectory is one to descend into: a real directory, no link, on the drive's
// own mount.
bool IsRealSubdir(const SearchRecord& rec, int dirFd, dev_t device)
{
    if (!::IsRealSubdir(rec.Name, static_cast<BYTE>(rec.Attr)) || (rec.Attr32 & 0x400) != 0)
        return false;
    if (dirFd >= 0) {
        struct stat st {};
        if (::fstatat(dirFd, rec.Name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_dev != device)
            return false;
    }
    return true;
}

// Esc stops the scan: pressed while the scan reads (the key may have gone down and up again
// between two looks), or taken by the busy window, whose Esc ends its run.
void PollScan(ScanState& s)
{
    const bool escape = (GetAsyncKeyState(VK_ESCAPE) & 0x8001) != 0 || (s.busy != 0 && IsProgressAborted(s.busy));
    if (escape) {
        if (s.go)
            MessageBeep(0);
        s.go = false;
    }
    ProcessPendingMessagesSometimes();
}

void ScanTreeLevel(ScanState& s, const std::string& path, const std::string& relative, int depth)
{
    const std::string host = HostOf(path.empty() ? s.root : path + "\\");
    const int dirFd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    SearchRecord rec {};
    FsFindFirst((path + "\\*.*").c_str(), 0x37, rec);
    while (LastFileError == 0) {
        PollScan(s);
        if (IsRealSubdir(rec, dirFd, s.device) && path.size() + std::strlen(rec.Name) < 258) {
            const std::string name = Small83Case(rec.Name, rec.ShortName);
            const std::string rel = relative.empty() ? name : relative + "\\" + name;
            AddScannedDirectory(s, rel, depth);
            if (s.go)
                ScanTreeLevel(s, path + "\\" + name, rel, depth + 1);
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    if (dirFd >= 0)
        ::close(dirFd);
}

// The scan of the long-name branch straight over the host's folders: the same directories,
// names and case that FsFindFirst gives with attributes 0x37, without the per-entry attribute and
// alias work that a tree does not need.
std::string ScanDisplayName(const char* hostName)
{
    std::string name = kvhost::WindowsNameDiffers(hostName) ? kvhost::WindowsNameOf(hostName)
                                                             : std::string(hostName);
    if (Small83Names && !DbcsEnabled && name.size() <= 8 && kvhost::IsUpper83Name(name))
        return Small83Case(name, nullptr);
    return name;
}

// One level: the subdirectories are ordered among themselves as the list orders them and added
// in that order, each followed by its own subtree, so the list comes out sorted without a sort of
// the whole tree.
void ScanHostLevel(ScanState& s, int dirFd, size_t pathLength, const std::string& relative, int depth)
{
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    std::vector<std::unique_ptr<tfileitem>> children;
    std::vector<std::string> hostNames;
    while (dirent* e = ::readdir(dir)) {
        PollScan(s);
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN)
            continue;
        const std::string name = ScanDisplayName(n);
        if (pathLength + name.size() >= 258)
            continue;
        // Siblings share their parent's path, so their own names decide their order: they are
        // compared as the plain names of one folder, which the keys of the entries decide fast.
        children.emplace_back(NewTreeEntry(LongNameMode == 0 ? kvwin::LowerText(name) : name, depth, faDirectory, 0));
        children.back()->ReadOrder = static_cast<std::int64_t>(hostNames.size());
        hostNames.emplace_back(n);
    }
    std::sort(children.begin(), children.end(), [&](const auto& a, const auto& b) {
        return s.siblings->CompareFileItems(a.get(), b.get()) < 0;
    });
    for (auto& child : children) {
        const std::string& hostName = hostNames[static_cast<size_t>(child->ReadOrder)];
        child->ReadOrder = -1;
        const int fd = ::openat(::dirfd(dir), hostName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        const bool known = fd >= 0 ? ::fstat(fd, &st) == 0
                                   : ::fstatat(::dirfd(dir), hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!known || !S_ISDIR(st.st_mode) || st.st_dev != s.device) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        const size_t nameLength = child->Name.size();
        if (!relative.empty())
            child->SetName((relative + "\\" + child->Name).c_str());
        const std::string rel = child->Name;
        if (!AppendScannedDirectory(s, child.release())) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        if (fd < 0)
            continue;
        if (s.go)
            ScanHostLevel(s, fd, pathLength + 1 + nameLength, rel, depth + 1);
        else
            ::close(fd);
    }
    ::closedir(dir);
}

std::string ScanRootOf(const char* path)
{
    std::string p = path != nullptr ? path : "";
    if (p.size() == 2 && p[1] == ':')
        p += '\\';
    std::string root = p.empty() ? std::string() : RootOf(p);
    if (root.size() <= 1) {
        char cur[MAX_PATH] = {};
        FsGetDir(cur, 0, sizeof cur);
        root = RootOf(cur);
    }
    return root;
}

dev_t DeviceOf(const std::string& windowsRoot)
{
    struct stat st {};
    const std::string host = HostOf(windowsRoot);
    if (host.empty() || ::stat(host.c_str(), &st) != 0)
        return 0;
    return st.st_dev;
}

// A name as its line, "[" + name + "]"; empty for no name and when that line would be longer
// than a reader takes: bracketing would then cut the name or leave it bare, and a cut line reads
// back as another directory, a bare one not at all. Such a directory stays out of the file, as
// the scan leaves out directories too deep for a path.
std::string TreeLine(const std::string& name)
{
    if (name.empty() || name.size() + 2 > static_cast<size_t>(kTreeLineSize))
        return {};
    char line[kTreeLineSize + 1];
    std::memcpy(line, name.c_str(), name.size() + 1);
    AddBrackets(line, kTreeLineSize);
    return line;
}

// The file's bytes: one line per name that fits a line.
std::string TreeBytes(const std::vector<std::string>& names)
{
    std::string bytes;
    bytes.reserve(names.size() * 24);
    for (const std::string& n : names) {
        const std::string line = TreeLine(n);
        if (!line.empty())
            bytes += line + "\r\n";
    }
    return bytes;
}

// The lines of a tree file without their line ends. A line longer than a reader takes is left
// out whole: cut to that length it would name another directory.
std::vector<std::string> TreeFileLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r')
            --length;
        if (length <= static_cast<size_t>(kTreeLineSize))
            lines.push_back(bytes.substr(start, length));
        start = end + 1;
    }
    return lines;
}

// The share root of a UNC path without its trailing "\", every "\" turned into "_"
// ("\\srv\data\x" gives "__srv_data").
std::string ShareTag(const std::string& p)
{
    std::string share = RootOf(p);
    share.pop_back();
    std::replace(share.begin(), share.end(), '\\', '_');
    return share;
}

// Where a drive's tree file lies unless the user says otherwise: one file per drive in the
// program's cache, never in the drive's root, which on Linux is "/" or the home folder and not the
// program's to fill. Empty when no drive holds the cache, or the cache is not the user's own (the
// tree is then scanned each time).
std::string DefaultTreeFile(const std::string& p)
{
    const std::string tag =
        IsUnc(p) ? ShareTag(p) : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))));
    const std::string cache = kvhost::CacheFolderHost();
    if (cache.empty())
        return {};
    return kvhost::WindowsPathOf(cache + kTreeFilePrefix + tag + ".kd").value_or(std::string());
}

std::vector<std::string> ListNames(const tfilecollection& list)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(list.Count()));
    for (int i = 1; i < list.Count(); ++i)
        names.push_back(list.At(i)->Name);
    return names;
}

}  // namespace

// ---- location ----

std::string TreeFileName(const char* path)
{
    const std::string p = path != nullptr ? path : "";
    if (NoTreeDrive(p))
        return {};
    if (LocationState == 0) {
        GeneralLocation = ReadConfig("treefilelocation", "");
        LocationState = GeneralLocation.empty() ? 1 : 2;
    }
    if (LocationState == 1)
        return DefaultTreeFile(p);
    std::string key = "treefilelocation";
    key += IsUnc(p) ? ShareTag(p) : std::string(1, p[0]);
    const std::string value = ReadConfig(key.c_str(), GeneralLocation);
    if (value.empty())
        return {};
    return ExpandLocation(value, p);
}

// ---- lines ----

std::string StripBrackets(const std::string& line)
{
    size_t a = line.empty() || line[0] != '[' ? 0 : 1;
    size_t b = line.size();
    if (b > a && line[b - 1] == ']')
        --b;
    return line.substr(a, b - a);
}

namespace {

// The directory a tree line or a full path names, below its root and without brackets; empty
// when it names none or climbs with "..".
std::string NormalizedTreeName(const std::string& line)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    if (text.size() >= 2 && (text[1] == ':' || IsUnc(text))) {
        text = BelowRoot(text);
    } else {
        text = StripBrackets(text);
    }
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..")
            return {};
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '\\';
            out += part;
        }
        start = end + 1;
    }
    if (LongNameMode == 0)
        out = kvwin::LowerText(out);
    return out;
}

}  // namespace

std::string NormalizeTreeLine(const std::string& line) { return TreeLine(NormalizedTreeName(line)); }

bool ReadTreeFileStrings(const char* root, std::vector<std::string>& lines)
{
    lines.clear();
    const std::string file = TreeFileName(root);
    if (file.empty())
        return false;
    std::string bytes;
    if (!ReadWholeFile(HostOf(file), bytes))
        return false;
    for (const std::string& line : TreeFileLines(bytes)) {
        if (line.empty() || line[0] != '[')
            continue;
        std::string name = NormalizedTreeName(line);
        if (!name.empty())
            lines.push_back(std::move(name));
    }
    return true;
}

bool AddMissingParents(std::vector<std::string>& lines)
{
    std::unordered_set<std::string> have;
    have.reserve(lines.size() * 2);
    for (const std::string& l : lines)
        have.insert(kvwin::LowerText(l));
    std::vector<std::string> added;
    for (const std::string& l : lines) {
        const size_t first = added.size();
        for (size_t p = l.rfind('\\'); p != std::string::npos && p > 0; p = l.rfind('\\', p - 1)) {
            const std::string parent = l.substr(0, p);
            if (!have.insert(kvwin::LowerText(parent)).second)
                break;
            added.push_back(parent);
        }
        // Shallower parents first.
        std::reverse(added.begin() + static_cast<std::ptrdiff_t>(first), added.end());
    }
    lines.insert(lines.end(), added.begin(), added.end());
    return !added.empty();
}

tfilecollection* NewTreeList(const char* path)
{
    auto* list = new tfilecollection(20, 20, smName, false, SortDirsByName, 0, 0);
    list->CollectionUnbounded();
    list->Text = std::string(path != nullptr ? path : "");
    tfileitem* rootEntry = NewTreeEntry(".\\.", -1, faDirectory, 0);
    if (!list->CollectionAtInsert(0, rootEntry))
        delete rootEntry;
    return list;
}

namespace {

// Fills a new list from names, sorted by path component and with the tree lines.
tfilecollection* ListFromNames(const std::string& text, const std::vector<std::string>& names)
{
    tfilecollection* list = NewTreeList(text.c_str());
    for (const std::string& n : names) {
        tfileitem* e = NewTreeEntry(n, DepthOf(n), faDirectory, 0);
        if (!list->Collect(e))
            delete e;
    }
    list->SortedSortCollected();
    ComputeTreeLines(*list);
    return list;
}

}  // namespace

bool ReadTreeFile(const char* root, tfilecollection*& list)
{
    list = nullptr;
    std::vector<std::string> lines;
    if (!ReadTreeFileStrings(root, lines))
        return false;
    if (AddMissingParents(lines))
        WriteTreeFile(root, lines);
    list = ListFromNames(TreeFileName(root), lines);
    return true;
}

bool WriteTreeFile(const char* root, const std::vector<std::string>& names)
{
    const std::string file = TreeFileName(root);
    if (file.empty())
        return false;
    const std::string host = HostOf(file);
    if (host.empty())
        return false;
    const std::string bytes = TreeBytes(names);
    if (bytes.empty()) {
        ::unlink(host.c_str());
        return false;
    }
    if (!ReplaceFile(host, bytes)) {
        ::unlink(host.c_str());
        return false;
    }
    FsSetAttr(file.c_str(), faHidden);
    return true;
}

bool WriteTreeFile(const char* root, const tfilecollection& list)
{
    return WriteTreeFile(root, ListNames(list));
}

void DeleteTreeFile(const char* path)
{
    TreeFilesChanged = 1;
    const std::string p = path != nullptr ? path : "";
    if (NoTreeDrive(p))
        return;
    const std::string file = TreeFileName(p.c_str());
    const std::string host = file.empty() ? std::string() : HostOf(file);
    if (!host.empty())
        ::unlink(host.c_str());
}

// ---- scanning ----

bool ScanDriveTree(HWND owner, const char* path, tfilecollection*& list, const char* progressFormat)
{
    const std::string root = ScanRootOf(path);
    delete list;
    list = NewTreeList(path);
    ScanState s;
    s.list = list;
    s.root = root;
    s.owner = owner;
    s.format = progressFormat != nullptr ? progressFormat : "%i";
    s.device = DeviceOf(root);
    // Only an Esc pressed from here on stops the scan.
    GetAsyncKeyState(VK_ESCAPE);
    std::string base = root;
    base.pop_back();
    const std::string host = LongNameMode != 0 ? HostOf(root) : std::string();
    const int rootFd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::unique_ptr<tfilecollection> siblings(
        new tfilecollection(20, 20, smName, false, SortDirsByName, 0, 0));
    s.siblings = siblings.get();
    if (rootFd >= 0)
        ScanHostLevel(s, rootFd, base.size(), "", 0);
    else
        ScanTreeLevel(s, base, "", 0);
    if (!s.ordered)
        list->SortedSortCollected();
    ComputeTreeLines(*list);
    // A scan stopped with Esc found only part of the drive: shown once, never kept as its tree.
    if (s.go)
        WriteTreeFile(root.c_str(), *list);
    if (s.busy != 0) {
        CloseProgressWindow(s.busy);
        if (owner != 0)
            EnableWindow(owner, TRUE);
    }
    return s.go;
}

bool ReadTopLevelTree(HWND owner, const char* path, tfilecollection*& list)
{
    (void)owner;
    const std::string root = ScanRootOf(path);
    delete list;
    list = NewTreeList(path);
    std::string base = root;
    base.pop_back();
    const std::string host = HostOf(root);
    const int dirFd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const dev_t device = DeviceOf(root);
    SearchRecord rec {};
    FsFindFirst((base + "\\*.*").c_str(), 0x37, rec);
    while (LastFileError == 0) {
        if (IsRealSubdir(rec, dirFd, device) && base.size() + std::strlen(rec.Name) < 258) {
            const std::string name = LongNameMode != 0 ? std::string(rec.Name) : kvwin::LowerText(rec.Name);
            DWORD mask = 1;
            if (FsHasSubdirs((base + "\\" + rec.Name).c_str()))
                mask |= 0x80000000u;
            tfileitem* e = NewTreeEntry(name, 0, rec.Attr, mask);
            if (!list->Collect(e))
                delete e;
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    if (dirFd >= 0)
        ::close(dirFd);
    list->SortedSortCollected();
    if (list->Count() > 1)
        list->At(list->Count() - 1)->SizeLow &= ~1u;
    return true;
}

void ComputeTreeLines(tfilecollection& list)
{
    std::uint32_t running = 0;
    for (int i = list.Count() - 1; i >= 0; --i) {
        tfileitem* e = list.At(i);
        e->SizeLow = running;
        const int d = TreeDepth(*e);
        if (d >= 0 && d <= 15)
            running = (running | (1u << d)) & ((1u << (d + 1)) - 1) & 0xFFFFu;
        else if (d < 0)
            running = 0;
    }
}

void DrawTreeLines(TCanvas& canvas, const RECT& row, int depth, DWORD mask, bool drawBox)
{
    const int h = row.bottom - row.top;
    const int mid = (row.top + row.bottom) / 2;
    if (depth < 0)
        return;
    for (int k = 0; k <= depth && k < 32; ++k) {
        if ((mask & (1u << k)) != 0) {
            canvas.MoveTo(k * h + h / 2, row.top);
            canvas.LineTo(k * h + h / 2, row.bottom);
        }
    }
    const int x = depth * h + h / 2;
    if (depth >= 32 || (mask & (1u << depth)) == 0) {
        canvas.MoveTo(x, row.top);
        canvas.LineTo(x, mid);
    }
    canvas.MoveTo(x, mid);
    canvas.LineTo((depth + 1) * h, mid);
    if (drawBox || (mask & 0x80000000u) != 0) {
        const int s = std::min(6, h / 3);
        const TPen pen = canvas.Pen;
        const TBrush brush = canvas.Brush;
        canvas.Brush = TBrush{};
        canvas.Brush.Color = clWhite;
        canvas.Pen = TPen{};
        canvas.Pen.Color = clBlack;
        canvas.Rectangle(x - s + 1, mid - s + 1, x + s, mid + s);
        canvas.MoveTo(x - s + 3, mid);
        canvas.LineTo(x + s - 2, mid);
        if ((mask & 0x80000000u) != 0) {
            canvas.MoveTo(x, mid - s + 3);
            canvas.LineTo(x, mid + s - 2);
        }
        canvas.Pen = pen;
        canvas.Brush = brush;
    }
}

// ---- incremental changes ----

void RenameInTreeFile(const char* oldPath, const char* newPath)
{
    TreeFilesChanged = 1;
    std::string oldP = oldPath != nullptr ? oldPath : "";
    std::string newP = newPath != nullptr ? newPath : "";
    if (LongNameMode == 0) {
        oldP = kvwin::LowerText(oldP);
        newP = kvwin::LowerText(newP);
    }
    if (!IsDrivePath(oldP) || !IsDrivePath(newP) ||
        AsciiUpperChar(oldP[0]) != AsciiUpperChar(newP[0]) || AsciiUpperChar(oldP[0]) <= 'B')
        return;
    const std::string file = TreeFileName(oldP.c_str());
    const std::string host = file.empty() ? std::string() : HostOf(file);
    std::string bytes;
    if (host.empty() || !ReadWholeFile(host, bytes))
        return;
    const std::string oldName = NormalizedTreeName(oldP);
    std::string newName = NormalizedTreeName(newP);
    if (oldName.empty() || newName.empty())
        return;
    if (LongNameMode != 0 && Small83Names) {
        const size_t slash = newName.rfind('\\');
        const size_t from = slash == std::string::npos ? 0 : slash + 1;
        newName = newName.substr(0, from) + Small83Case(newName.substr(from), nullptr);
    }
    // A directory that now lies too deep for a line leaves the file with its subdirectories.
    std::string out;
    out.reserve(bytes.size() + 64);
    for (const std::string& text : TreeFileLines(bytes)) {
        std::string name = NormalizedTreeName(text);
        if (name.size() >= oldName.size() &&
            StrLCompNoCase(name.c_str(), oldName.c_str(), static_cast<int>(oldName.size())) == 0 &&
            (name.size() == oldName.size() || name[oldName.size()] == '\\'))
            name = newName + name.substr(oldName.size());
        const std::string line = TreeLine(name);
        if (!line.empty())
            out += line + "\r\n";
    }
    if (ReplaceFile(host, out))
        FsSetAttr(file.c_str(), faHidden);
}

namespace {

std::vector<std::string> QueuedAdded, QueuedRemoved;
bool QueuesExist = false;

void ResetQueues()
{
    QueuedAdded.clear();
    QueuedRemoved.clear();
    QueuesExist = false;
}
const kvhost::GlobalReset kResetQueues(kvhost::ResetStage::Subsystem, &ResetQueues);

bool SameRoot(const std::string& path, const std::string& root)
{
    return strcasecmp(RootOf(path).c_str(), root.c_str()) == 0;
}

}  // namespace

void ApplyTreeChanges()
{
    for (std::string& p : TakeTreeDirsAdded())
        QueuedAdded.push_back(std::move(p));
    for (std::string& p : TakeTreeDirsRemoved())
        QueuedRemoved.push_back(std::move(p));
    if (QueuedAdded.empty() && QueuedRemoved.empty()) {
        QueuesExist = false;
        return;
    }
    TreeFilesChanged = 1;
    while (!QueuedAdded.empty() || !QueuedRemoved.empty()) {
        const std::string first = !QueuedAdded.empty() ? QueuedAdded.front() : QueuedRemoved.front();
        const std::string root = RootOf(first);
        std::vector<std::string> lines;
        const bool have = !NoTreeDrive(root) && ReadTreeFileStrings(root.c_str(), lines);
        bool changed = false;
        auto apply = [&](std::vector<std::string>& queue, bool add) {
            std::vector<std::string> keep;
            for (const std::string& p : queue) {
                if (!SameRoot(p, root)) {
                    keep.push_back(p);
                    continue;
                }
                const std::string norm = NormalizeTreeLine(p);
                if (!have || norm.empty())
                    continue;
                const std::string name = StripBrackets(norm);
                auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                    return strcasecmp(l.c_str(), name.c_str()) == 0;
                });
                if (add && it == lines.end()) {
                    lines.push_back(name);
                    changed = true;
                } else if (!add && it != lines.end()) {
                    lines.erase(it);
                    changed = true;
                }
            }
            queue.swap(keep);
        };
        apply(QueuedAdded, true);
        apply(QueuedRemoved, false);
        if (changed)
            WriteTreeFile(root.c_str(), lines);
    }
    FreeTreeChangeQueues();
}

void FreeTreeChangeQueues()
{
    ResetQueues();
    TakeTreeDirsAdded();
    TakeTreeDirsRemoved();
}

void InitTreeFileUnit()
{
    ResetQueues();
    TreeFilesChanged = 0;
}
