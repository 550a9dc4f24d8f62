#include "platform/win32/tempname.h"

#include <cstdint>
#include <cstdio>

#include "platform/host/hosterror.h"
#include "platform/host/hosttemp.h"
#include "platform/win32/winbase.h"

// The name "<dir>\<prefix><four hex digits>.TMP". Windows tries numbers upward from one of its
// own choice until it can create the file; here the first number is random, so the name cannot
// be foreseen, and a file that cannot take a name that fits in MAX_PATH is refused as too long
// (a name cut to fit would not be the file that was made).
UINT kvwin32::TempFileNameIn(const std::string& dir, const std::string& prefix, UINT unique, LPSTR out)
{
    std::string base = dir;
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    base += prefix;
    auto nameOf = [&](UINT n) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", n & 0xFFFF);
        return base + hex + ".TMP";
    };
    if (nameOf(0).size() >= MAX_PATH) {
        SetLastError(kvhost::kErrFilenameTooLong);
        return 0;
    }
    if (unique != 0) {
        std::snprintf(out, MAX_PATH, "%s", nameOf(unique).c_str());
        SetLastError(0);
        return unique & 0xFFFF;
    }
    // The first number tried comes from the kernel's random source: a number made of the time and
    // the process id can be foreseen, and another program could take the name before us.
    std::uint16_t start = 0;
    if (!kvhost::FillRandom(&start, sizeof start)) {
        SetLastError(kvhost::kErrAccessDenied);
        return 0;
    }
    UINT n = start;
    for (int tries = 0; tries < 0x10000; ++tries, n = (n + 1) & 0xFFFF) {
        if (n == 0)
            continue;
        const std::string name = nameOf(n);
        const HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            std::snprintf(out, MAX_PATH, "%s", name.c_str());
            SetLastError(0);
            return n;
        }
        if (GetLastError() != kvhost::kErrFileExists && GetLastError() != kvhost::kErrAlreadyExists)
            return 0;
    }
    SetLastError(kvhost::kErrFileExists);
    return 0;
}
