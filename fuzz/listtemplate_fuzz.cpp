// Fuzzes the column-template reader: the input is a template, a listing line and the line after
// it, separated by line feeds. The name stays bounded and the count is never negative.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/listparse.h"
#include "remote/listtemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t a = in.find('\n');
    const std::string_view tmpl = in.substr(0, a);
    in = a == std::string_view::npos ? std::string_view{} : in.substr(a + 1);
    const std::size_t b = in.find('\n');
    const std::string_view line = in.substr(0, b);
    const std::string_view next = b == std::string_view::npos ? std::string_view{} : in.substr(b + 1);
    ListingEntry e;
    bool approx = false;
    const std::size_t nameMax = 1 + size % 30;
    const int count = ParseTemplateListing(line, next, tmpl, e, approx, nameMax);
    if (count < 0 || e.name.size() > nameMax || (e.name.empty() && count < 10))
        std::abort();
    return 0;
}
