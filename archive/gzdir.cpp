#include "archive/gzdir.h"

// FIXME: the reader is on its way; until then nothing is listed.
int GzListFirst(const char*, ArchiveSearchRecord&)
{
    return ArcListNotArchive;
}
