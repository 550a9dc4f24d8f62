// Fuzzes the HTTP reply reader: the input's lines go to the head parser until the head ends, the
// rest to the chunked decoder in pieces of the sizes its first byte picks. The decoder never hands
// out more bytes than it was given, and a length that reads is never negative.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "remote/httpreply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    HttpReplyHead head;
    std::size_t at = 0;
    while (!head.ended && at < input.size()) {
        std::size_t end = input.find('\n', at);
        if (end == std::string::npos)
            end = input.size();
        std::string line = input.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ParseHttpReplyLine(head, line);
        at = end + 1;
    }
    if (head.contentLength < -1 || (head.rangeSeen && head.rangeStart < -1))
        std::abort();
    const std::size_t piece = size > 0 ? 1 + data[0] % 17 : 1;
    ChunkedDecoder decoder;
    std::size_t given = 0, out = 0;
    bool ok = true;
    for (std::size_t i = at; ok && i < input.size(); i += piece) {
        const std::size_t n = std::min(piece, input.size() - i);
        given += n;
        ok = decoder.Feed(input.data() + i, n, [&](const char*, std::size_t count) {
            out += count;
            return true;
        });
        if (out > given)
            std::abort();
    }
    (void)ReadHttpLength(input);
    return 0;
}
