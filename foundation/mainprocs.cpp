// The main-window procedures unit start and exit.
#include "foundation/mainprocs.h"

#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>

#include "foundation/runtime.h"
#include "foundation/settings.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"

TDirHistory DirHistory[2];
TSavedSelection SavedSelection[2];

namespace {

bool ValidSide(int side) { return side == 0 || side == 1; }

// Empties both sides' histories: every slot, the position and the count.
void EmptyDirHistories()
{
    for (int side = 0; side < 2; ++side) {
        ClearDirHistory(side, 0);
        DirHistory[side].position = 0;
        DirHistory[side].count = 0;
    }
}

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

static TempTreeRemover& TreeRemover()
{
    static TempTreeRemover remover = nullptr;
    return remover;
}

static void ResetTreeRemover() { TreeRemover() = nullptr; }
static const kvhost::GlobalReset kTreeRemoverReset(kvhost::ResetStage::Foundation, &ResetTreeRemover);

void SetTempTreeRemover(TempTreeRemover remover) { TreeRemover() = remover; }

// WipeOldTempDir: the key goes in every case but a value without "$". The folder's tree goes
// only under the rules of MayWipe, and links inside it are removed, never followed.
void WipeOldTempDir()
{
    char dir[MAX_PATH];
    GetPrivateProfileString("Configuration", "WipeDir", "", dir, MAX_PATH, SettingsFilePath);
    if (dir[0] == '\0' || std::strrchr(dir, '$') == nullptr)
        return;
    if (MayWipe(dir)) {
        if (TreeRemover() != nullptr) {
            (void)TreeRemover()(dir);
        } else {
            const auto host = kvhost::HostPathOf(dir);
            std::error_code ec;
            std::filesystem::remove_all(*host, ec);
        }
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
    // FIXME: the colour-filter tables of the find-files tool and the user key table are emptied
    // here once their units exist.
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
