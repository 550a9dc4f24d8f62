#include "platform/host/hoststate.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/globalreset.h"
#include "platform/host/platformini.h"

namespace kvhost {

namespace {

std::optional<HostState> g_state;

// A fresh process has no state yet: the next use builds it from the environment again.
const kvhost::GlobalReset kResetRegistered(ResetStage::Host, [] { g_state.reset(); });

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? std::string(v) : fallback;
}

std::string WithoutTrailingSlash(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// mountinfo writes blanks, tabs, newlines and backslashes as octal escapes.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::vector<MountEntry> ReadMounts(const std::string& path)
{
    std::vector<MountEntry> mounts;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point, word;
        fields >> id >> parent >> devno >> root >> point;
        while (fields >> word && word != "-") {
        }
        MountEntry m;
        fields >> m.fsType >> m.source;
        if (point.empty() || m.fsType.empty())
            continue;
        m.mountPoint = Unescape(point);
        m.source = Unescape(m.source);
        std::sscanf(devno.c_str(), "%u:%u", &m.major, &m.minor);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

// Mounts that get a drive letter of their own: removable, optical and network volumes.
bool WantsLetter(const HostOptions& o, const MountEntry& m)
{
    if (IsNetworkFs(m.fsType) || IsOpticalFs(m))
        return true;
    if (m.source.rfind("/dev/", 0) != 0)
        return false;
    return RemovableDevice(o, m) || m.mountPoint.rfind("/media/", 0) == 0 ||
           m.mountPoint.rfind("/run/media/", 0) == 0;
}

void LoadDrives(HostState& s)
{
    for (const auto& [key, value] : ReadPlatformSection("Drives")) {
        if (key.size() != 1 && !(key.size() == 2 && key[1] == ':'))
            continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        if (letter < 'A' || letter > 'Z' || value.empty() || value[0] != '/')
            continue;
        s.drives[letter - 'A'] = DriveEntry{WithoutTrailingSlash(value)};
    }
    if (!s.drives['C' - 'A'])
        s.drives['C' - 'A'] = DriveEntry{WithoutTrailingSlash(EnvOr("HOME", "/"))};
    if (!s.drives['Z' - 'A'])
        s.drives['Z' - 'A'] = DriveEntry{"/"};

    // New volumes get the first free letter from D: on, written to the table so that the
    // volume keeps its letter in later runs.
    for (const MountEntry& m : s.mounts) {
        if (!WantsLetter(s.options, m))
            continue;
        bool known = false;
        for (const auto& d : s.drives)
            known = known || (d && d->root == m.mountPoint);
        if (known)
            continue;
        for (char letter = 'D'; letter < 'Z'; ++letter) {
            if (s.drives[letter - 'A'])
                continue;
            s.drives[letter - 'A'] = DriveEntry{m.mountPoint};
            WritePlatformValue("Drives", std::string(1, letter), m.mountPoint);
            break;
        }
    }
}

// The process's working folder becomes the current directory of its drive, and that drive the
// current drive; otherwise C:\ is current.
void LoadCurrentDirectory(HostState& s)
{
    char buf[4096];
    if (::getcwd(buf, sizeof buf) == nullptr)
        return;
    const std::optional<std::string> win = WindowsPathOf(buf);
    if (win && win->size() >= 3) {
        s.currentDrive = (*win)[0];
        s.currentDir[(*win)[0] - 'A'] = *win;
    }
}

}  // namespace

bool IsNetworkFs(const std::string& t)
{
    static const char* const kNet[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs",
                                       "ncpfs", "afs", "ceph", "glusterfs", "fuse.glusterfs",
                                       "9p", "davfs", "fuse.davfs2", "fuse.rclone", "fuse.smbnetfs"};
    for (const char* n : kNet)
        if (t == n)
            return true;
    return false;
}

bool IsOpticalFs(const MountEntry& m)
{
    return m.fsType == "iso9660" || m.fsType == "udf" || m.source.rfind("/dev/sr", 0) == 0;
}

namespace {

// The removable flag of the block device (of the whole disk for a partition), read from /sys.
bool ReadRemovableFlag(const HostOptions& o, const MountEntry& m)
{
    const std::string dev = o.sysDevBlockDir + "/" + std::to_string(m.major) + ":" +
                            std::to_string(m.minor);
    for (const char* rel : {"/removable", "/../removable"}) {
        std::ifstream f(dev + rel);
        int flag = 0;
        if (f >> flag)
            return flag == 1;
    }
    return false;
}

}  // namespace

// Drive types are asked for once per file by the file operations: the flag is read once per
// mount line.
bool RemovableDevice(const HostOptions& o, const MountEntry& m)
{
    if (m.major == 0)
        return false;
    if (m.removable < 0)
        m.removable = ReadRemovableFlag(o, m) ? 1 : 0;
    return m.removable == 1;
}

HostState& State()
{
    if (!g_state)
        ReloadHostState(HostOptions{});
    return *g_state;
}

void ReloadHostState(const HostOptions& given)
{
    const HostOptions options = given;  // may be the current state's own, which goes now
    g_state.emplace();
    g_state->options = options;
    g_state->mounts = ReadMounts(options.mountInfoPath);
    LoadDrives(*g_state);
    LoadCurrentDirectory(*g_state);
}

const HostOptions& CurrentHostOptions() { return State().options; }

const MountEntry* MountOf(const std::string& hostPath)
{
    const MountEntry* best = nullptr;
    for (const MountEntry& m : State().mounts) {
        const std::string& p = m.mountPoint;
        const bool inside = hostPath == p || p == "/" ||
                            (hostPath.size() > p.size() && hostPath.compare(0, p.size(), p) == 0 &&
                             hostPath[p.size()] == '/');
        if (inside && (best == nullptr || p.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best;
}

namespace {

// The program's folder below an XDG base folder ($variable, else ~/fallback), made with mode
// 0700 where missing.
std::string ProgramFolderBelow(const char* variable, const char* fallback)
{
    const std::string home = EnvOr("HOME", "/tmp");
    const std::string dir = EnvOr(variable, home + fallback) + "/korvane";
    for (size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/')
            ::mkdir(dir.substr(0, i).c_str(), 0700);
    return dir;
}

}  // namespace

std::string WindowsDirectoryHost()
{
    return ProgramFolderBelow("XDG_CONFIG_HOME", "/.config");
}

std::string CacheFolderHost()
{
    // What lands here is written and read again as the program's own, so the folder must be the
    // user's: a link, or a folder another user owns or may write to, would let that user read the
    // files or put theirs in their place. Such a folder is not used.
    const std::string dir = ProgramFolderBelow("XDG_CACHE_HOME", "/.cache");
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return dir;
}

std::optional<std::string> DriveRootHost(char letter)
{
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (letter < 'A' || letter > 'Z')
        return std::nullopt;
    const auto& d = State().drives[letter - 'A'];
    if (!d)
        return std::nullopt;
    return d->root;
}

}  // namespace kvhost
