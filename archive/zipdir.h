// The directory reader for ZIP archives: the central directory (Zip64 included), self-extractors
// whose stored offsets do not count the data in front, spanned disk sets, and a walk over the
// local headers of a damaged archive.
#pragma once

#include <cstdint>
#include <string>

#include "archive/arclist.h"
#include "foundation/startconfig.h"

int ZipListFirst(const char* archivePath, ArchiveSearchRecord& record);
int ZipListNext(ArchiveSearchRecord& record);

// The steps behind them, each on the record's reader state.
int OpenZipForListing(const char* archivePath, ArchiveSearchRecord& record);
int ZipReadCentralEntry(ArchiveSearchRecord& record);
int ZipReadLocalEntry(ArchiveSearchRecord& record);
int ZipStartLocalWalk(ArchiveSearchRecord& record);
// Takes the 64-bit sizes and header offset of the Zip64 extra block (tag 1) where the 32-bit
// fields hold 0xFFFFFFFF.
void ApplyZip64Extra(const BYTE* extra, std::size_t length, ArchiveSearchRecord& record);
// Where the archive really starts in a file with data in front that the stored offsets do not
// count (self-extractors): the offset of the first local header h for which h + the stated
// directory offset holds a central-directory entry; -1 when there is none.
std::int64_t FindZipDataShift(FsHandle file, std::int64_t statedDirOffset);

// A stored name as the listing reads it (before its clean-up): UTF-8 when the entry says so or
// its host is NTFS and the bytes are UTF-8; a Unix name that is not UTF-8 in its host bytes, each
// byte outside UTF-8 as the private-use character U+F000 + the byte; else OEM text.
std::string ZipStoredNameText(const BYTE* field, std::size_t length, BYTE host, WORD gpFlags);

// [Packer] OpenPartial (list a ZIP without an end-of-central-directory record by walking its
// local headers) is read at start-up (foundation/startconfig.h).

// Another disk of a spanned set is asked for through the engines' questions
// (foundation/enginequestions.h): text 184 "Please insert disk number %i!" with the disk
// number, or 185 "Please insert the LAST disk of the backup set!".
