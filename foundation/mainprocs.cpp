// The main-window procedures unit start and exit.
#include "foundation/mainprocs.h"

#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>

#include "foundation/runtime.h"
#include "foundation/settings.h"
#include "platform/host/hostpath.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"

namespace {

// The folder a WipeDir value names, when it may be deleted: its last "$" part begins "$kd", it
// lies directly in the temporary folder and it is a real folder, not a link.
bool MayWipe(const std::string& dir)
{
    std::string d = dir;
    while (d.size() > 3 && d.back() == '\\')
        d.pop_back();
    const size_t dollar = d.rfind('$');
    if (dollar == std::string::npos || d.compare(dollar, 3, "$kd") != 0)
        return false;
    const size_t slash = d.rfind('\\');
    const std::string parent = WipeDirParent();
    if (slash == std::string::npos || parent.empty() || slash != parent.size() ||
        strncasecmp(d.c_str(), parent.c_str(), parent.size()) != 0 ||
        d.find('\\', slash + 1) != std::string::npos || d.substr(slash + 1) == ".." ||
        d.substr(slash + 1) == ".")
        return false;
    const auto host = kvhost::HostPathOf(d);
    struct stat st{};
    return host && lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string WipeDirParent()
{
    char temp[MAX_PATH];
    if (GetEnvironmentVariable("TEMP", temp, sizeof(temp)) == 0 &&
        GetEnvironmentVariable("TMP", temp, sizeof(temp)) == 0)
        return std::string();
    std::string t = temp;
    while (t.size() > 3 && t.back() == '\\')
        t.pop_back();
    return t;
}

// WipeOldTempDir: the key goes in every case but a value without "$". The folder's tree goes
// only under the rules of MayWipe, and links inside it are removed, never followed.
void WipeOldTempDir()
{
    char dir[MAX_PATH];
    GetPrivateProfileString("Configuration", "WipeDir", "", dir, MAX_PATH, SettingsFilePath);
    if (dir[0] == '\0' || std::strrchr(dir, '$') == nullptr)
        return;
    if (MayWipe(dir)) {
        const auto host = kvhost::HostPathOf(dir);
        std::error_code ec;
        std::filesystem::remove_all(*host, ec);
    }
    WritePrivateProfileString("Configuration", "WipeDir", nullptr, SettingsFilePath);
}

void DoneMainWindowProcs()
{
    // FIXME: the directory histories, the colour-filter tables and the user key table are emptied
    // here once their units exist; the language unit frees its own text buffers.
}

void InitMainWindowProcs()
{
    // FIXME: the directory histories (2 x 50 slots) and the saved selections of both panels are
    // emptied here once their units exist.
    WipeOldTempDir();
    AddExitProc(&DoneMainWindowProcs);
}
