// Shared by the directory-reader fuzz targets: each input becomes a file in a private drive C:
// and is detected and listed by one reader to the end, as a panel would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "archive/arclist.h"

namespace arcfuzz {

using FirstFn = int (*)(const char*, ArchiveSearchRecord&);
using NextFn = int (*)(ArchiveSearchRecord&);

inline std::string& HostFile()
{
    static std::string path;
    return path;
}

inline void Init()
{
    static char root[] = "/tmp/kvfuzzXXXXXX";
    if (!mkdtemp(root))
        std::abort();
    setenv("HOME", root, 1);
    setenv("XDG_CONFIG_HOME", (std::string(root) + "/.config").c_str(), 1);
    HostFile() = std::string(root) + "/input.bin";
}

inline void ListWith(const std::uint8_t* data, std::size_t size, PackerTypeCode type, FirstFn first, NextFn next)
{
    FILE* f = std::fopen(HostFile().c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    const char* path = "C:\\input.bin";
    BYTE volume = 0;
    DetectArchiveType(path, volume);
    ArchiveSearchRecord rec;
    rec.Type = type;
    rec.VolumeFlag = volume;
    int r = first(path, rec);
    for (int n = 0; r == ArcListOk && n < 100000; ++n) {
        if (rec.Name[0] == 0 || std::char_traits<char>::length(rec.Name) >= MAX_PATH)
            std::abort();   // an entry always has a name within its buffer
        r = next ? next(rec) : ArcListEnd;
    }
    ArchiveFindClose(rec);
}

} // namespace arcfuzz
