/*
 * Opens the network connection and sharing dialogs and asks the network driver whether a directory
 * is shared. Connecting and disconnecting try the FsNet calls first and turn to entries looked up
 * by ordinal when those are not bound. The lookups go through the function table of NetProviders,
 * whose pointers may be null, and a driver entry is sought only while capability index 0xFFFF
 * answers non-zero. NetDialogCaps starts at 0 and must be filled before IsSharedDirectory can
 * answer true; it also decides which connect dialog is taken.
 */
#include "foundation/netdrives.h"

#include <cctype>
#include <cstring>
#include <string>

#include "foundation/fileio_shell.h"
#include "foundation/general.h"
#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/wnet.h"

namespace {

// ---- constants ----

constexpr WORD kDialogCapsIndex = 8;     // WNNC_DIALOG
constexpr WORD kDriverHandleIndex = 0xFFFF;
constexpr DWORD kCapsConnectionDialog = 0x40, kCapsShareAs = 0x200;
constexpr WORD kResourceDisk = 1;
// The one answer of the FsNet dialogs that sends NetDialog on to the 16-bit entries; any other
// answer is final.
constexpr DWORD kNotBound = 12345;
constexpr WORD kUserConnect = 525, kUserDisconnect = 526, kUserConnection = 527;
constexpr WORD kDriverShareAs = 141, kDriverStopShare = 142, kDriverSetDefaultDrive = 143,
               kDriverShareName = 145;

using DialogEntry = WORD (*)(HWND, WORD);
using ShareEntry = WORD (*)(HWND, WORD, LPSTR);
using DefaultDriveEntry = WORD (*)(WORD);
using ShareNameEntry = WORD (*)(LPCSTR, LPSTR, WORD);

void ResetNetDrives()
{
    ResetNetProviders();
    NetDialogCaps = 0;
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetNetDrives);

// ---- helpers ----

WORD Caps(WORD index)
{
    return NetProviders().GetCaps ? NetProviders().GetCaps(index) : 0;
}

void* UserEntry(WORD ordinal)
{
    return NetProviders().UserEntry ? NetProviders().UserEntry(ordinal) : nullptr;
}

void* DriverEntry(WORD ordinal)
{
    if (Caps(kDriverHandleIndex) == 0 || NetProviders().DriverEntry == nullptr)
        return nullptr;
    return NetProviders().DriverEntry(ordinal);
}

void PreselectDrive(char driveLetter)
{
    // The driver counts drives from 1: 'c' becomes 'C' (67), and 67 - 64 gives 3.
    if (auto entry = reinterpret_cast<DefaultDriveEntry>(DriverEntry(kDriverSetDefaultDrive)))
        entry(static_cast<WORD>(std::toupper(static_cast<unsigned char>(driveLetter)) - 64));
}

}  // namespace

DWORD NetDialogCaps = 0;

TNetProviders& NetProviders()
{
    static TNetProviders providers = [] {
        TNetProviders p;
        p.GetCaps = &WNetGetCaps;
        return p;
    }();
    return providers;
}

void ResetNetProviders()
{
    NetProviders() = TNetProviders{};
    NetProviders().GetCaps = &WNetGetCaps;
}

DWORD GetNetDialogCaps()
{
    return Caps(kDialogCapsIndex);
}

bool IsSharedDirectory(const char* directory, const char* name)
{
    // The test on the first character drops "." and "..", and with them every other name that
    // starts with a dot.
    if ((NetDialogCaps & kCapsShareAs) == 0 || name == nullptr || name[0] == '.')
        return false;
    if (Caps(kDriverHandleIndex) == 0)
        return false;
    char path[MAX_PATH] = "";
    // 258 characters leave room in the 260-byte buffer for a backslash and the terminator.
    std::strncpy(path, directory ? directory : "", 258);
    AddBackslash(path);
    std::strncat(path, name, MAX_PATH - 1 - std::strlen(path));
    // A root such as "C:\" has three characters and keeps its backslash.
    if (std::strlen(path) > 3)
        RemoveBackslash(path);
    AnsiUpper(path);
    const auto entry = reinterpret_cast<ShareNameEntry>(DriverEntry(kDriverShareName));
    if (entry == nullptr)
        return false;
    char share[512] = "";
    return entry(path, share, 511) == 0 && share[0] != 0;
}

namespace {

bool NetDialog(HWND owner, char driveLetter, bool connect)
{
    const DWORD answer32 = connect ? FsNetConnectDialog(owner, kResourceDisk)
                                   : FsNetDisconnectDialog(owner, kResourceDisk);
    if (answer32 != kNotBound)
        return answer32 == 0;
    WORD ordinal = kUserDisconnect;
    if (connect)
        ordinal = (NetDialogCaps & kCapsConnectionDialog) ? kUserConnection : kUserConnect;
    // When connecting, the dialog entry is looked up first, so the driver's default drive stays
    // untouched if there is no dialog to show.
    if (connect) {
        const auto dialog = reinterpret_cast<DialogEntry>(UserEntry(ordinal));
        if (dialog == nullptr)
            return false;
        PreselectDrive(driveLetter);
        return dialog(owner, kResourceDisk) == 0;
    }
    PreselectDrive(driveLetter);
    const auto dialog = reinterpret_cast<DialogEntry>(UserEntry(ordinal));
    return dialog != nullptr && dialog(owner, kResourceDisk) == 0;
}

}  // namespace

bool NetConnectDialog(HWND owner, char driveLetter)
{
    return NetDialog(owner, driveLetter, true);
}

bool NetDisconnectDialog(HWND owner, char driveLetter)
{
    return NetDialog(owner, driveLetter, false);
}

bool ShareDirectoryDialog(HWND owner, bool share, char* path)
{
    if (path == nullptr)
        return false;
    // This comes before the driver test, so the caller's path is changed even when the answer is
    // false.
    RemoveBackslash(path);
    if (Caps(kDriverHandleIndex) == 0)
        return false;
    const auto entry = reinterpret_cast<ShareEntry>(DriverEntry(share ? kDriverShareAs : kDriverStopShare));
    return entry != nullptr && entry(owner, kResourceDisk, path) == 0;
}

void GetNetLogonNames(char* userName, char* workgroup, int size)
{
    if (size <= 0)
        return;
    if (userName)
        userName[0] = 0;
    if (workgroup)
        workgroup[0] = 0;
}
