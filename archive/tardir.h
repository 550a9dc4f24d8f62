// The directory reader for TAR archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include "archive/arclist.h"

int TarListFirst(const char* archivePath, ArchiveSearchRecord& record);
int TarListNext(ArchiveSearchRecord& record);
