#include "platform/win16/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/hostpath.h"
#include "platform/host/replacefile.h"
#include "platform/host/winversion.h"
#include "platform/win16/codepage.h"

// ---- constants -----------------------------------------------------------------------------

namespace {

constexpr size_t kMaxHandles = 256;
// Open handles count up from here; roots are 1 and 0x80000000 and up, so the two never meet.
constexpr HKEY kFirstHandle = 0x100;
constexpr HKEY kLastHandle = 0x7FFFFFFF;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr const char* kDefaultValueName = "@";

}  // namespace

// ---- types ---------------------------------------------------------------------------------

namespace kvreg {

namespace {

// One line of a key's section: a value, or a line kept as read (a comment written by hand).
struct Entry {
    std::string name;  // "" = the default value
    std::string value;
    std::string kept;  // not empty: the line is no value and is written back as it was
};

struct Section {
    std::string path;    // root name and key path, as first written
    std::string folded;  // the path in upper case, for comparing without case
    std::vector<Entry> entries;
};

struct Database {
    std::vector<std::string> head;  // lines before the first key, kept as they were
    std::vector<Section> sections;
    bool bom = false;
};

// The file as last read, and what it looked like on disk then: a change by anyone (another
// instance, an editor) shows as a new size, time or inode and makes the next call read it again.
struct Cache {
    bool valid = false;
    std::string path;
    kvhost::FileStamp stamp;
    Database db;
};

struct OpenKeySlot {
    HKEY handle = 0;
    std::string path;
};

struct State {
    Cache cache;
    std::vector<OpenKeySlot> handles;
    HKEY nextHandle = kFirstHandle;
};

State& Reg()
{
    static State state;
    return state;
}

// ---- names ---------------------------------------------------------------------------------

std::string Fold(std::string s)
{
    AnsiUpperBuff(s.data(), static_cast<UINT>(s.size()));
    return s;
}

std::string_view Trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

const char* RootName(HKEY key)
{
    switch (key) {
    case kClassesRoot16:
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    default: return nullptr;
    }
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// key\subKey as a section path; nullopt when the subkey has an empty component or a line break,
// which no key can have.
std::optional<std::string> JoinPath(const std::string& base, const std::string& subKey)
{
    if (subKey.empty())
        return base;
    if (HasLineBreak(subKey))
        return std::nullopt;
    size_t start = 0;
    for (;;) {
        const size_t slash = subKey.find('\\', start);
        if (slash == start || (slash == std::string::npos && start == subKey.size()))
            return std::nullopt;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return base + "\\" + subKey;
}

// A value name must come back from its "name=value" line as it went in.
bool ValidValueName(std::string_view name)
{
    return !HasLineBreak(name) && name.find('=') == std::string_view::npos && Trim(name) == name &&
           (name.empty() || (name[0] != ';' && name[0] != '['));
}

// ---- the file ------------------------------------------------------------------------------

std::string Unquote(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// A "[path]" line starts a key (the path runs to the last "]", so a key name may hold one);
// "name=value" is a value; anything else in a section is kept as it stands.
Database Parse(std::string_view data)
{
    Database db;
    if (data.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        db.bom = true;
        data.remove_prefix(kUtf8Bom.size());
    }
    while (!data.empty()) {
        const size_t nl = data.find('\n');
        std::string_view raw = data.substr(0, nl);
        data.remove_prefix(nl == std::string_view::npos ? data.size() : nl + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const std::string_view line = Trim(raw);
        if (line.empty())
            continue;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            const std::string path(line.substr(1, close == std::string_view::npos ? close : close - 1));
            db.sections.push_back(Section{path, Fold(path), {}});
            continue;
        }
        if (db.sections.empty()) {
            db.head.emplace_back(raw);
            continue;
        }
        const size_t eq = line.find('=');
        Entry e;
        if (line[0] == ';' || eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
            e.kept = std::string(raw);
        } else {
            e.name = Trim(line.substr(0, eq));
            if (e.name == kDefaultValueName)
                e.name.clear();
            e.value = Unquote(Trim(line.substr(eq + 1)));
        }
        db.sections.back().entries.push_back(std::move(e));
    }
    return db;
}

std::string Serialize(const Database& db)
{
    std::string out = db.bom ? std::string(kUtf8Bom) : std::string();
    for (const std::string& line : db.head)
        out += line + "\r\n";
    for (size_t i = 0; i < db.sections.size(); ++i) {
        if (i > 0 || !db.head.empty())
            out += "\r\n";
        out += "[" + db.sections[i].path + "]\r\n";
        for (const Entry& e : db.sections[i].entries) {
            if (!e.kept.empty())
                out += e.kept;
            else
                out += (e.name.empty() ? kDefaultValueName : e.name) + "=\"" + e.value + "\"";
            out += "\r\n";
        }
    }
    return out;
}

// The database as it is on disk now; a missing file is an empty database. nullopt when the file
// exists but cannot be read. The readers take the cached copy while a stat shows the file
// unchanged; a writer (fresh) always reads the file under its lock.
std::optional<Database> Load(bool fresh = false)
{
    const std::string path = DatabasePath();
    Cache& cache = Reg().cache;
    if (!fresh) {
        const auto now = kvhost::StampOf(path);
        if (!now) {
            cache.valid = false;
            return errno == ENOENT ? std::optional<Database>(Database{}) : std::nullopt;
        }
        if (cache.valid && cache.path == path && cache.stamp.StillValid(*now))
            return cache.db;
    }
    std::string data;
    std::optional<kvhost::FileStamp> stamp;
    cache.valid = false;
    if (!kvhost::ReadSettingsFile(path, data, stamp))
        return std::nullopt;
    Database db = Parse(data);
    if (stamp)
        cache = Cache{true, path, *stamp, db};
    return db;
}

// The file is replaced only once its new contents are complete on disk: written under a new
// name beside it, synced, renamed over it. A link to the file stays a link (its target is
// replaced). The file is private to the user whatever it was before.
bool Store(const Database& db)
{
    Reg().cache.valid = false;
    return kvhost::ReplaceFileContents(DatabasePath(), Serialize(db), true);
}

// Runs change on the database as it is on disk, under the writers' lock beside the file, and
// stores the result when change reports a change. Another program's write between the read and
// the replace would otherwise be lost.
template <typename Change>
Status Modify(Change&& change)
{
    const kvhost::SettingsFileLock lock(DatabasePath());
    if (!lock.Held())
        return Status::CantWrite;
    auto db = Load(true);
    if (!db)
        return Status::CantWrite;
    bool changed = false;
    const Status st = change(*db, changed);
    if (st != Status::Ok || !changed)
        return st;
    return Store(*db) ? Status::Ok : Status::CantWrite;
}

// ---- the tree ------------------------------------------------------------------------------

Section* FindSection(Database& db, const std::string& path)
{
    const std::string folded = Fold(path);
    for (Section& s : db.sections)
        if (s.folded == folded)
            return &s;
    return nullptr;
}

bool IsRootPath(const std::string& path) { return path.find('\\') == std::string::npos; }

// A key exists when it is a root, has a section, or has a subkey that has one.
bool KeyExists(const Database& db, const std::string& path)
{
    if (IsRootPath(path))
        return true;
    const std::string folded = Fold(path);
    for (const Section& s : db.sections)
        if (s.folded == folded || (s.folded.size() > folded.size() && s.folded[folded.size()] == '\\' &&
                                   s.folded.compare(0, folded.size(), folded) == 0))
            return true;
    return false;
}

// The names of a key's subkeys, each once, in the order of their names without case.
std::vector<std::string> Subkeys(const Database& db, const std::string& path)
{
    const std::string prefix = Fold(path) + "\\";
    std::vector<std::pair<std::string, std::string>> found;  // folded name, name
    for (const Section& s : db.sections) {
        if (s.folded.size() <= prefix.size() || s.folded.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t end = s.folded.find('\\', prefix.size());
        const size_t len = (end == std::string::npos ? s.folded.size() : end) - prefix.size();
        if (len == 0)
            continue;  // "a\\b" in a file written by hand: no call could name that key
        std::string folded = s.folded.substr(prefix.size(), len);
        const bool held = std::any_of(found.begin(), found.end(),
                                      [&](const auto& f) { return f.first == folded; });
        if (!held)
            found.emplace_back(std::move(folded), s.path.substr(prefix.size(), len));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& f : found)
        names.push_back(std::move(f.second));
    return names;
}

// The path with each key that exists already written as it was when it was made: a key keeps
// the case of its name, whatever case later calls use. Upper-casing keeps the byte length, so
// the folded and the written paths line up.
std::string Canonical(const Database& db, const std::string& path)
{
    const std::string folded = Fold(path);
    size_t best = 0;
    std::string bestText;
    for (const Section& s : db.sections) {
        size_t common = 0;  // the common part that ends with a whole name in both
        for (size_t i = 0; i <= folded.size() && i <= s.folded.size(); ++i) {
            const bool endA = i == folded.size() || folded[i] == '\\';
            const bool endB = i == s.folded.size() || s.folded[i] == '\\';
            if (endA && endB)
                common = i;
            if (i == folded.size() || i == s.folded.size() || folded[i] != s.folded[i])
                break;
        }
        if (common > best) {
            best = common;
            bestText = s.path.substr(0, common);
        }
    }
    return best == 0 ? path : bestText + path.substr(best);
}

// Gives the key a section, and every key on its path that has none, so that each key that
// exists stays when its subkeys go.
Section& MakeKey(Database& db, const std::string& written)
{
    const std::string path = Canonical(db, written);
    for (size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (!IsRootPath(parent) && FindSection(db, parent) == nullptr)
            db.sections.push_back(Section{parent, Fold(parent), {}});
    }
    if (Section* s = FindSection(db, path))
        return *s;
    db.sections.push_back(Section{path, Fold(path), {}});
    return db.sections.back();
}

// ---- handles -------------------------------------------------------------------------------

OpenKeySlot* FindHandle(HKEY key)
{
    for (OpenKeySlot& slot : Reg().handles)
        if (slot.handle == key)
            return &slot;
    return nullptr;
}

// The path a handle stands for: a root's name, or the path of an open key that still exists.
Status PathOf(HKEY key, const Database& db, std::string& path)
{
    if (const char* root = RootName(key)) {
        path = root;
        return Status::Ok;
    }
    const OpenKeySlot* slot = FindHandle(key);
    if (slot == nullptr)
        return Status::BadHandle;
    if (!KeyExists(db, slot->path))
        return Status::KeyDeleted;
    path = slot->path;
    return Status::Ok;
}

Status NewHandle(const std::string& path, HKEY& result)
{
    State& s = Reg();
    if (s.handles.size() >= kMaxHandles)
        return Status::TooManyHandles;
    while (FindHandle(s.nextHandle) != nullptr || s.nextHandle < kFirstHandle || s.nextHandle > kLastHandle)
        s.nextHandle = s.nextHandle >= kLastHandle ? kFirstHandle : s.nextHandle + 1;
    result = s.nextHandle++;
    s.handles.push_back(OpenKeySlot{result, path});
    return Status::Ok;
}

// The path of key\subKey when that key exists in the database.
Status ExistingKeyPath(HKEY key, const std::string& subKey, const Database& db, std::string& path)
{
    std::string base;
    if (const Status st = PathOf(key, db, base); st != Status::Ok)
        return st;
    const auto joined = JoinPath(base, subKey);
    if (!joined || !KeyExists(db, *joined))
        return Status::NoKey;
    path = *joined;
    return Status::Ok;
}

// The database and the path of key\subKey, for the calls that only read.
Status Resolve(HKEY key, const std::string& subKey, Database& db, std::string& path)
{
    auto loaded = Load();
    if (!loaded)
        return Status::NoKey;
    db = std::move(*loaded);
    return ExistingKeyPath(key, subKey, db, path);
}

}  // namespace

// ---- the database's operations -------------------------------------------------------------

std::string DatabasePath() { return kvhost::WindowsDirectoryHost() + "/" + kRegistryFile; }

void CloseAllKeys()
{
    Reg().handles.clear();
    Reg().nextHandle = kFirstHandle;
}

Status OpenKey(HKEY key, const std::string& subKey, bool create, HKEY& result)
{
    result = 0;
    std::string opened;
    auto open = [&](Database& db, bool& changed) {
        std::string base;
        if (const Status st = PathOf(key, db, base); st != Status::Ok)
            return st;
        const auto path = JoinPath(base, subKey);
        if (!path)
            return create ? Status::BadName : Status::NoKey;
        if (!KeyExists(db, *path)) {
            if (!create)
                return Status::NoKey;
            if (Reg().handles.size() >= kMaxHandles)
                return Status::TooManyHandles;
            MakeKey(db, *path);
            changed = true;
        }
        opened = Canonical(db, *path);
        return Status::Ok;
    };
    Status st;
    if (create) {
        st = Modify(open);
    } else {
        auto db = Load();
        bool unchanged = false;
        st = db ? open(*db, unchanged) : Status::NoKey;
    }
    return st == Status::Ok ? NewHandle(opened, result) : st;
}

Status CheckKey(HKEY key)
{
    auto db = Load();
    if (!db)
        return Status::NoKey;
    std::string path;
    return PathOf(key, *db, path);
}

Status CloseKey(HKEY key)
{
    if (RootName(key) != nullptr)
        return Status::Ok;
    auto& handles = Reg().handles;
    const auto it = std::find_if(handles.begin(), handles.end(),
                                 [key](const OpenKeySlot& s) { return s.handle == key; });
    if (it == handles.end())
        return Status::BadHandle;
    handles.erase(it);
    return Status::Ok;
}

Status QueryValue(HKEY key, const std::string& subKey, const std::string& valueName, std::string& data)
{
    Database db;
    std::string path;
    if (const Status st = Resolve(key, subKey, db, path); st != Status::Ok)
        return st;
    const std::string name = valueName == kDefaultValueName ? std::string() : valueName;
    if (const Section* s = FindSection(db, path)) {
        const std::string folded = Fold(name);
        for (const Entry& e : s->entries) {
            if (e.kept.empty() && Fold(e.name) == folded) {
                data = e.value;
                return Status::Ok;
            }
        }
    }
    return Status::NoValue;
}

Status SetValue(HKEY key, const std::string& subKey, const std::string& valueName,
                const std::string& data, bool create)
{
    const std::string name = valueName == kDefaultValueName ? std::string() : valueName;
    if (!ValidValueName(name) || HasLineBreak(data))
        return Status::BadName;
    return Modify([&](Database& db, bool& changed) {
        std::string base;
        if (const Status st = PathOf(key, db, base); st != Status::Ok)
            return st;
        const auto path = JoinPath(base, subKey);
        if (!path)
            return Status::BadName;
        if (!create && !KeyExists(db, *path))
            return Status::NoKey;
        Section& s = MakeKey(db, *path);
        const std::string folded = Fold(name);
        const auto it = std::find_if(s.entries.begin(), s.entries.end(), [&](const Entry& e) {
            return e.kept.empty() && Fold(e.name) == folded;
        });
        if (it != s.entries.end())
            it->value = data;
        else
            s.entries.push_back(Entry{name, data, {}});
        changed = true;
        return Status::Ok;
    });
}

Status EnumKey(HKEY key, DWORD index, std::string& name)
{
    Database db;
    std::string path;
    if (const Status st = Resolve(key, std::string(), db, path); st != Status::Ok)
        return st;
    const std::vector<std::string> names = Subkeys(db, path);
    if (index >= names.size())
        return Status::NoMoreItems;
    name = names[index];
    return Status::Ok;
}

Status DeleteKey(HKEY key, const std::string& subKey)
{
    return Modify([&](Database& db, bool& changed) {
        std::string path;
        if (const Status st = ExistingKeyPath(key, subKey, db, path); st != Status::Ok)
            return st;
        if (IsRootPath(path))
            return Status::HasSubkeys;  // a root cannot go; Windows answers "access denied" too
        if (!Subkeys(db, path).empty())
            return Status::HasSubkeys;
        const std::string folded = Fold(path);
        auto& sections = db.sections;
        sections.erase(std::remove_if(sections.begin(), sections.end(),
                                      [&](const Section& s) { return s.folded == folded; }),
                       sections.end());
        // The parent stays, also when only this key's section made it exist.
        const std::string parent = path.substr(0, path.rfind('\\'));
        if (!IsRootPath(parent))
            MakeKey(db, parent);
        changed = true;
        return Status::Ok;
    });
}

Status DeleteValue(HKEY key, const std::string& subKey, const std::string& valueName)
{
    const std::string name = valueName == kDefaultValueName ? std::string() : valueName;
    return Modify([&](Database& db, bool& changed) {
        std::string path;
        if (const Status st = ExistingKeyPath(key, subKey, db, path); st != Status::Ok)
            return st;
        const std::string folded = Fold(path);
        const auto section = std::find_if(db.sections.begin(), db.sections.end(),
                                          [&](const Section& s) { return s.folded == folded; });
        if (section == db.sections.end())
            return Status::NoValue;
        auto& entries = section->entries;
        const size_t before = entries.size();
        const std::string foldedName = Fold(name);
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return e.kept.empty() && Fold(e.name) == foldedName; }),
                      entries.end());
        if (entries.size() == before)
            return Status::NoValue;
        changed = true;
        return Status::Ok;
    });
}

void ResetRegistryCache()
{
    Reg().cache = Cache{};
}

}  // namespace kvreg

// ---- file-local helpers of the 16-bit functions ----------------------------------------------

namespace {

using kvreg::Status;

std::string Text(LPCSTR s) { return s != nullptr ? std::string(s) : std::string(); }

// The 16-bit functions' answer for a status (Windows NT's numbers, as the header says).
LONG Result16(Status st)
{
    switch (st) {
    case Status::Ok: return ERROR_SUCCESS;
    case Status::NoKey:
    case Status::BadHandle:
    case Status::KeyDeleted: return ERROR_BADKEY;
    case Status::NoValue: return ERROR_SUCCESS;
    case Status::HasSubkeys: return ERROR_ACCESS_DENIED;
    case Status::NoMoreItems: return ERROR_NO_MORE_ITEMS;
    case Status::BadName: return ERROR_INVALID_PARAMETER;
    case Status::CantWrite: return ERROR_CANTWRITE;
    case Status::TooManyHandles: return ERROR_OUTOFMEMORY;
    }
    return ERROR_BADKEY;
}

// RegOpenKey and RegCreateKey: an empty or null subkey gives back the handle passed.
LONG OpenOrCreate16(HKEY key, LPCSTR subKey, bool create, HKEY* result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (subKey == nullptr || *subKey == '\0') {
        const Status st = kvreg::CheckKey(key);
        if (st == Status::Ok)
            *result = key;
        return Result16(st);
    }
    return Result16(kvreg::OpenKey(key, subKey, create, *result));
}

}  // namespace

// ---- exported functions --------------------------------------------------------------------

// RegOpenKey: Windows opens key\subKey and gives a new handle; with an empty or null subkey it
// gives back the handle it was passed. Here the same; at most 256 keys are open at once.
LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result)
{
    return OpenOrCreate16(key, subKey, false, result);
}

// RegCreateKey: Windows opens key\subKey, creating it and every missing key on its path; an
// empty or null subkey gives back the handle passed. Here each key created gets its section.
LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY* result)
{
    return OpenOrCreate16(key, subKey, true, result);
}

// RegQueryValue: Windows copies the default value of key\subKey (empty when none is set) and
// sets size to the bytes with the terminator. A value longer than the room: Windows 3.1 copies
// what fits and succeeds; Windows NT copies what fits and answers ERROR_INVALID_DATA (13). Here
// as the reported version does; the cut never splits a UTF-8 character. A missing key leaves
// the buffer as it was.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size)
{
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::string data;
    const Status st = kvreg::QueryValue(key, Text(subKey), std::string(), data);
    if (st != Status::Ok && st != Status::NoValue)
        return Result16(st);
    const LONG needed = static_cast<LONG>(data.size() + 1);
    if (value == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    const size_t room = *size > 0 ? static_cast<size_t>(*size) : 0;
    if (room == 0)
        return ERROR_INVALID_PARAMETER;
    const size_t n = kvwin::Utf8FittingLength(data, room - 1);
    std::memcpy(value, data.data(), n);
    value[n] = '\0';
    if (n == data.size()) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    *size = static_cast<LONG>(n + 1);
    return kvhost::ReportsWindowsNT() ? ERROR_INVALID_DATA : ERROR_SUCCESS;
}

// RegSetValue: Windows sets the default value of key\subKey, creating the key; only REG_SZ is
// allowed and the text's own length counts, not size. Here a text with a line break is refused
// (ERROR_INVALID_PARAMETER): the database file keeps one value on a line.
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD /*size*/)
{
    if (type != REG_SZ || data == nullptr)
        return ERROR_INVALID_PARAMETER;
    return Result16(kvreg::SetValue(key, Text(subKey), std::string(), data, true));
}

// RegEnumKey: Windows gives the name of the index-th subkey; ERROR_NO_MORE_ITEMS past the last.
// Here the subkeys come in the order of their names without case, as on Windows NT; a name
// longer than the room is refused with ERROR_MORE_DATA and the buffer stays as it was.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size)
{
    if (name == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::string found;
    const Status st = kvreg::EnumKey(key, index, found);
    if (st != Status::Ok)
        return Result16(st);
    if (found.size() + 1 > size)
        return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), found.size() + 1);
    return ERROR_SUCCESS;
}

// RegDeleteKey: Windows 3.1 deletes the key with all its subkeys; Windows NT deletes only a key
// without subkeys and answers ERROR_ACCESS_DENIED for one that has some. Here as NT, the version
// reported by default; callers that want a whole tree delete it from the leaves up. An empty
// subkey names the key itself; a root is never deleted.
LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    if (subKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    return Result16(kvreg::DeleteKey(key, subKey));
}

// RegCloseKey: Windows closes an open key; closing a root does nothing and succeeds. Here a
// handle that is not open is refused with ERROR_BADKEY, as 16-bit Windows does.
LONG RegCloseKey(HKEY key)
{
    return Result16(kvreg::CloseKey(key));
}
