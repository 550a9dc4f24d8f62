// File access of the archive readers over the file-system layer: reads of any size at an
// offset, and the few path questions the readers ask.
#pragma once

#include <cstdint>

#include "foundation/fileio.h"
#include "platform/win16/wintypes.h"

namespace arcfile {

// Little-endian fields of archive headers.
inline WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD Dword(const BYTE* p) { return Word(p) | (DWORD(Word(p + 2)) << 16); }
inline std::uint64_t Qword(const BYTE* p) { return Dword(p) | (std::uint64_t(Dword(p + 4)) << 32); }

// Reads up to count bytes from the current position; false on a read error (LastFileError).
// A short read at the end of the file is not an error.
bool Read(FsHandle file, void* buffer, std::uint32_t count, std::uint32_t& got);
// Seeks to offset (from the start), then reads as above; false on a seek or read error.
bool ReadAt(FsHandle file, std::int64_t offset, void* buffer, std::uint32_t count, std::uint32_t& got);
bool Seek(FsHandle file, std::int64_t offset);
// The search record of a path (true when FsFindFirst found it).
bool FindPath(const char* path, SearchRecord& rec);
// The path lies on a removable drive.
bool IsRemovablePath(const char* path);
// Deletes a temporary file of a reader.
void DeleteTempFile(const char* path);

} // namespace arcfile
