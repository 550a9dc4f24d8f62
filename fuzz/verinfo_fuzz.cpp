// Fuzzes the version-resource reader of program files (NE and PE headers, resource tables and the
// version block's fixed information).
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win16/ver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t offset = 0, length = 0;
    if (!kvwin::FindVersionResource(data, size, offset, length))
        return 0;
    if (offset > size || length > size - offset)
        __builtin_trap();
    std::vector<unsigned char> block(std::max<std::size_t>(length, 16384), 0);
    std::memcpy(block.data(), data + offset, length);
    void* fixed = nullptr;
    UINT fixedLength = 0;
    if (VerQueryValue(block.data(), "\\", &fixed, &fixedLength)) {
        const auto* p = static_cast<const unsigned char*>(fixed);
        if (p < block.data() || p + fixedLength > block.data() + block.size())
            __builtin_trap();
    }
    return 0;
}
