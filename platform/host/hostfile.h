// Open files of the host model: opening with Windows' access, sharing and creation rules. A
// handle is the host file descriptor (a small number, so it fits the 32-bit and the DOS handle).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace kvhost {

enum class Disposition { CreateNew, CreateAlways, OpenExisting, OpenAlways, TruncateExisting };

struct OpenRequest {
    bool read = false;
    bool write = false;
    bool shareRead = true;
    bool shareWrite = true;
    Disposition disposition = Disposition::OpenExisting;
    DWORD attributes = 0;  // for a new file
};

// Opens or creates; returns the descriptor, or -1 with the Windows error in `error`
// (2 not found, 5 a directory or no permission, 32 another handle of this process refuses the
// sharing, 80 CreateNew of an existing file). An existing file is truncated only after the
// sharing check has passed.
int OpenHostFile(const std::string& hostPath, const OpenRequest& request, WORD& error);

// Takes a descriptor the platform opened itself (a file opened below a folder without following
// links) into the table of open files, so the file functions accept it as a handle. The sharing
// rules are checked as for an open; on a conflict the descriptor is closed (error 32).
bool AdoptHostFile(int fd, const OpenRequest& request, WORD& error, struct stat* seen = nullptr);
// The same with the status the caller has just read of fd.
bool AdoptHostFileSeen(int fd, const OpenRequest& request, WORD& error, const struct stat& st);

// Closes a descriptor opened by OpenHostFile; false (error 6) for a handle that is not open.
bool CloseHostFile(int fd, WORD& error);

// True when fd is a handle opened by OpenHostFile.
bool IsHostFile(int fd);

// The whole contents of a regular file of at most maxBytes (its links followed); false for
// anything else. A FIFO, socket or device is never waited on: the open does not block, and what
// it opened is looked at before a byte is read.
bool ReadRegularFile(const std::string& hostPath, std::uint64_t maxBytes, std::vector<unsigned char>& out);

}  // namespace kvhost
