// Members of a new ZIP archive whose local header is complete before their data (those compressed
// ahead, folder entries) gathered to go into the archive in one write, not one each. Only without
// spanning, where a member never has to see where a disk ends; anything else written to the
// archive first writes what is gathered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zipspan.h"

// Members gathered at least this many bytes are written.
constexpr std::size_t ZipBatchMost = 1024 * 1024;

class ZipBatch {
public:
    // Where the next member's local header goes: behind the members gathered.
    std::int64_t End(const ZipVolume& out);
    // Gathers a member's local header and name (head) and its data (End gave its place), and
    // writes what is gathered once it is enough.
    PackResult Gather(const ZipVolume& out, std::string_view head, const std::vector<BYTE>& data);
    // Writes what is gathered.
    PackResult Write(const ZipVolume& out);

private:
    std::int64_t at_ = 0;   // where the gathered bytes go in the archive
    std::string bytes_;
};
