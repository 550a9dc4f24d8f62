// The TAR unpacker: extracts one member of a ustar or GNU tar archive, given the offset of its
// header from the listing. Members are stored, so extraction is a copy in 32 KB blocks. A hard
// or symbolic link becomes a copy of the file it names when that file is one this run of the
// archive wrote (never any other existing file), else a small text file "Link: " and the link's
// target.
#pragma once

#include <cstdint>

#include "archive/unpackres.h"
#include "foundation/fileio.h"
#include "foundation/unpacktarget.h"

// Target, attributes and member name as for UnzipFile. A symbolic link (type '2') is made as a
// link inside the target's root when attributes hold faReparse32 (MakeUnpackLink), and refused
// when its text would lead out of it; without that bit it becomes a copy of a file this run wrote,
// or a text file naming its target.
UnpackResult UntarFile(const char* archivePath, const char* targetPath, WORD attributes, std::uint64_t headerOffset,
                       HWND progressWindow, WORD commandId, const char* memberName = nullptr);
// Ends a run over one archive: links no longer resolve to the files it wrote.
void EndTarRun();
// A TAR has no checksum over the data: always 0, nothing is read.
UnpackResult TestTarFile(const char* archivePath, std::uint64_t headerOffset, HWND progressWindow, WORD commandId,
                         DWORD& crc);
// Only method 0 (stored).
DWORD GetTarSupportedMethods();
// Copies count bytes from source to target in 32 KB blocks with percent reports: 0, 2 (write),
// 3 (read) or 5 (stopped).
UnpackResult TarCopyData(FsHandle source, UnpackOutput& target, std::uint64_t count, HWND progressWindow,
                         WORD commandId);
// Reports done x 100 / total (at most 100) when it differs from lastPercent or lastPercent is
// negative (nothing for a total of 0); true when the receiver asked to stop.
bool TarReportPercent(std::uint64_t done, std::uint64_t total, HWND progressWindow, WORD commandId, int& lastPercent);
