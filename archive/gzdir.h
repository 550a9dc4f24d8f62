// The directory reader for gzip files: one member, named by FNAME or after the file.
#pragma once

#include "archive/arclist.h"

int GzListFirst(const char* archivePath, ArchiveSearchRecord& record);
