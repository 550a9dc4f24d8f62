// The directory reader for ACE archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include "archive/arclist.h"

int AceListFirst(const char* archivePath, ArchiveSearchRecord& record);
int AceListNext(ArchiveSearchRecord& record);
