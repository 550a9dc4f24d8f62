#include "platform/host/hosttemp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/globalreset.h"

namespace kvhost {

namespace {

// A folder that only this user can reach: a real folder (no link) of this user, no access for
// anyone else.
bool IsPrivateFolder(const std::string& dir)
{
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The folder used instead when the usual one is not ours, kept for the run; the usual name it
// stands in for, so that another $TMPDIR starts afresh.
struct Fallback {
    std::string usual;
    std::string dir;
};

Fallback& Chosen()
{
    static Fallback chosen;
    return chosen;
}

void ResetChosen() { Chosen() = {}; }
const GlobalReset kReset(ResetStage::Host, &ResetChosen);

// Another user's (or a link, or an open) folder holds the usual name: the private folder goes to
// $XDG_RUNTIME_DIR, a folder the system gives this user alone, or to a new folder of a random
// name beside the usual one. Said once on stderr, so that the user learns why it moved.
std::string PrivateFallback(const std::string& usual, const std::string& base)
{
    Fallback& chosen = Chosen();
    if (chosen.usual == usual && IsPrivateFolder(chosen.dir))
        return chosen.dir;
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && IsPrivateFolder(runtime)) {
        dir = std::string(runtime) + "/korvane";
        ::mkdir(dir.c_str(), 0700);
        if (!IsPrivateFolder(dir))
            dir.clear();
    }
    if (dir.empty()) {
        std::string pattern = base + "/korvane-" + std::to_string(::getuid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr && IsPrivateFolder(pattern))
            dir = pattern;
    }
    if (dir.empty()) {
        std::fprintf(stderr, "korvane: %s is not a private folder of this user, and no other could be made\n",
                     usual.c_str());
        return {};
    }
    const bool said = chosen.usual == usual;
    chosen = Fallback{usual, dir};
    if (!said)
        std::fprintf(stderr, "korvane: %s is not a private folder of this user; temporary files go to %s\n",
                     usual.c_str(), dir.c_str());
    return dir;
}

}  // namespace

std::string TempDirectoryHost()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    const std::string dir = base + "/korvane-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    if (IsPrivateFolder(dir))
        return dir;
    return PrivateFallback(dir, base);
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
