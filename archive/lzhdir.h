// The directory reader for LZH archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include "archive/arclist.h"

int LzhListFirst(const char* archivePath, ArchiveSearchRecord& record);
int LzhListNext(ArchiveSearchRecord& record);
