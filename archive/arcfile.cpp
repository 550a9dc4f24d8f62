#include "archive/arcfile.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arcfile {

HFILE Open(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Read(HFILE file, void* buffer, std::uint32_t count, std::uint32_t& got)
{
    got = 0;
    auto* out = static_cast<char*>(buffer);
    while (got < count) {
        ssize_t n = ::read(file, out + got, count - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::uint32_t>(n);
    }
    return true;
}

bool Seek(HFILE file, std::int64_t offset)
{
    return offset >= 0 && ::lseek(file, offset, SEEK_SET) == offset;
}

std::int64_t Size(HFILE file)
{
    struct stat st {};
    return ::fstat(file, &st) == 0 ? st.st_size : -1;
}

void Close(HFILE file)
{
    if (file >= 0)
        ::close(file);
}

bool Exists(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0;
}

bool FileTime(const char* path, DWORD& dosDateTime)
{
    struct stat st {};
    if (::stat(path, &st) != 0)
        return false;
    std::tm tm {};
    time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980)
        year = 1980;
    WORD date = static_cast<WORD>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    WORD time = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    dosDateTime = MAKELONG(time, date);
    return true;
}

bool IsRemovable(const char*)
{
    return false;
}

} // namespace arcfile
