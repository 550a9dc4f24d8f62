// The directory reader for TAR archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/arclist.h"

int TarListFirst(const char* archivePath, ArchiveSearchRecord& record);
int TarListNext(ArchiveSearchRecord& record);

// A numeric header field: octal text, or the base-256 form GNU tar uses for sizes beyond 8 GB;
// -1 when the value does not fit 63 bits.
std::int64_t TarNumberField(const BYTE* header, std::size_t at, std::size_t length);
