// The directory reader for ZIP archives, behind ArchiveFindFirst / ArchiveFindNext.
#pragma once

#include "archive/arclist.h"

int ZipListFirst(const char* archivePath, ArchiveSearchRecord& record);
int ZipListNext(ArchiveSearchRecord& record);

// [Packer] OpenPartial: list a ZIP without an end-of-central-directory record by walking its
// local headers.
// FIXME: read at start-up by the foundation's settings once they are there.
extern bool OpenPartial;
