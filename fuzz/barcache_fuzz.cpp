// Fuzzes the bar's picture cache: any bytes, read for the size their header claims (and for a
// wrong one), never read outside the bytes or make a picture of a short file.
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/barfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size < 16)
        return 0;
    std::uint32_t check = 0;
    std::int32_t width = 0, height = 0;
    std::memcpy(&check, data, 4);
    std::memcpy(&width, data + 8, 4);
    std::memcpy(&height, data + 12, 4);
    // Bars are at most a few thousand pixels wide and 69 high.
    if (width > 0 && width <= 4096 && height > 0 && height <= 69) {
        const QImage picture = BarCachePicture(bytes, check, width, height);
        if (!picture.isNull() && BarCacheBytes(check, picture) != bytes)
            std::abort();
    }
    (void)BarCachePicture(bytes, check, 33, 29);
    return 0;
}
