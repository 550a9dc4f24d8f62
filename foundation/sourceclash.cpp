#include "foundation/sourceclash.h"

#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>

#include "foundation/langunit.h"
#include "foundation/watchlist.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostpath.h"

namespace {

// "The target %s is the file %s that is being read ...".
constexpr WORD kWriteOverSourceText = 1495;
// "The directories %s and %s are one and the same, or one lies inside the other ...".
constexpr WORD kOverlappingFoldersText = 1496;
// Archives inside archives: no one nests them deeper than this, and a loop of copies ends here.
constexpr int kMostArchiveLevels = 32;

// The text with its %s filled in order.
std::string Filled(WORD number, std::initializer_list<const std::string*> values)
{
    std::string text = LangStr(number);
    std::size_t from = 0;
    for (const std::string* value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, *value);
        from = at + value->size();
    }
    return text;
}

// A folder's identity with its links followed.
bool FolderIdentity(const std::string& folder, kvhost::EntryIdentity& out)
{
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(folder);
    struct stat st {};
    if (r.error != 0 || !r.exists || ::stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    out.kind = kvhost::EntryKind::Directory;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return true;
}

std::string WithoutTrailingBackslash(std::string_view path)
{
    std::string s(path);
    while (s.size() > 3 && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

}  // namespace

void ReadSources::Add(std::string_view source) { AddLevels(source, kMostArchiveLevels); }

void ReadSources::AddLevels(std::string_view source, int levels)
{
    std::string path = WithoutTrailingBackslash(source);
    kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(path);
    // A path inside an archive ("C:\u\a.zip\inner.zip") is read from the archive file that
    // holds it: the nearest part of the path that exists.
    while ((r.error != 0 || !r.exists) && path.size() > 3) {
        const std::size_t cut = path.find_last_of('\\');
        if (cut == std::string::npos || cut < 3)
            return;
        path.resize(cut);
        r = kvhost::ResolveWindowsPath(path);
        struct stat held {};
        if (r.error == 0 && r.exists && (::stat(r.host.c_str(), &held) != 0 || !S_ISREG(held.st_mode)))
            return;   // a folder holds it: the path names nothing that is read
    }
    if (r.error != 0 || !r.exists)
        return;
    const std::size_t index = names_.size();
    bool any = false;
    if (r.looked) {
        known_.push_back({std::uint64_t(r.lst.st_dev), std::uint64_t(r.lst.st_ino), index});
        any = true;
    }
    struct stat st {};
    const bool read = ::stat(r.host.c_str(), &st) == 0;
    if (read)
        known_.push_back({std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), index});
    if (!any && !read)
        return;
    names_.push_back(path);
    // The copy of an archive taken out of another: what is read from it is read from that one.
    if (read && levels > 0)
        for (const std::string& origin : WatchedCopyOrigins(st.st_dev, st.st_ino))
            AddLevels(origin, levels - 1);
}

void ReadSources::AddOpen(std::string_view source, int fd)
{
    kvhost::EntryIdentity id;
    if (!kvhost::IdentifyHandle(fd, id))
        return;
    known_.push_back({id.device, id.inode, names_.size()});
    names_.push_back(WithoutTrailingBackslash(source));
}

const std::string* ReadSources::Holds(const kvhost::EntryIdentity& target) const
{
    for (const Known& k : known_)
        if (k.device == target.device && k.inode == target.inode)
            return &names_[k.source];
    return nullptr;
}

const std::string* ReadSources::Clash(std::string_view target) const
{
    if (known_.empty())
        return nullptr;
    const std::string path = WithoutTrailingBackslash(target);
    kvhost::EntryIdentity id;
    if (kvhost::IdentifyExactEntry(path, id))
        if (const std::string* hit = Holds(id))
            return hit;
    if (kvhost::IdentifyEntry(path, id))
        return Holds(id);
    return nullptr;
}

Notice WriteOverSourceNotice(const std::string& target, const std::string& source)
{
    return {Filled(kWriteOverSourceText, {&target, &source}), {}, NoticeIcon::Warning, true};
}

bool RefuseWriteOverSource(EngineRun& run, std::string_view target, const ReadSources& sources)
{
    const std::string* source = sources.Clash(target);
    if (source == nullptr)
        return false;
    run.Report(WriteOverSourceNotice(WithoutTrailingBackslash(target), *source));
    return true;
}

bool FoldersOverlap(const std::string& a, const std::string& b)
{
    kvhost::EntryIdentity ia, ib;
    if (!FolderIdentity(a, ia) || !FolderIdentity(b, ib))
        return false;
    return kvhost::FolderIsWithin(a, ib) || kvhost::FolderIsWithin(b, ia);
}

Notice OverlappingFoldersNotice(const std::string& a, const std::string& b)
{
    return {Filled(kOverlappingFoldersText, {&a, &b}), {}, NoticeIcon::Warning, true};
}
