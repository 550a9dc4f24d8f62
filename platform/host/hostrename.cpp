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
    return RenameNoReplaceBetween(dirFd, from, dirFd, to);
}

WORD RenameNoReplaceBetween(int fromDir, const char* from, int toDir, const char* to)
{
    if (const int fault = FaultBeforeRename(); fault != 0)
        return Win32ErrorOf(fault);
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return kErrAlreadyExists;
    if (errno != EINVAL && errno != ENOSYS)
        return Win32ErrorOf(errno);

    // A file system without RENAME_NOREPLACE: a file is linked under the new name (which fails
    // when the name exists) and then unlinked; a folder is renamed after a check.
    struct stat st {};
    if (::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Win32ErrorOf(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromDir, from, toDir, to, 0) == 0) {
            ::unlinkat(fromDir, from, 0);
            return 0;
        }
        if (errno == EEXIST)
            return kErrAlreadyExists;
    }
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return kErrAlreadyExists;
    return ::renameat(fromDir, from, toDir, to) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

}  // namespace kvhost
