// Fuzzes the gzip directory reader and the type detection in front of it.
#include "archive/gzdir.h"
#include "fuzz/arclist_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    arcfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    arcfuzz::ListWith(data, size, PackerGz, GzListFirst, nullptr);
    return 0;
}
