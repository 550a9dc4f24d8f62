// Files of the file-system layer: open, create, read, write, seek, size, truncate, close, times.
//
// FIXME: first cut over the host paths directly; the two branches (32-bit through the thunks and
// DOS) replace these bodies.
#include "foundation/fileio.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostpath.h"

BYTE LongNameMode = 0;
WORD LastFileError = 0;
BYTE FsLayerReady = 0;
BYTE Win32Unavailable = 1;

namespace {

WORD ErrorOf(int e)
{
    switch (e) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES: case EPERM: case EISDIR: return 5;
    case EBADF: return 6;
    case EEXIST: return 80;
    case ENOSPC: return 112;
    default: return 31;
    }
}

std::string Host(const char* name)
{
    auto p = kvhost::HostPathOf(name ? name : "");
    return p ? *p : std::string();
}

FsHandle OpenWith(const char* name, int flags)
{
    const std::string h = Host(name);
    if (h.empty()) {
        LastFileError = 3;
        return FsNoHandle;
    }
    const int fd = ::open(h.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        LastFileError = ErrorOf(errno);
        return FsNoHandle;
    }
    LastFileError = 0;
    return static_cast<FsHandle>(fd);
}

}  // namespace

FsHandle FsOpen(const char* name, FsOpenMode mode, WORD)
{
    const int acc = (mode & 0x0F) == 0 ? O_RDONLY : (mode & 0x0F) == 1 ? O_WRONLY : O_RDWR;
    return OpenWith(name, acc);
}

FsHandle FsCreateFile(const char* name, DWORD, DWORD) { return OpenWith(name, O_RDWR | O_CREAT | O_TRUNC); }
FsHandle FsCreateNewFile(const char* name, DWORD, DWORD) { return OpenWith(name, O_RDWR | O_CREAT | O_EXCL); }
FsHandle FsCreate(const char* name, DWORD a, DWORD i) { return FsCreateFile(name, a, i); }
FsHandle FsCreateNew(const char* name, DWORD a, DWORD i) { return FsCreateNewFile(name, a, i); }

void FsRead(FsHandle h, void* buffer, WORD count, WORD& got)
{
    const ssize_t n = ::read(static_cast<int>(h), buffer, count);
    got = n < 0 ? 0 : static_cast<WORD>(n);
    LastFileError = n < 0 ? ErrorOf(errno) : 0;
}

void FsWrite(FsHandle h, const void* buffer, WORD count, WORD& written)
{
    const ssize_t n = ::write(static_cast<int>(h), buffer, count);
    written = n < 0 ? 0 : static_cast<WORD>(n);
    LastFileError = n < 0 ? ErrorOf(errno) : 0;
}

DWORD FsReadLong(FsHandle h, void* buffer, DWORD count)
{
    WORD got = 0;
    FsRead(h, buffer, static_cast<WORD>(count), got);
    return got;
}

DWORD FsWriteLong(FsHandle h, const void* buffer, DWORD count)
{
    WORD w = 0;
    FsWrite(h, buffer, static_cast<WORD>(count), w);
    return w;
}

std::int64_t FsSeek64(FsHandle h, std::int64_t offset, WORD origin)
{
    const off_t r = ::lseek(static_cast<int>(h), offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    LastFileError = r < 0 ? ErrorOf(errno) : 0;
    return r < 0 ? -1 : r;
}

LONG FsSeek(FsHandle h, LONG offset, WORD origin) { return static_cast<LONG>(FsSeek64(h, offset, origin)); }
LONG FsTell(FsHandle h) { return FsSeek(h, 0, 1); }
std::int64_t FsTell64(FsHandle h) { return FsSeek64(h, 0, 1); }

std::int64_t FsFileSize64(FsHandle h)
{
    struct stat st {};
    if (::fstat(static_cast<int>(h), &st) != 0) {
        LastFileError = ErrorOf(errno);
        return 0;
    }
    LastFileError = 0;
    return st.st_size;
}

LONG FsFileSize(FsHandle h) { return static_cast<LONG>(FsFileSize64(h)); }

void FsTruncate(FsHandle h)
{
    const off_t pos = ::lseek(static_cast<int>(h), 0, SEEK_CUR);
    LastFileError = (pos < 0 || ::ftruncate(static_cast<int>(h), pos) != 0) ? ErrorOf(errno) : 0;
}

void FsFlush(FsHandle) { LastFileError = 0; }

void FsClose(FsHandle h) { LastFileError = ::close(static_cast<int>(h)) != 0 ? ErrorOf(errno) : 0; }

void FsMkDir(const char* name)
{
    const std::string p = Host(name);
    LastFileError = (p.empty() || ::mkdir(p.c_str(), 0777) != 0) ? ErrorOf(errno) : 0;
}

int FsPathKind(const char* path)
{
    const std::string p = Host(path);
    struct stat st {};
    if (p.empty() || ::stat(p.c_str(), &st) != 0) {
        LastFileError = 2;
        return 0;
    }
    LastFileError = 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

bool FsIsDirectory(const char* path) { return FsPathKind(path) == 2; }
bool FsExists(const char* path) { return FsPathKind(path) != 0; }

// ---- search (first cut: all names of a folder, mask "*" / "*.*" only) ----

namespace {
struct StubSearch { DIR* dir; std::string hostDir; };
}

void FsFindFirst(const char* mask, WORD attrMask, SearchRecord& rec)
{
    std::memset(&rec, 0, sizeof rec);
    std::string m = mask ? mask : "";
    const size_t cut = m.find_last_of("\\/");
    const std::string dir = cut == std::string::npos ? "." : m.substr(0, cut + 1);
    const std::string h = Host(dir.c_str());
    DIR* d = h.empty() ? nullptr : ::opendir(h.c_str());
    if (d == nullptr) {
        LastFileError = 3;
        return;
    }
    auto* s = new StubSearch{d, h};
    std::memcpy(rec.Fill, &s, sizeof s);
    rec.Fill[20] = static_cast<BYTE>(attrMask);
    FsFindNext(rec);
}

void FsFindNext(SearchRecord& rec)
{
    StubSearch* s = nullptr;
    std::memcpy(&s, rec.Fill, sizeof s);
    if (s == nullptr) {
        LastFileError = 18;
        return;
    }
    while (dirent* e = ::readdir(s->dir)) {
        struct stat st {};
        if (::lstat((s->hostDir + "/" + e->d_name).c_str(), &st) != 0)
            continue;
        const bool isDir = S_ISDIR(st.st_mode);
        if (isDir && !(rec.Fill[20] & faDirectory))
            continue;
        std::strncpy(rec.Name, e->d_name, 259);
        rec.Attr = isDir ? faDirectory : faArchive;
        rec.SizeLow = isDir ? 0 : static_cast<DWORD>(st.st_size);
        rec.SizeHigh = isDir ? 0 : static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
        LastFileError = 0;
        return;
    }
    LastFileError = 18;
}

void FsFindClose(SearchRecord& rec)
{
    StubSearch* s = nullptr;
    std::memcpy(&s, rec.Fill, sizeof s);
    if (s != nullptr) {
        ::closedir(s->dir);
        delete s;
        std::memset(rec.Fill, 0, sizeof s);
    }
}
