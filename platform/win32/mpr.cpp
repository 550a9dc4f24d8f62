// mpr: the network connection dialogs.
#include "platform/win32/winprocess.h"

// WNetConnectionDialog: Windows lets the user connect a network drive. Here network shares are
// mounted by the desktop and appear as drives by themselves, so the dialog does nothing and
// answers as if the user had cancelled it.
DWORD WNetConnectionDialog(HWND, DWORD)
{
    return kNetDialogCancelled;
}

// WNetDisconnectDialog: Windows lets the user disconnect a network drive. Here, as above,
// nothing is done and the answer is "cancelled".
DWORD WNetDisconnectDialog(HWND, DWORD)
{
    return kNetDialogCancelled;
}
