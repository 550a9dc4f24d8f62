#include "archive/acedir.h"

// FIXME: the reader is on its way; until then nothing is listed.
int AceListFirst(const char*, ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListNotArchive;
}

int AceListNext(ArchiveSearchRecord& record)
{
    ArchiveFindClose(record);
    return ArcListEnd;
}
