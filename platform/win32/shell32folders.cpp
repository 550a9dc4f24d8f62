// shell32: ShellExecute for 32-bit callers and the special folders of the shell's name space.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/win16/process.h"
#include "platform/host/hostpath.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winprocess.h"

// An item list of a special folder: here it names the folder; the path is looked up when asked,
// so it follows the user's folder settings.
struct ITEMIDLIST {
    WORD cb;
    int folder;
};

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A folder of the XDG user directories (user-dirs.dirs: KEY="$HOME/..."), or the fallback.
std::string XdgUserDir(const std::string& key, const std::string& fallback)
{
    const std::string home = Env("HOME");
    const std::string cfg = Env("XDG_CONFIG_HOME");
    std::ifstream in((cfg.empty() ? home + "/.config" : cfg) + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0)
            v = home + v.substr(5);
        if (!v.empty() && v[0] == '/')
            return v;
    }
    return fallback;
}

// The item lists live for the program's run, one per folder, so a caller that never frees one
// loses nothing.
ITEMIDLIST* ItemOf(int folder)
{
    static ITEMIDLIST desktop{sizeof(ITEMIDLIST), CSIDL_DESKTOP};
    static ITEMIDLIST personal{sizeof(ITEMIDLIST), CSIDL_PERSONAL};
    static ITEMIDLIST desktopDir{sizeof(ITEMIDLIST), CSIDL_DESKTOPDIRECTORY};
    switch (folder) {
    case CSIDL_DESKTOP: return &desktop;
    case CSIDL_PERSONAL: return &personal;
    case CSIDL_DESKTOPDIRECTORY: return &desktopDir;
    default: return nullptr;
    }
}

}  // namespace

// ShellExecuteA: Windows runs the verb on the file and answers a value above 32 when it started
// something, else an error of at most 32. Here the verbs of the 16-bit ShellExecute, and the value
// is the started program's task instance, as the 16-bit one answers: the program that started it
// can tell from it when it has ended (GetExePtr).
HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int)
{
    const kvwin::SpawnResult r = kvwin::ShellStart(verb ? verb : "", file ? file : "",
                                                   parameters ? parameters : "", directory ? directory : "");
    if (r.error != 0)
        return r.error;
    const HINSTANCE task = kvwin::AdoptAsTask(r.process);
    return task > 32 ? task : kStartedInstance;
}

// SHGetSpecialFolderLocation: Windows gives the item list of a special folder (the caller frees
// it with the shell's allocator). Here the desktop (folder 0 and the desktop directory) and the
// documents folder of the XDG user directories; the item lists are never freed, as above.
DWORD SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* itemList)
{
    if (itemList == nullptr)
        return E_INVALIDARG;
    *itemList = ItemOf(folder);
    return *itemList != nullptr ? 0 : E_INVALIDARG;
}

// SHGetPathFromIDListA: Windows gives the file-system path of an item list (260 bytes). Here
// the folder's host path as a Windows path through the drive table; FALSE when it has none.
BOOL SHGetPathFromIDListA(const ITEMIDLIST* itemList, LPSTR path)
{
    if (path == nullptr)
        return FALSE;
    path[0] = '\0';
    if (itemList == nullptr || ItemOf(itemList->folder) != itemList)
        return FALSE;
    const std::string home = Env("HOME");
    const std::string host = itemList->folder == CSIDL_PERSONAL
                                 ? XdgUserDir("XDG_DOCUMENTS_DIR", home)
                                 : XdgUserDir("XDG_DESKTOP_DIR", home + "/Desktop");
    const std::string windows = kvhost::WindowsPathOf(host).value_or(std::string());
    if (windows.empty() || windows.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, windows.c_str(), windows.size() + 1);
    return TRUE;
}
