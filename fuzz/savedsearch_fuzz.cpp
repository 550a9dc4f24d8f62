// Fuzzes the reader of saved searches: any search-for, text and flags values (three lines of the
// input) give criteria within their bounds, and testing an entry against them reads no file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "panels/matchfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\n');
    const std::size_t second = first == std::string::npos ? std::string::npos : input.find('\n', first + 1);
    const std::string searchFor = input.substr(0, first);
    const std::string text = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string flags = second == std::string::npos ? "" : input.substr(second + 1);
    TMatchFile m;
    const bool loaded = m.LoadSearchValues(searchFor, text, flags);
    if (m.NameMask.size() > 259 || m.TextPattern.size() > 259 || m.StartPath.size() > 259)
        std::abort();
    if (m.MaskKind < 1 || m.MaskKind > 4 || m.SizeCompare > 3 || m.DateMode > 2)
        std::abort();
    if (loaded && m.DepthLimit < -1)
        std::abort();
    // No file is read: the text criterion is switched off as the colour filters do.
    m.TextCriterion = false;
    bool abort = false;
    (void)m.Matches("c:\\dir", "name.txt", 0x50000000u, 1234, 0x20, false, false, abort);
    (void)m.MatchesDirectory("sub");
    (void)m.MatchesArchivePath("a\\b\\c.txt");
    return 0;
}
