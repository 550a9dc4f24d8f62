// Fuzzes the ZIP writer's reading of an existing archive: any bytes are read into the list and,
// when accepted, copied into a new archive entry by entry. Nothing may crash or read outside the
// file; every offset and length is checked against it.
#include "archive/zipwriter.h"
#include "fuzz/arclist_fuzz.h"

namespace {
CancelAllQuestions noUser;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    arcfuzz::Init();
    SetEngineQuestions(&noUser);   // nobody answers while fuzzing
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
    const char* out = "C:\\output.zip";
    tzipcollection* list = nullptr;
    if (ZipOpenArchive(path, list, false, false) == PackOk && list) {
        if (list->PrefixSize < 0)
            std::abort();
        for (int i = 0; i < list->Count(); ++i)
            if (list->At(i)->Offset < 0 || list->At(i)->End > std::int64_t(size))
                std::abort();   // every entry lies within the file
        FsDeleteFile(out, false);
        ZipWriteArchive(list, path, out, 0, false, "", 0);
        FsDeleteFile(out, false);
    }
    ZipFreeList(list);
    return 0;
}
