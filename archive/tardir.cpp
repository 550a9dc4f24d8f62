#include "archive/tardir.h"

// FIXME: the reader is on its way; until then nothing is listed.
int TarListFirst(const char*, ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListNotArchive;
}

int TarListNext(ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListEnd;
}
