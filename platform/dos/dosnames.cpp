/*
 * Turns OEM names into UTF-8 and then host paths, with errors already mapped to DOS numbers.
 */
#include "platform/dos/dosnames.h"

#include <cstring>
#include <vector>

#include "platform/host/hosterror.h"
#include "platform/win16/codepage.h"

namespace kvdos {

std::string AnsiOf(LPCSTR oem)
{
    if (oem == nullptr)
        return {};
    // One OEM byte can become three UTF-8 bytes: 10 characters need up to 31 with the terminator.
    std::vector<char> buf(std::strlen(oem) * 3 + 1);
    OemToAnsi(oem, buf.data());
    return buf.data();
}

kvhost::ResolvedPath Resolve(LPCSTR oemName)
{
    kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(AnsiOf(oemName));
    r.error = DosError(r.error);
    return r;
}

WORD DosError(WORD win32Error) { return kvhost::DosErrorOf(win32Error); }

}  // namespace kvdos
