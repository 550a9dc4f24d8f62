#include "archive/zipdir.h"

// FIXME: the reader is on its way; until then nothing is listed.
int ZipListFirst(const char*, ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListNotArchive;
}

int ZipListNext(ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListEnd;
}
bool OpenPartial = false;
