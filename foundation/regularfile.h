// An input file of the file tools and the searches, opened through the file layer only when it is a regular file:
// a FIFO or a device named by a panel or a checksum list would block or never end.
#pragma once

#include <string>

#include "foundation/fileio.h"

class RegularInputFile {
public:
    RegularInputFile() = default;
    RegularInputFile(const RegularInputFile&) = delete;
    RegularInputFile& operator=(const RegularInputFile&) = delete;
    ~RegularInputFile();

    // False when path is not a regular file or cannot be opened for reading.
    bool Open(const std::string& path);
    // The same for the entry `name` of the open folder dirFd, never through a link.
    bool OpenAt(int dirFd, const char* name);
    FsHandle Handle() const { return handle_; }

private:
    FsHandle handle_ = FsNoHandle;
    bool open_ = false;
};
