// The main-window procedures unit start and exit.
#include "foundation/mainprocs.h"
#include "foundation/registrations.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>

#include "foundation/runtime.h"
#include "foundation/settings.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"

TDirHistory DirHistory[2];
TSavedSelection SavedSelection[2];

namespace {

bool ValidSide(int side) { return side == 0 || side == 1; }

std::vector<ExitTableClearer>& ExitTableClearers()
{
    static std::vector<ExitTableClearer> clearers;
    return clearers;
}

// Empties both sides' histories: every slot, the position and the count.
void EmptyDirHistories()
{
    for (int side = 0; side < 2; ++side) {
        ClearDirHistory(side, 0);
        DirHistory[side].position = 0;
        DirHistory[side].count = 0;
    }
}

// The value without its trailing "\" characters (a root keeps its own).
std::string WithoutTrailingSlash(std::string d)
{
    while (d.size() > 3 && d.back() == '\\')
        d.pop_back();
    return d;
}

// Whether d is a real folder (not a link) whose last component lies directly in parent: the whole
// components before it are parent's, compared without case, and it is no "." or "..".
bool IsFolderDirectlyIn(const std::string& d, const std::string& parent)
{
    const size_t slash = d.rfind('\\');
    if (slash == std::string::npos || parent.empty() || slash != parent.size() ||
        strncasecmp(d.c_str(), parent.c_str(), parent.size()) != 0)
        return false;
    const std::string last = d.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return false;
    const auto host = kvhost::HostPathOf(d);
    struct stat st{};
    return host && lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A "$kd" folder of a WipeDir value: its last "$" part begins "$kd" and it lies directly in the
// temporary folder.
bool MayWipe(const std::string& dir)
{
    const std::string d = WithoutTrailingSlash(dir);
    const size_t dollar = d.rfind('$');
    if (dollar == std::string::npos || d.compare(dollar, 3, "$kd") != 0)
        return false;
    return IsFolderDirectlyIn(d, WipeDirParent());
}

// The folder that unpacking a whole archive for a program leaves behind while the program still
// runs: "_kv" and a number, directly in the program's temporary folder.
bool IsNumberedUnpackFolder(const std::string& dir)
{
    const std::string d = WithoutTrailingSlash(dir);
    const size_t slash = d.rfind('\\');
    if (slash == std::string::npos)
        return false;
    const std::string last = d.substr(slash + 1);
    if (last.size() < 4 || last.compare(0, 3, "_kv") != 0 ||
        last.find_first_not_of("0123456789", 3) != std::string::npos)
        return false;
    return IsFolderDirectlyIn(d, ProgramTempFolder());
}

// Deletes a checked folder's tree and the folder: through the archive unit's remover when it is
// set, else without following links either.
void WipeFolder(const std::string& dir)
{
    if (const auto& remove = ArchiveServices().removeTempTree) {
        (void)remove(dir);
        return;
    }
    const auto host = kvhost::HostPathOf(WithoutTrailingSlash(dir));
    std::error_code ec;
    if (host)
        std::filesystem::remove_all(*host, ec);
}

}  // namespace

std::string ProgramTempFolder()
{
    const std::string host = kvhost::TempDirectoryHost();
    if (host.empty())
        return {};
    std::string win = kvhost::WindowsPathOf(host).value_or("");
    while (win.size() > 3 && win.back() == '\\')
        win.pop_back();
    return win;
}

std::string GetTempDir()
{
    std::string temp = ProgramTempFolder();
    for (char& c : temp)
        if (c == '/')
            c = '\\';
    return temp.empty() ? temp : temp + '\\';
}

std::string ArchiveTempDirName()
{
    const std::string temp = GetTempDir();
    return temp.empty() ? temp : temp + "_kv";
}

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

void AddExitTableClearer(ExitTableClearer clear)
{
    std::vector<ExitTableClearer>& list = ExitTableClearers();
    if (std::find(list.begin(), list.end(), clear) == list.end())
        list.push_back(clear);
}

// WipeOldTempDir: the key goes in every case but a value without "$" that is no numbered unpack
// folder. The folder's tree goes only under the rules of MayWipe and IsNumberedUnpackFolder, and
// links inside it are removed, never followed.
void WipeOldTempDir()
{
    char dir[MAX_PATH];
    GetPrivateProfileString("Configuration", "WipeDir", "", dir, MAX_PATH, SettingsFilePath);
    if (dir[0] == '\0')
        return;
    if (IsNumberedUnpackFolder(dir)) {
        WipeFolder(dir);
    } else {
        if (std::strrchr(dir, '$') == nullptr)
            return;
        if (MayWipe(dir))
            WipeFolder(dir);
    }
    WritePrivateProfileString("Configuration", "WipeDir", nullptr, SettingsFilePath);
}

// ---- the tables ----

void ClearDirHistory(int side, int from)
{
    if (!ValidSide(side))
        return;
    for (int i = from < 0 ? 0 : from; i < kDirHistorySlots; ++i)
        std::string().swap(DirHistory[side].entries[static_cast<size_t>(i)]);
}

const char* GetDirHistoryEntry(int side, int index)
{
    if (!ValidSide(side) || index < 0 || index >= DirHistory[side].count)
        return nullptr;
    return DirHistory[side].entries[static_cast<size_t>(index)].c_str();
}

std::int16_t GetDirHistoryPos(int side)
{
    return ValidSide(side) ? static_cast<std::int16_t>(DirHistory[side].position - 1) : std::int16_t(-1);
}

void FreeSavedSelection(int side)
{
    if (!ValidSide(side))
        return;
    if (SavedSelection[side].size > 0)
        std::vector<char>().swap(SavedSelection[side].block);
    SavedSelection[side].size = 0;
}

// ---- start and exit ----

void DoneMainWindowProcs()
{
    // The language unit frees its own text buffers.
    EmptyDirHistories();
    for (ExitTableClearer clear : ExitTableClearers())
        clear();
}

void InitMainWindowProcs()
{
    EmptyDirHistories();
    WipeOldTempDir();
    for (int side = 0; side < 2; ++side) {
        std::vector<char>().swap(SavedSelection[side].block);
        SavedSelection[side].size = 0;
    }
    AddExitProc(&DoneMainWindowProcs);
}
