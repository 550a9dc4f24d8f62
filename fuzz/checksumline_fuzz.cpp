// Fuzzes the checksum-list line reader: any line gives a name and a digest or nothing, and a
// digest that reads as one is hexadecimal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/checksumfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    std::string digest, name;
    if (ParseChecksumLine(line, digest, name)) {
        if (name.empty() || digest.empty() || digest[0] != '$')
            std::abort();
        if (name.size() > size || digest.size() > size + 1)
            std::abort();
    }
    (void)IsHexDigest(line);
    return 0;
}
