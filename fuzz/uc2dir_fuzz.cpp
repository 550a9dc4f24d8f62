// Fuzzes the UC2 list-file parser: any bytes as the list the UC2 program printed.
#include "archive/uc2dir.h"
#include "fuzz/arclist_fuzz.h"

namespace {

// The parser takes over the list file and deletes it; each input writes it afresh.
int FirstFromList(const char* path, ArchiveSearchRecord& rec)
{
    return Uc2ListFromFile(path, 0x21AB0000, rec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    arcfuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    arcfuzz::ListWith(data, size, PackerUc2, FirstFromList, Uc2ListNext);
    return 0;
}
