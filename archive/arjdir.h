// The directory reader for ARJ archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include <string>

#include "archive/arclist.h"

int ArjListFirst(const char* archivePath, ArchiveSearchRecord& record);
int ArjListNext(ArchiveSearchRecord& record);

// The name of the ARJ volume after name: A01 gives A02, A09 A10; any other extension (ARJ, EXE of a
// self-extractor) gives A01, upper case after an upper-case extension. Empty after A99 and for a
// name without an extension.
std::string NextArjVolumeName(const std::string& name);
