// The directory reader for ARJ archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include "archive/arclist.h"

int ArjListFirst(const char* archivePath, ArchiveSearchRecord& record);
int ArjListNext(ArchiveSearchRecord& record);
