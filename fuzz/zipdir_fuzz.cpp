// Fuzzes the ZIP directory reader: any bytes, listed to the end, never crash or read outside
// what was read.
#include "archive/zipdir.h"
#include "foundation/enginequestions.h"
#include "fuzz/arclist_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    arcfuzz::Init();
    static CancelAllQuestions noUser;
    SetEngineQuestions(&noUser);                         // no message box while fuzzing
    OpenPartial = true;                                  // also walk local headers
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    arcfuzz::ListWith(data, size, PackerZip, ZipListFirst, ZipListNext);
    return 0;
}
