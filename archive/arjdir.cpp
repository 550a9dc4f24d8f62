#include "archive/arjdir.h"

// FIXME: the reader is on its way; until then nothing is listed.
int ArjListFirst(const char*, ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListNotArchive;
}

int ArjListNext(ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListEnd;
}
