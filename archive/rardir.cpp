#include "archive/rardir.h"

// FIXME: the reader is on its way; until then nothing is listed.
int RarListFirst(const char*, ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListNotArchive;
}

int RarListNext(ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListEnd;
}
