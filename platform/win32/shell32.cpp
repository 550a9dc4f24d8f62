// shell32: the file operation the program uses, delete with undo (the recycle bin).
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hosterror.h"
#include "platform/host/hostpath.h"
#include "platform/host/trash.h"
#include "platform/win32/winbase.h"

// SHFileOperationA: Windows copies, moves, renames or deletes the listed names; FO_DELETE with
// FOF_ALLOWUNDO moves them to the recycle bin. Here the recycle bin is the freedesktop trash.
// Only FO_DELETE is offered; a name that cannot go to the trash stays where it is and the call
// fails (nonzero), it is never deleted instead.
int SHFileOperationA(SHFILEOPSTRUCTA* op)
{
    if (op == nullptr || op->pFrom == nullptr)
        return static_cast<int>(kvhost::kErrInvalidParameter);
    if (op->wFunc != FO_DELETE)
        return static_cast<int>(kvhost::kErrNotSupported);
    op->fAnyOperationsAborted = FALSE;
    for (LPCSTR name = op->pFrom; *name != '\0'; name += std::string(name).size() + 1) {
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(name);
        if (r.error != 0)
            return r.error;
        if (!r.exists)
            return kvhost::kErrFileNotFound;
        WORD error = 0;
        if (op->fFlags & FOF_ALLOWUNDO) {
            error = kvhost::MoveToTrash(r.host);
        } else {
            struct stat st {};
            const bool dir = ::lstat(r.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if ((dir ? ::rmdir(r.host.c_str()) : ::unlink(r.host.c_str())) != 0)
                error = kvhost::Win32ErrorOf(errno);
        }
        if (error != 0)
            return error;
    }
    return 0;
}
