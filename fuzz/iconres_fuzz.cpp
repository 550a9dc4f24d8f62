// Fuzzes the icon resource reader of NE and PE files: any bytes, every group asked for, never
// crash or read outside the bytes given.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/win16/iconres.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> file(data, size);
    const int groups = kvicon::CountIconGroups(file);
    for (int i = -2; i < groups + 1 && i < 8; ++i)
        (void)kvicon::IconGroupAsIco(file, i);
    return 0;
}
