#include "platform/host/hostfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/host/globalreset.h"
#include "platform/host/hosterror.h"

namespace kvhost {

// ---- constants ----

namespace {

// One getdents call fills this much with names (a few thousand entries).
constexpr size_t kDirentBatch = 256 * 1024;
// The smallest record getdents64 gives: its 19 bytes of header and a name, padded to 8 bytes.
constexpr size_t kSmallestDirent = 24;

constexpr size_t kCachedFolders = 4;

// ---- the lookup cache ----

struct CachedFolder {
    std::string hostDir;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    std::shared_ptr<const std::vector<FolderEntry>> entries;
};

std::vector<CachedFolder>& Cache()
{
    static std::vector<CachedFolder> cache;
    return cache;
}

bool SameStamp(const CachedFolder& c, const struct stat& st)
{
    return c.dev == st.st_dev && c.ino == st.st_ino && c.mtime.tv_sec == st.st_mtim.tv_sec &&
           c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Room for `more` elements beyond those held, in one step.
template <typename T>
void GrowFor(std::vector<T>& v, size_t more)
{
    if (v.capacity() - v.size() < more)
        v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
}

WORD OpenError(int err) { return err == ENOENT ? kErrPathNotFound : Win32ErrorOf(err); }

std::vector<FolderEntry> EntriesOf(const FolderScan& scan)
{
    std::vector<FolderEntry> entries;
    entries.reserve(scan.Count());
    for (size_t i = 0; i < scan.Count(); ++i)
        entries.push_back(FolderEntry{scan.HostName(i), std::string(scan.WindowsName(i)), AliasText(scan.Alias(i))});
    return entries;
}

std::shared_ptr<std::vector<FolderEntry>> ReadFolder(const std::string& hostDir, WORD& error)
{
    FolderScan scan;
    error = scan.Open(hostDir);
    if (error != 0)
        return nullptr;
    return std::make_shared<std::vector<FolderEntry>>(EntriesOf(scan));
}

}  // namespace

// ---- FolderScan ----

AliasLimits& FolderAliasLimits()
{
    static AliasLimits limits;
    return limits;
}

FolderScan& FolderScan::operator=(FolderScan&& other) noexcept
{
    if (this != &other) {
        Close();
        dirFd_ = other.dirFd_;
        other.dirFd_ = -1;
        hostDir_ = std::move(other.hostDir_);
        names_ = std::move(other.names_);
        mapped_ = std::move(other.mapped_);
        entries_ = std::move(other.entries_);
        aliases_ = std::move(other.aliases_);
        aliasFailures_ = other.aliasFailures_;
        aliasesMade_ = other.aliasesMade_;
        aliasesWanted_ = other.aliasesWanted_;
        folderStatus_ = other.folderStatus_;
        folderStatusRead_ = other.folderStatusRead_;
        other.folderStatusRead_ = false;
        probe_ = other.probe_;
    }
    return *this;
}

FolderScan::~FolderScan() { Close(); }

void FolderScan::Close()
{
    if (dirFd_ >= 0)
        ::close(dirFd_);
    dirFd_ = -1;
    folderStatusRead_ = false;
    names_ = {};
    mapped_ = {};
    entries_ = {};
    aliases_ = {};
    // The count of names left without an alias outlives the names: a search says so at its end,
    // after it has closed the folder. No table is made from the names that are gone.
    aliasesMade_ = true;
}

WORD FolderScan::Open(const std::string& hostDir)
{
    Close();
    hostDir_ = hostDir;
    aliasFailures_ = 0;
    probe_ = {};
    dirFd_ = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return ReadOpened();
}

WORD FolderScan::OpenHeld(int dirFd, const std::string& hostDir)
{
    Close();
    hostDir_ = hostDir;
    aliasFailures_ = 0;
    probe_ = {};
    // "." of the held folder is that folder: a reading position of its own, no name looked up.
    dirFd_ = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return ReadOpened();
}

WORD FolderScan::OpenChild(const FolderScan& parent, size_t i)
{
    bool refused = false;
    return OpenChildUnless(parent, i, 0, refused);
}

WORD FolderScan::OpenChildUnless(const FolderScan& parent, size_t i, DWORD refused, bool& wasRefused)
{
    wasRefused = false;
    Close();
    const std::string& up = parent.hostDir_;
    hostDir_ = up + (up.empty() || up.back() != '/' ? "/" : "") + parent.HostName(i);
    aliasFailures_ = 0;
    probe_ = parent.probe_;
    if ((refused & kAttrHidden) != 0 && HiddenByName(parent.HostName(i))) {
        wasRefused = true;  // hidden by its name, whatever it stores
        return 0;
    }
    dirFd_ = ::openat(parent.dirFd_, parent.HostName(i), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (refused != 0 && dirFd_ < 0) {
        // A folder that cannot be opened (no permission to read it) still tells its stored bits by name.
        const int openError = errno;
        wasRefused = (parent.HiddenAndSystem(i) & refused) != 0;
        errno = openError;
    } else if (refused != 0) {
        struct stat self {};
        wasRefused = FolderStatus(self) &&
                     (HiddenAndSystemOfOpenFolder(dirFd_, parent.HostName(i), self, probe_) & refused) != 0;
        // A file system found without stored bits is not asked again for the folder's other entries.
        if (probe_.none && !parent.probe_.none)
            parent.probe_ = probe_;
    }
    if (wasRefused) {
        Close();
        return 0;
    }
    return ReadOpened();
}

DWORD FolderScan::HiddenAndSystem(size_t i) const
{
    struct stat folder {};
    if (!FolderStatus(folder))
        return 0;
    return UnlookedAttributes(i, folder.st_dev) & (kAttrHidden | kAttrSystem);
}

// The attribute rules need only the name and the stored bits for all but read-only and the
// states; the kind and the folder's device stand in for the status that is not read.
DWORD FolderScan::UnlookedAttributes(size_t i, dev_t device) const
{
    struct stat known {};
    known.st_mode = (entries_[i].kind == DT_DIR ? S_IFDIR : S_IFREG) | S_IWUSR;
    known.st_dev = device;
    struct stat target {};
    return AttributesAt(dirFd_, HostName(i), hostDir_, known, target, probe_);
}

bool FolderScan::FolderStatus(struct stat& out) const
{
    if (!folderStatusRead_ && dirFd_ >= 0)
        folderStatusRead_ = ::fstat(dirFd_, &folderStatus_) == 0;
    if (folderStatusRead_)
        out = folderStatus_;
    return folderStatusRead_;
}

WORD FolderScan::ReadOpened()
{
    if (dirFd_ < 0)
        return OpenError(errno);
    if (const WORD error = ReadNames(); error != 0) {
        Close();
        return error;
    }
    aliases_.clear();
    aliasesMade_ = false;
    return 0;
}

// The folder's alias table, made from the names read at the opening when an alias is first asked
// for: a reader that never asks (a search whose mask only long names can match) never makes it.
void FolderScan::MakeAliases() const
{
    aliasesMade_ = true;
    aliasFailures_ = 0;
    if (!aliasesWanted_) {
        aliases_.assign(entries_.size(), kNoAlias);
        return;
    }
    std::vector<std::string_view> windowsNames;
    windowsNames.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        windowsNames.push_back(WindowsName(i));
    AliasTable table = MakeFolderAliases(windowsNames, FolderAliasLimits());
    aliases_ = std::move(table.codes);
    aliasFailures_ = table.failed;
}

// The names in the host's order, batch by batch; each is kept once, its Windows name beside it
// only where the two differ.
WORD FolderScan::ReadNames()
{
    // One batch buffer per thread: a walk opens thousands of folders one after another.
    thread_local std::vector<char> batch(kDirentBatch);
    for (;;) {
        const ssize_t n = ::getdents64(dirFd_, batch.data(), batch.size());
        if (n < 0)
            return OpenError(errno);
        if (n == 0)
            return 0;
        // Room for the whole batch at once (a record is at least 24 bytes and holds its name),
        // growing by half or more as a vector would.
        GrowFor(names_, static_cast<size_t>(n));
        GrowFor(entries_, static_cast<size_t>(n) / kSmallestDirent);
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(batch.data() + at);
            at += d->d_reclen;
            const std::string_view name = d->d_name;
            if (name == "." || name == "..")
                continue;
            Entry e {};
            e.host = static_cast<std::uint32_t>(names_.size());
            e.hostLength = static_cast<std::uint16_t>(name.size());
            e.kind = d->d_type;
            names_.insert(names_.end(), name.begin(), name.end());
            names_.push_back('\0');
            if (WindowsNameDiffers(name)) {
                const std::string windows = WindowsNameOf(name);
                e.mapped = true;
                e.windows = static_cast<std::uint32_t>(mapped_.size());
                e.windowsLength = static_cast<std::uint16_t>(windows.size());
                mapped_ += windows;
            } else {
                e.windows = e.host;
                e.windowsLength = e.hostLength;
            }
            entries_.push_back(e);
        }
    }
}

std::string_view FolderScan::WindowsName(size_t i) const
{
    const Entry& e = entries_[i];
    const char* base = e.mapped ? mapped_.data() : names_.data();
    return std::string_view(base + e.windows, e.windowsLength);
}

namespace {

// An entry's own status (a link is not followed) through statx, which also tells the file
// system's compressed and encrypted states as the 32-bit attributes 0x800 and 0x4000; fstatat
// where the system has no statx.
bool StatEntry(int dirFd, const char* name, struct stat& out, DWORD& states, int flags = 0)
{
    states = 0;
    struct statx x {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | flags, STATX_BASIC_STATS, &x) != 0) {
        if (errno != ENOSYS)
            return false;
        return ::fstatat(dirFd, name, &out, AT_SYMLINK_NOFOLLOW | flags) == 0;
    }
    out = {};
    out.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    out.st_ino = x.stx_ino;
    out.st_mode = x.stx_mode;
    out.st_nlink = x.stx_nlink;
    out.st_uid = x.stx_uid;
    out.st_gid = x.stx_gid;
    out.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
    out.st_size = static_cast<off_t>(x.stx_size);
    out.st_blksize = static_cast<blksize_t>(x.stx_blksize);
    out.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
    out.st_atim = {x.stx_atime.tv_sec, x.stx_atime.tv_nsec};
    out.st_mtim = {x.stx_mtime.tv_sec, x.stx_mtime.tv_nsec};
    out.st_ctim = {x.stx_ctime.tv_sec, x.stx_ctime.tv_nsec};
    if ((x.stx_attributes_mask & x.stx_attributes & STATX_ATTR_COMPRESSED) != 0)
        states |= kAttrCompressed;
    if ((x.stx_attributes_mask & x.stx_attributes & STATX_ATTR_ENCRYPTED) != 0)
        states |= kAttrEncrypted;
    return true;
}

}  // namespace

bool StatusOfOpenFile(int fd, struct stat& out, DWORD& states) { return StatEntry(fd, "", out, states, AT_EMPTY_PATH); }

DWORD WithStates(DWORD attributes, DWORD states)
{
    return states == 0 ? attributes : (attributes == kAttrNormal ? 0 : attributes) | states;
}

DWORD CompleteUnlookedAttributes(DWORD unlooked, const struct stat& st, DWORD states)
{
    DWORD a = unlooked == kAttrNormal ? 0 : unlooked;
    if ((st.st_mode & S_IWUSR) == 0)
        a |= kAttrReadOnly;
    return WithStates(a == 0 ? kAttrNormal : a, states);
}

bool FolderScan::Look(size_t i, EntryLook& out, bool storedBits)
{
    const char* name = HostName(i);
    DWORD states = 0;
    if (!StatEntry(dirFd_, name, out.lst, states))
        return false;
    const DWORD attributes = storedBits ? AttributesAt(dirFd_, name, hostDir_, out.lst, out.st, probe_)
                                        : AttributesAtWithoutStored(dirFd_, name, out.lst, out.st);
    out.attributes = WithStates(attributes, states);
    return true;
}

bool FolderScan::LookDot(bool parent, EntryLook& out)
{
    const char* name = parent ? ".." : ".";
    if (::fstatat(dirFd_, name, &out.lst, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    out.attributes = AttributesAt(dirFd_, name, hostDir_, out.lst, out.st, probe_);
    return true;
}

// ---- lookups ----

std::shared_ptr<const std::vector<FolderEntry>> ListFolder(const std::string& hostDir, WORD& error)
{
    struct stat st {};
    if (::stat(hostDir.c_str(), &st) != 0) {
        error = OpenError(errno);
        return nullptr;
    }
    auto& cache = Cache();
    for (const CachedFolder& c : cache)
        if (c.hostDir == hostDir && SameStamp(c, st)) {
            error = 0;
            return c.entries;
        }
    auto entries = ReadFolder(hostDir, error);
    if (!entries)
        return nullptr;
    // A folder changed within the same clock tick as its listing could be missed; such a
    // listing is used once and not kept.
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = now.tv_sec > st.st_mtim.tv_sec + 1;
    if (settled) {
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->hostDir == hostDir) {
                cache.erase(it);
                break;
            }
        if (cache.size() >= kCachedFolders)
            cache.erase(cache.begin());
        cache.push_back(CachedFolder{hostDir, st.st_dev, st.st_ino, st.st_mtim, entries});
    }
    return entries;
}

void ForgetFolderListings() { Cache().clear(); }

namespace {
const GlobalReset kResetListings(ResetStage::Host, &ForgetFolderListings);
}  // namespace

std::vector<FolderEntry> ListHeldFolder(int dirFd, const std::string& hostDir, WORD& error)
{
    FolderScan scan;
    error = scan.OpenHeld(dirFd, hostDir);
    return error == 0 ? EntriesOf(scan) : std::vector<FolderEntry>();
}

const FolderEntry* FindFolderEntry(const std::vector<FolderEntry>& entries, const std::string& windowsName)
{
    const std::string folded = FoldCase(windowsName);
    for (const FolderEntry& f : entries)
        if (f.windowsName == windowsName)
            return &f;
    // An alias names one entry even where two names differ only in case, so it comes first.
    if (IsUpper83Name(folded))
        for (const FolderEntry& f : entries)
            if (f.alias == folded)
                return &f;
    for (const FolderEntry& f : entries)
        if (f.windowsName.size() == windowsName.size() && FoldCase(f.windowsName) == folded)
            return &f;
    return nullptr;
}

namespace {

bool IsAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// a equals the folded name `folded` without case (the same test FindFolderEntry makes).
bool EqualsFolded(std::string_view a, std::string_view folded, bool foldedAscii)
{
    if (a.size() != folded.size())
        return false;
    if (foldedAscii && IsAscii(a)) {
        for (size_t i = 0; i < a.size(); ++i)
            if (AsciiUpper(a[i]) != folded[i])
                return false;
        return true;
    }
    return FoldCase(a) == folded;
}

}  // namespace

bool FolderMayHoldNoCase(const std::string& hostDir, std::string_view windowsName)
{
    if (windowsName.find('~') != std::string_view::npos)
        return true;
    const int fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const std::string folded = FoldCase(windowsName);
    const bool foldedAscii = IsAscii(folded);
    alignas(struct dirent64) char batch[32 * 1024];
    bool may = false;
    for (;;) {
        const ssize_t n = ::getdents64(fd, batch, sizeof batch);
        if (n < 0)
            may = true;
        if (n <= 0 || may)
            break;
        for (ssize_t at = 0; at < n && !may;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(batch + at);
            at += d->d_reclen;
            const std::string_view name = d->d_name;
            if (name == "." || name == "..")
                continue;
            may = WindowsNameDiffers(name) ? EqualsFolded(WindowsNameOf(name), folded, foldedAscii)
                                           : EqualsFolded(name, folded, foldedAscii);
        }
    }
    ::close(fd);
    return may;
}

std::string AliasOf(const std::string& hostDir, const std::string& hostName)
{
    const std::string win = WindowsNameOf(hostName);
    if (IsUpper83Name(win))
        return {};
    WORD error = 0;
    const auto entries = ListFolder(hostDir, error);
    if (entries)
        for (const FolderEntry& f : *entries)
            if (f.hostName == hostName)
                return f.alias;
    return {};
}

}  // namespace kvhost
