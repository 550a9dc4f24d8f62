// Addresses opened in the browser.
#include "foundation/openurl.h"

#include "foundation/fileio_shell.h"
#include "foundation/startup.h"
#include "platform/win16/registry.h"
#include "platform/win16/shell.h"

namespace {

// The default value of a key under HKEY_CLASSES_ROOT into out (MAX_PATH); 0 when read.
LONG ReadHkcrValueAt(const char* subKey, char* out)
{
    LONG size = MAX_PATH;
    out[0] = 0;
    return RegQueryValue(HKEY_CLASSES_ROOT, subKey, out, &size);
}

}  // namespace

std::string BrowserCommandLine(const std::string& registered, const std::string& url)
{
    std::string line = registered;
    const size_t mark = line.find("%1");
    if (mark != std::string::npos) {
        size_t cut = mark;
        if (cut > 0 && line[cut - 1] == '"')
            --cut;
        line.resize(cut);
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    // The address is one argument: a blank or a quote in it cannot add arguments.
    return (line + " " + CommandLineArgument(url)).substr(0, 513);
}

bool OpenUrl(HWND window, const char* url, int show)
{
    if (url == nullptr || *url == 0)
        return false;
    if (ShellExecute(window, "open", url, nullptr, DefaultDriveRoot, show) > 32)
        return true;
    char className[MAX_PATH], command[MAX_PATH];
    if (ReadHkcrValueAt(".htm", className) != 0 || className[0] == 0)
        return false;
    if (ReadHkcrValueAt((std::string(className) + "\\shell\\open\\command").c_str(), command) != 0 || command[0] == 0)
        return false;
    return WinExec(BrowserCommandLine(command, url).c_str(), static_cast<UINT>(show)) >= 32;
}
