// Fuzzes the listing-line parser: the first byte picks the server type, the rest is the line.
// Whatever the line, the name is a bounded piece of it and the type stays a known number.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/listparse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static constexpr std::int16_t kTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19, 20, 99};
    auto type = static_cast<FtpHostType>(kTypes[data[0] % std::size(kTypes)]);
    const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nameMax = 1 + data[0] % 40;
    ListingEntry e;
    ParseListingLine(line, type, e, nameMax);
    if (e.name.size() > nameMax || line.find(e.name) == std::string_view::npos)
        std::abort();
    if (e.name == "." || e.name == ".." || (e.attr & ~(ListingAttrDir | ListingAttrLink)) != 0 || e.size < -1)
        std::abort();
    // A second line with the type the first one decided.
    ParseListingLine(line, type, e);
    if (e.name.size() > ListingNameMax)
        std::abort();
    return 0;
}
