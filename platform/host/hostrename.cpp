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
    if (const int fault = FaultBeforeRename(); fault != 0)
        return Win32ErrorOf(fault);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return kErrAlreadyExists;
    if (errno != EINVAL && errno != ENOSYS)
        return Win32ErrorOf(errno);

    // A file system without RENAME_NOREPLACE: a file is linked under the new name (which fails
    // when the name exists) and then unlinked; a folder is renamed after a check.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return Win32ErrorOf(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return 0;
        }
        if (errno == EEXIST)
            return kErrAlreadyExists;
    }
    if (::lstat(to.c_str(), &st) == 0)
        return kErrAlreadyExists;
    return std::rename(from.c_str(), to.c_str()) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

}  // namespace kvhost
