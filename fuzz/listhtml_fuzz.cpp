// Fuzzes the web-proxy line readers: the input up to the first line feed is the folder being
// listed, the rest one line of a proxy's HTML page. The name and the rest stay bounded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/listhtml.h"
#include "remote/listparse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = in.find('\n');
    const std::string_view current = in.substr(0, cut);
    const std::string_view line = cut == std::string_view::npos ? std::string_view{} : in.substr(cut + 1);
    std::string name, rest;
    bool isDir = false, isLink = false;
    if (ParseHtmlListing(line, current, name, isDir, isLink, rest)) {
        if (name.size() > ListingNameMax || rest.size() > line.size() + 1)
            std::abort();
        std::int64_t sz = 0;
        std::uint32_t dt = 0;
        std::uint8_t attr = 0;
        std::uint16_t mode = 0;
        ParseDirectoryLinkListing(rest, sz, dt, attr, mode);
        if (sz < -1 || (attr & ~(ListingAttrDir | ListingAttrLink)) != 0 || mode != 0)
            std::abort();
    }
    return 0;
}
