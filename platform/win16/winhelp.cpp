// USER's WinHelp: the help file handed to the desktop's viewer for its type.
#include "platform/win16/winhelp.h"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/host/hostpath.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/shell.h"

namespace {

// The help file as a host path when it names a file that exists (not a folder); "" otherwise.
std::string ExistingHelpFile(const std::string& windowsPath)
{
    const std::optional<std::string> host = kvhost::HostPathOf(windowsPath);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return *host;
}

void TellHelpFault(HWND owner, const std::string& text)
{
    MessageBox(owner, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// WinHelp: Windows starts its help program on the file at the asked topic. Here the file opens
// as a document with the desktop's association; a help file is never run as a program, even
// when it carries the executable bit.
BOOL WinHelp(HWND owner, LPCSTR file, UINT command, DWORD)
{
    if (command == HELP_QUIT)
        return TRUE;
    const std::string name = file ? file : "";
    const std::string host = ExistingHelpFile(name);
    if (host.empty()) {
        TellHelpFault(owner, "Cannot find the help file " + name + ".");
        return FALSE;
    }
    const std::vector<std::string> argv = kvwin::AssociatedCommand(host, "open");
    const kvwin::SpawnResult started =
        argv.empty() ? kvwin::SpawnResult{SE_ERR_NOASSOC, 0} : kvwin::SpawnHostProgram(argv, "");
    if (started.error != 0) {
        TellHelpFault(owner, "No program on this system shows the help file " + name + ".");
        return FALSE;
    }
    kvwin::CloseProcessHandle(started.process);
    return TRUE;
}
