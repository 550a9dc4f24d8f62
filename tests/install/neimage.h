// Fixtures for version checks: a 16-bit NE program with a version resource, and a ZIP member
// marked as made on MS-DOS with given attributes.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

namespace setuptest {

struct Image {
    std::vector<unsigned char> b;
    explicit Image(size_t n) : b(n, 0) {}
    void W(size_t o, unsigned v) { b[o] = v & 0xFF; b[o + 1] = (v >> 8) & 0xFF; }
    void D(size_t o, unsigned v) { W(o, v & 0xFFFF); W(o + 2, v >> 16); }
};

// A 16-bit NE program whose version resource gives file version ms.ls.
inline std::string MakeNe(unsigned ms, unsigned ls)
{
    Image im(0x200);
    im.W(0, 0x5A4D);
    im.D(0x3C, 0x40);
    im.b[0x40] = 'N';
    im.b[0x41] = 'E';
    im.W(0x40 + 0x24, 0x40);  // resource table
    const size_t t = 0x80;
    im.W(t, 4);
    im.W(t + 2, 0x8010);  // RT_VERSION
    im.W(t + 4, 1);
    im.W(t + 10, 0x100 >> 4);
    im.W(t + 12, 80 >> 4);
    im.W(t + 14, 0x30);
    im.W(t + 16, 0x8001);
    const size_t v = 0x100;
    im.W(v, 72);
    im.W(v + 2, 52);
    std::memcpy(&im.b[v + 4], "VS_VERSION_INFO", 16);
    im.D(v + 20, 0xFEEF04BD);
    im.D(v + 24, 0x00010000);
    im.D(v + 28, ms);
    im.D(v + 32, ls);
    return std::string(im.b.begin(), im.b.end());
}

// Marks a member as made on MS-DOS with the given attribute byte (zip on Linux writes Unix ones).
inline void SetDosAttributes(std::string& zip, const std::string& name, unsigned char attributes)
{
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        const unsigned length = BYTE(zip[at + 28]) | (BYTE(zip[at + 29]) << 8);
        if (zip.compare(at + 46, length, name) == 0) {
            zip[at + 5] = 0;
            zip[at + 38] = char(attributes);
        }
    }
}

}  // namespace setuptest
