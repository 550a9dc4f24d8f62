// The gzip unpacker: extracts or tests the file inside a .gz or .tgz file (RFC 1952). Members
// stored one after another are unpacked into the one output file, while the gzip signature
// follows; each member's CRC-32 and length are checked against its trailer.
#pragma once

#include <cstdint>

#include "archive/unpackres.h"

// Target, attributes and member name as for UnzipFile: the full output name; 0x10 makes only
// the folder.
UnpackResult UngzipFile(const char* archivePath, const char* targetPath, WORD attributes, std::uint64_t startOffset,
                        HWND progressWindow, WORD commandId, const char* memberName = nullptr);
// Decodes without output; a write error is reported as 0; crc receives the last member's CRC.
UnpackResult TestGzipFile(const char* archivePath, std::uint64_t startOffset, HWND progressWindow, WORD commandId,
                          DWORD& crc);
