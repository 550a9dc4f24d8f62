// File access of the archive readers.
// FIXME: stands in for the file-system layer (FsOpen, FsRead, FsSeek64, ...) until it is built;
// the readers switch to it then and this unit goes.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

namespace arcfile {

HFILE Open(const char* path);                 // -1 on failure
bool Read(HFILE file, void* buffer, std::uint32_t count, std::uint32_t& got);
bool Seek(HFILE file, std::int64_t offset);   // from the start
std::int64_t Size(HFILE file);                // -1 on failure
void Close(HFILE file);
bool Exists(const char* path);
bool FileTime(const char* path, DWORD& dosDateTime);  // last-write time, local DOS form
bool IsRemovable(const char* path);

} // namespace arcfile
