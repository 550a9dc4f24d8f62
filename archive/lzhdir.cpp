#include "archive/lzhdir.h"

// FIXME: the reader is on its way; until then nothing is listed.
int LzhListFirst(const char*, ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListNotArchive;
}

int LzhListNext(ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListEnd;
}
