#include "foundation/regularfile.h"

#include <sys/stat.h>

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
