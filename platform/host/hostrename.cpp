#include "platform/host/hostrename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/faulthook.h"
#include "platform/host/hosterror.h"

namespace kvhost {

WORD RenameNoReplace(const std::string& from, const std::string& to)
{
    return RenameNoReplaceAt(AT_FDCWD, from.c_str(), to.c_str());
}

WORD RenameNoReplaceAt(int dirFd, const char* from, const char* to)
{
    if (const int fault = FaultBeforeRename(); fault != 0)
        return Win32ErrorOf(fault);
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return kErrAlreadyExists;
    if (errno != EINVAL && errno != ENOSYS)
        return Win32ErrorOf(errno);

    // A file system without RENAME_NOREPLACE: a file is linked under the new name (which fails
    // when the name exists) and then unlinked; a folder is renamed after a check.
    struct stat st {};
    if (::fstatat(dirFd, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Win32ErrorOf(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(dirFd, from, dirFd, to, 0) == 0) {
            ::unlinkat(dirFd, from, 0);
            return 0;
        }
        if (errno == EEXIST)
            return kErrAlreadyExists;
    }
    if (::fstatat(dirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return kErrAlreadyExists;
    return ::renameat(dirFd, from, dirFd, to) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

}  // namespace kvhost
