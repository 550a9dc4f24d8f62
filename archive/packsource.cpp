#include "archive/packsource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/fileio.h"

// ---- SourceFolder ----

int SourceFolder::OpenFile(std::string_view source, std::int64_t& size, kvhost::FileIdentity& identity)
{
    if (!LongNameMode)
        return -1;
    const std::size_t cut = source.find_last_of('\\');
    if (cut == std::string::npos || cut + 1 >= source.size())
        return -1;
    const std::string_view name = source.substr(cut + 1);
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '/' || c == '\0')
            return -1;
    if (name == "." || name == "..")
        return -1;
    if (!Enter(source.substr(0, cut)))
        return -1;
    const std::string hostName(name);
    const int fd = ::openat(held_.Fd(), hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    identity = kvhost::FileIdentity{st.st_dev, st.st_ino};
    return fd;
}

bool SourceFolder::Enter(std::string_view folder)
{
    if (folder == folder_)
        return !failed_;
    held_ = kvhost::FolderHandle();
    folder_ = folder;
    failed_ = true;
    // Below the folder the sources were chosen in, every folder is opened without following a
    // link; a folder elsewhere goes the general way.
    if (root_.empty())
        return false;
    const kvhost::HostPathBelow below = kvhost::ResolveBelow(root_, folder_, true);
    if (below.error != 0 || kvhost::OpenFolderBelow(below.root, below.below, false, held_) != 0)
        return false;
    failed_ = false;
    return true;
}

// ---- reading ----

bool ReadHostAll(int fd, unsigned char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::read(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= std::size_t(n);
    }
    return true;
}
