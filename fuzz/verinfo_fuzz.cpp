// Fuzzes the version-resource reader of program files (NE and PE headers, resource tables, the
// version block's fixed information, its translations and its string tables).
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
    // VerQueryValue trusts the block's own length word (at most 65535), as Windows does.
    std::vector<unsigned char> block(std::max<std::size_t>(length, 65536), 0);
    std::memcpy(block.data(), data + offset, length);
    void* fixed = nullptr;
    UINT fixedLength = 0;
    if (VerQueryValue(block.data(), "\\", &fixed, &fixedLength)) {
        const auto* p = static_cast<const unsigned char*>(fixed);
        if (p < block.data() || p + fixedLength > block.data() + block.size())
            __builtin_trap();
    }
    for (const char* key : {"\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\FileDescription",
                            "\\StringFileInfo\\04E40409\\CompanyName", "\\StringFileInfo\\x\\"}) {
        void* value = nullptr;
        UINT valueLength = 0;
        if (!VerQueryValue(block.data(), key, &value, &valueLength))
            continue;
        const auto* p = static_cast<const unsigned char*>(value);
        const bool inBlock = p >= block.data() && p + valueLength <= block.data() + block.size();
        if (!inBlock && std::strlen(static_cast<const char*>(value)) + 1 != valueLength)
            __builtin_trap();  // a converted text lies outside the block, whole and terminated
    }
    return 0;
}
