// Fuzzes the setup program's ZIP test and directory reader: each input is tested as a ZIP (also
// as a self-extractor) and its directory walked to the end, whole and as an inner range.
#include "fuzz/arclist_fuzz.h"
#include "install/setupzip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    arcfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(arcfuzz::HostFile().c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    const char* path = "C:\\input.bin";
    (void)IsZipFile(path);
    for (std::int64_t base : {std::int64_t(0), std::int64_t(size / 3)}) {
        SetupZipDirectory d;
        std::int16_t r = ReadZipDirectory(path, d, base, 0);
        for (int n = 0; r == 0 && n < 100000; ++n)
            r = ZipNext(d);
        ZipClose(d);
    }
    return 0;
}
