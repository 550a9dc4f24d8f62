/*
 * Opens pack sources relative to a folder descriptor kept between calls. SourceFolder::OpenFile
 * has Place split the path and Enter open or reuse the folder, then OpenHeldSource opens the name
 * in it. Place and Enter change the object's state, while OpenHeldSource works from the held name
 * alone. A descriptor it returns belongs to the caller.
 */
#include "archive/packsource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/fileio.h"

// ---- SourceFolder ----

int SourceFolder::OpenFile(std::string_view source, std::int64_t& size, kvhost::FileIdentity& identity)
{
    HeldSourceName held;
    return Place(source, held) ? OpenHeldSource(held, size, identity) : -1;
}

bool SourceFolder::Place(std::string_view source, HeldSourceName& held)
{
    if (!LongNameMode)
        return false;
    const std::size_t cut = source.find_last_of('\\');
    if (cut == std::string::npos || cut + 1 >= source.size())
        return false;
    const std::string_view name = source.substr(cut + 1);
    // A '/' would lead openat out of the held folder, and a zero byte would cut the name short in
    // c_str().
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '/' || c == '\0')
            return false;
    if (name == "." || name == "..")
        return false;
    if (!Enter(source.substr(0, cut)))
        return false;
    held.folder = held_;
    held.name.assign(name);
    return true;
}

int OpenHeldSource(const HeldSourceName& held, std::int64_t& size, kvhost::FileIdentity& identity)
{
    if (!held.folder || !held.folder->IsOpen())
        return -1;
    // O_NONBLOCK keeps the open from hanging on a FIFO before fstat can reject it.
    const int fd = ::openat(held.folder->Fd(), held.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
    // A folder that failed is remembered too, so its other files do not repeat the attempt.
    if (folder == folder_)
        return !failed_;
    // Names placed in the folder before keep it open for themselves.
    held_.reset();
    folder_ = folder;
    // Set before the attempts, so each early return leaves the folder marked as failed.
    failed_ = true;
    // Below the folder the sources were chosen in, every folder is opened without following a
    // link; a folder elsewhere goes the general way.
    if (root_.empty())
        return false;
    const kvhost::HostPathBelow below = kvhost::ResolveBelow(root_, folder_, true);
    kvhost::FolderHandle opened;
    if (below.error != 0 || kvhost::OpenFolderBelow(below.root, below.below, false, opened) != 0)
        return false;
    held_ = std::make_shared<kvhost::FolderHandle>(std::move(opened));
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
        // Zero means the file ended before count bytes arrived.
        if (n <= 0)
            return false;
        data += n;
        count -= std::size_t(n);
    }
    return true;
}
