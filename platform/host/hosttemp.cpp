#include "platform/host/hosttemp.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kvhost {

std::string TempDirectoryHost()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/korvane-" +
                            std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return dir;
}

}  // namespace kvhost
