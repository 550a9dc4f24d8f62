// The one layer between the callers that extract or test single archive members and the engines
// that do it: the built-in unzip, gzip and TAR unpackers and the ARJ/LZH library. The caller
// passes the packer type from the listing; results pass through unchanged.
#pragma once

#include <cstdint>

#include "archive/arctype.h"
#include "archive/unpackres.h"
#include "foundation/fileio.h"

// Bit n set: members stored with method n can be unpacked for this archive type.
DWORD GetSupportedMethods(PackerTypeCode type);
// Extracts one member. The header offset identifies the member; memberName, the listing's name,
// is checked (a name that would leave the target folder is refused with UnpackUnsafeName) and
// tells the built-in engines where the archive's names begin in the target, below which no link
// is followed. attributes 0x10 makes only the folder.
UnpackResult UnpackArchiveFile(PackerTypeCode type, char* archivePath, const char* memberName, const char* targetPath,
                               WORD attributes, std::uint64_t headerOffset, HWND& progressWindow, WORD commandId,
                               FsHandle& keptHandle);
// Tests one member: ZIP and gzip; TAR members always pass; other types give 6.
UnpackResult TestArchiveFile(PackerTypeCode type, char* archivePath, std::uint64_t headerOffset, HWND& progressWindow,
                             WORD commandId, DWORD& crc, FsHandle& keptHandle);
// Ends a series of calls for one archive (ZIP: closes the kept handle; TAR: links no longer
// resolve to the files the series wrote).
void DoneUnpackArchive(PackerTypeCode type, FsHandle& keptHandle);
