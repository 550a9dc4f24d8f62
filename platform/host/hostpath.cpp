#include "platform/host/hostpath.h"

#include <cstdlib>
#include <sys/stat.h>

// FIXME: the full drive table (platform.ini [Drives], mounted volumes) and the name mapping of
// characters a Windows name cannot hold are missing; until then C: is the home folder and Z: "/".

namespace kvhost {

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? std::string(v) : fallback;
}

void MakeDirs(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0700);
    }
}

}  // namespace

std::string WindowsDirectoryHost()
{
    const std::string home = EnvOr("HOME", "/tmp");
    const std::string dir = EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/korvane";
    MakeDirs(dir);
    return dir;
}

std::optional<std::string> HostPathOf(const std::string& windowsPath)
{
    if (windowsPath.size() < 2 || windowsPath[1] != ':')
        return std::nullopt;
    const char drive = static_cast<char>(windowsPath[0] & ~0x20);
    std::string root;
    if (drive == 'C')
        root = EnvOr("HOME", "/tmp");
    else if (drive == 'Z')
        root = "";
    else
        return std::nullopt;
    std::string rest = windowsPath.substr(2);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    if (rest.empty() || rest[0] != '/')
        rest.insert(rest.begin(), '/');
    return root + rest;
}

}  // namespace kvhost
