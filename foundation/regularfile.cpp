#include "foundation/regularfile.h"

#include <sys/stat.h>

#include "platform/host/hostpath.h"

RegularInputFile::~RegularInputFile()
{
    if (open_)
        FsClose(handle_);
}

bool RegularInputFile::Open(const std::string& path)
{
    const auto host = kvhost::HostPathOf(path);
    struct stat st {};
    if (!host || stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    handle_ = FsOpen(path.c_str(), fmOpenRead | fmShareDenyWrite);
    open_ = LastFileError == 0;
    return open_;
}
