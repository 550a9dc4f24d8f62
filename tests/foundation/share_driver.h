// A 16-bit network driver for tests: its dialog capabilities say it can share (0x200), and it
// shares every folder whose path holds "SHARED".
#pragma once

#include <cstring>
#include <string>

#include "foundation/netdrives.h"

inline WORD ShareDriverCaps(WORD index)
{
    if (index == 0xFFFF)
        return 0x1234;
    return index == 8 ? WORD(0x200) : WORD(0);
}

inline WORD ShareDriverShareName(LPCSTR path, LPSTR out, WORD)
{
    std::strcpy(out, std::string(path).find("SHARED") != std::string::npos ? "SHARED" : "");
    return 0;
}

inline void* ShareDriverEntry(WORD ordinal)
{
    return ordinal == 145 ? reinterpret_cast<void*>(&ShareDriverShareName) : nullptr;
}

// The driver as the network providers' source.
inline void InstallShareDriver()
{
    NetProviders().GetCaps = &ShareDriverCaps;
    NetProviders().DriverEntry = &ShareDriverEntry;
}
