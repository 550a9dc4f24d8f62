// Fuzzes the HTML-to-text scanner: the first byte chooses where the text begins, the braces and the
// size of the pieces the input comes in; the rest is the page. The text, the links and the anchors
// must agree with each other whatever the page holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "viewer/htmltext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const HtmlStart start = static_cast<HtmlStart>(flags % 3);
    const bool braces = (flags & 4) != 0;
    const std::size_t piece = 1 + (flags >> 3) * 97;
    const char* page = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    std::size_t read = 0;
    const HtmlReader in = [&](char* buffer, std::size_t room) {
        const std::size_t n = std::min({room, piece, length - read});
        std::memcpy(buffer, page + read, n);
        read += n;
        return n;
    };
    std::string text;
    const HtmlWriter out = [&](const char* bytes, std::size_t n) {
        text.append(bytes, n);
        return true;
    };
    HtmlLinks links;
    HtmlAnchors anchors;
    const std::int64_t result = HtmlToText(in, out, &links, &anchors, braces, start);
    const auto total = static_cast<std::int64_t>(text.size());
    if (result != total && !(start == HtmlStart::Body && (result == -1 || result == -2)))
        std::abort();
    if (links.targets.size() != links.starts.size() || links.starts.size() != links.lengths.size() ||
        anchors.names.size() != anchors.offsets.size())
        std::abort();
    for (std::size_t i = 0; i < links.targets.size(); ++i)
        if (links.targets[i].empty() || links.targets[i].size() > 4095 || links.starts[i] < 0 ||
            links.lengths[i] < 0 || links.starts[i] + links.lengths[i] > total)
            std::abort();
    for (std::int64_t offset : anchors.offsets)
        if (offset < 0 || offset > total)
            std::abort();
    return 0;
}
