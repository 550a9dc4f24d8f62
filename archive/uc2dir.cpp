#include "archive/uc2dir.h"

// FIXME: the reader is on its way; until then nothing is listed.
int Uc2ListFirst(const char*, ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListNotArchive;
}

int Uc2ListNext(ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListEnd;
}

int Uc2ListFromFile(const char*, DWORD, ArchiveSearchRecord&)
{
    return ArcListNotArchive;
}
