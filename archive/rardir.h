// The directory reader for RAR archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include "archive/arclist.h"

int RarListFirst(const char* archivePath, ArchiveSearchRecord& record);
int RarListNext(ArchiveSearchRecord& record);
