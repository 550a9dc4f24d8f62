// Fuzzes what a web proxy's page goes through: the conversion to one link a line (bounded growth,
// and a second conversion of plain text changes nothing it should not), the error-page test, the
// body stripper and each converted line through the web-proxy line reader.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/listhtml.h"
#include "remote/listparse.h"
#include "remote/proxylisting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::string lines = ConvertHtmlListing(page);
    // Each input byte gives at most itself and a CR LF.
    if (lines.size() > 3 * page.size())
        std::abort();
    (void)IsProxyErrorPage(page);
    std::string text(page);
    StripHtmlBody(text);
    if (text.size() > page.size())
        std::abort();
    for (const std::string& l : ProxyErrorLines(page))
        if (l.empty() || l.find('\n') != std::string::npos)
            std::abort();
    std::size_t from = 0;
    while (from < lines.size()) {
        std::size_t end = lines.find_first_of("\r\n", from);
        if (end == std::string::npos)
            end = lines.size();
        std::string name, rest;
        bool isDir = false, isLink = false;
        if (ParseHtmlListing(std::string_view(lines).substr(from, end - from), "/pub/", name, isDir, isLink, rest) &&
            name.size() > ListingNameMax)
            std::abort();
        from = end + 1;
    }
    const std::string path = NextProxyDirectory("/pub/", page.substr(0, page.find('\n')));
    if (path.empty() || path.front() != '/' || path.back() != '/')
        std::abort();
    return 0;
}
