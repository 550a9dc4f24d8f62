#include "foundation/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/host/hostfile.h"

RegularInputFile::~RegularInputFile()
{
    if (open_)
        FsClose(handle_);
}

// The name is looked up once, by the open itself (which never waits on a FIFO or a device), and
// the status is read from the descriptor: what is checked is what is read, even when the name is
// swapped for something else meanwhile.
bool RegularInputFile::Open(const std::string& path)
{
    handle_ = FsOpen(path.c_str(), fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return false;
    open_ = true;
    struct stat st {};
    return ::fstat(static_cast<int>(handle_), &st) == 0 && S_ISREG(st.st_mode);
}

bool RegularInputFile::OpenAt(int dirFd, const char* name)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    kvhost::OpenRequest request;
    request.read = true;
    request.shareWrite = false;
    WORD error = 0;
    struct stat st {};
    if (!kvhost::AdoptHostFile(fd, request, error, &st))
        return false;
    handle_ = static_cast<FsHandle>(fd);
    open_ = true;
    return S_ISREG(st.st_mode);
}
