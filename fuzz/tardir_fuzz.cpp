// Fuzzes the TAR directory reader: any bytes, listed to the end, never crash or read outside
// what was read.
#include "archive/tardir.h"
#include "fuzz/arclist_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    arcfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    arcfuzz::ListWith(data, size, PackerTar, TarListFirst, TarListNext);
    return 0;
}
