// The few Windows functions the host model uses (platform.ini is read through the profile
// functions, names are compared in the Windows upper case), reached through one table so that
// the host model does not include the Windows side above it. The Windows side fills the table
// when the platform library is loaded (platform/win16/hostbinding.cpp).
#pragma once

#include "platform/wintypes.h"

namespace kvhost {

struct WindowsSide {
    int (*getPrivateProfileString)(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                   int size, LPCSTR fileName) = nullptr;
    BOOL (*writePrivateProfileString)
    (LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) = nullptr;
    UINT (*ansiUpperBuff)(LPSTR text, UINT length) = nullptr;
};

void BindWindowsSide(const WindowsSide& side);

// The table; every entry is set once the platform library is loaded.
const WindowsSide& TheWindowsSide();

}  // namespace kvhost
