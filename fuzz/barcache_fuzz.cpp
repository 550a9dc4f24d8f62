// Fuzzes the bar's picture cache: any bytes, read for the size their header claims (and for a
// wrong one), never read outside the bytes or make a picture of a short file; a picture it
// makes is written back with the same header.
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
        if (!picture.isNull()) {
            // Written again, it is the same header (but for the resolution, which is not read)
            // and the same picture (the rows' padding is not read either).
            const std::string again = BarCacheBytes(check, picture);
            if (again.size() != bytes.size() || again.compare(0, 28, bytes, 0, 28) != 0 ||
                again.compare(36, 8, bytes, 36, 8) != 0 || BarCachePicture(again, check, width, height) != picture)
                std::abort();
        }
    }
    (void)BarCachePicture(bytes, check, 33, 29);
    return 0;
}
