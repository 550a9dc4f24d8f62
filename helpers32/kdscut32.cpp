/*
 * Creates a shortcut as a desktop entry file on the host. Both Windows paths are translated, the
 * entry's text is built from them, and the text then replaces the link file through a temporary
 * one. An executable file gets an Application entry with a command and a working folder, any other
 * target a Link entry with a file URL. The start and end calls share one flag, which creating a
 * shortcut does not consult.
 */
#include "helpers32/kdscut32.h"

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/desktopentry.h"
#include "platform/host/hostpath.h"

namespace {

// ---- state ----

// Set by InitOle2, so that DoneOle2 knows whether one came before.
bool g_oleStarted = false;

// ---- Desktop Entry values ----

// The escaping of Desktop Entry values is shared with the setup program's menu entries.
using kvhost::EntryString;
using kvhost::ExecArgument;

// A file URL: every byte but the unreserved characters and "/" percent-encoded.
std::string FileUrl(const std::string& hostPath)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : hostPath) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The shortcut's shown name: its file name without the extension.
std::string LinkDisplayName(const std::string& linkHost)
{
    std::string name = BaseName(linkHost);
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". A name whose only dot comes first,
    // such as ".profile", stays whole.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

bool IsProgram(const std::string& hostPath)
{
    struct stat st{};
    // stat follows links, so a link to a program counts as one. Folders carry execute bits too,
    // hence the test for a regular file.
    return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::string EntryText(const std::string& targetHost, const std::string& linkHost,
                      const std::string& description, bool program)
{
    std::string text = "[Desktop Entry]\n";
    text += "Version=1.0\n";
    text += program ? "Type=Application\n" : "Type=Link\n";
    text += "Name=" + EntryString(LinkDisplayName(linkHost)) + "\n";
    if (!description.empty())
        text += "Comment=" + EntryString(description) + "\n";
    if (program) {
        const size_t slash = targetHost.find_last_of('/');
        text += "Exec=" + kvhost::ExecProgram(targetHost) + "\n";
        text += "Path=" + EntryString(slash == 0 ? "/" : targetHost.substr(0, slash)) + "\n";
    } else {
        text += "URL=" + FileUrl(targetHost) + "\n";
    }
    return text;
}

// Writes text to a new name in the link's folder (O_EXCL), then renames it over the link.
bool WriteOver(const std::string& linkHost, const std::string& text, mode_t mode)
{
    // The temporary file must lie in the link's own folder, since rename does not work across file
    // systems.
    const size_t slash = linkHost.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : linkHost.substr(0, slash);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "/.kdscut%08x.tmp", static_cast<unsigned>(random()));
        const std::string temp = folder + name;
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            // Only a name already taken is worth another random one; any other error would come
            // again.
            if (errno == EEXIST)
                continue;
            return false;
        }
        // The mode given to open is cut by the umask: 0755 under 077 would leave 0700.
        fchmod(fd, mode);
        // A short write counts as a failure. The data is flushed before the rename, so that a
        // crash does not leave the link's name on an incomplete file.
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                             fsync(fd) == 0;
        const bool closed = close(fd) == 0;
        // Until the rename succeeds an existing link stays as it was; only the temporary file is
        // removed.
        if (!written || !closed || rename(temp.c_str(), linkHost.c_str()) != 0) {
            unlink(temp.c_str());
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace

// ---- exports ----

std::uint32_t InitOle2()
{
    g_oleStarted = true;
    return 1;
}

std::uint32_t DoneOle2()
{
    // A flag, not a count: after two InitOle2 calls the first DoneOle2 gives 1 and the second 0.
    if (!g_oleStarted)
        return 0;
    g_oleStarted = false;
    return 1;
}

std::uint32_t CreateShortcut(const char* target, const char* linkFile, const char* description)
{
    if (target == nullptr || linkFile == nullptr || *target == '\0' || *linkFile == '\0')
        return 0;
    const std::optional<std::string> targetHost = kvhost::HostPathOf(target);
    const std::optional<std::string> linkHost = kvhost::HostPathOf(linkFile);
    if (!targetHost || !linkHost)
        return 0;
    struct stat st{};
    // The target must exist, though a link with a missing target passes and gets a Link entry.
    if (lstat(targetHost->c_str(), &st) != 0)
        return 0;
    const bool program = IsProgram(*targetHost);
    const std::string text = EntryText(*targetHost, *linkHost, description ? description : "", program);
    return WriteOver(*linkHost, text, program ? 0755 : 0644) ? 1 : 0;
}
