#include "platform/host/hostfolder.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/host/hosterror.h"
#include "platform/host/hostnames.h"

namespace kvhost {

namespace {

struct CachedFolder {
    std::string hostDir;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    std::shared_ptr<const std::vector<FolderEntry>> entries;
};

constexpr size_t kCachedFolders = 4;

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

std::shared_ptr<std::vector<FolderEntry>> ReadFolder(const std::string& hostDir, WORD& error)
{
    DIR* d = ::opendir(hostDir.c_str());
    if (d == nullptr) {
        error = errno == ENOENT ? kErrPathNotFound : Win32ErrorOf(errno);
        return nullptr;
    }
    auto entries = std::make_shared<std::vector<FolderEntry>>();
    while (dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..")
            continue;
        entries->push_back(FolderEntry{std::string(n), WindowsNameOf(n), {}, e->d_type});
    }
    ::closedir(d);
    std::vector<std::string> names;
    names.reserve(entries->size());
    for (const FolderEntry& f : *entries)
        names.push_back(f.windowsName);
    std::vector<std::string> aliases = FolderAliases(names);
    for (size_t i = 0; i < entries->size(); ++i)
        (*entries)[i].alias = std::move(aliases[i]);
    error = 0;
    return entries;
}

}  // namespace

std::shared_ptr<const std::vector<FolderEntry>> ListFolder(const std::string& hostDir, WORD& error)
{
    struct stat st {};
    if (::stat(hostDir.c_str(), &st) != 0) {
        error = errno == ENOENT ? kErrPathNotFound : Win32ErrorOf(errno);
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
