#include "platform/host/hosttemp.h"

#include <cerrno>
#include <cstdlib>
#include <sys/random.h>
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

// Temporary names must not be guessable from the time or the process id: another program of
// the user (or, in a shared folder, of another user) could otherwise take the name first.
bool FillRandom(void* out, std::size_t size)
{
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string RandomNamePart(std::size_t length)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string bytes(length, '\0');
    if (!FillRandom(bytes.data(), bytes.size()))
        return {};
    // 62 letters: the small bias of the modulo does not matter for a name that is also
    // created with O_EXCL.
    for (char& c : bytes)
        c = kAlphabet[static_cast<unsigned char>(c) % (sizeof kAlphabet - 1)];
    return bytes;
}

}  // namespace kvhost
