// The setup program's ZIP directory reader: tells whether a file is a ZIP archive (also one
// appended to an executable), finds the archive's end record and walks its central directory
// entry by entry, also for an archive stored inside another file at an offset. It never unpacks;
// one member is unpacked by the archive subsystem's unzip.
//
// Everything read from the file is outside input: the reader checks every length against the
// bytes it holds, and a directory that stops parsing simply ends (result 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "platform/win16/wintypes.h"

// One open archive directory and its current entry.
struct SetupZipDirectory {
    // The loaded part of the central directory; empty = closed.
    std::vector<BYTE> window;
    DWORD windowSize = 0;   // bytes of the directory the window holds
    DWORD position = 0;     // offset of the current entry in the window
    bool refills = false;   // a directory larger than one window: the file stays open
    FsHandle file = FsNoHandle;
    std::int64_t nextRead = 0;  // where the next refill reads (absolute)
    std::int64_t directoryEnd = 0;  // absolute end of the directory bytes (the end record + 4)

    // The current entry.
    DWORD dateTime = 0;          // DOS date/time, time in the low word
    DWORD uncompressedSize = 0;
    DWORD compressedSize = 0;
    DWORD localHeaderOffset = 0; // relative to the start of the archive
    DWORD crc = 0;
    // The member's path, '\' as separator, ANSI. Kept whole up to 259 characters: a cut name
    // would name another file. pathTooLong marks a longer one, whose path is empty.
    std::string path;
    bool pathTooLong = false;
    WORD method = 0;
    WORD attributes = 0;         // DOS attributes for members made on MS-DOS hosts, else 0
    WORD unixMode = 0;           // the mode of members made on Unix hosts, else 0
    WORD flags = 0;

    SetupZipDirectory() = default;
    ~SetupZipDirectory();
    SetupZipDirectory(const SetupZipDirectory&) = delete;
    SetupZipDirectory& operator=(const SetupZipDirectory&) = delete;
};

// The longest member path the installer takes.
constexpr std::size_t SetupMaxMemberPath = 259;

bool IsZipFile(const char* path);
// The executable test on the first (up to 512) bytes of an open file: a ZIP follows the DOS
// image, or an end record stands in the last 2048 bytes of a new-format executable.
bool IsSfxZip(FsHandle file, const BYTE* header, WORD headerLength);

// 0 the first entry is loaded; 1 no (more) entries; -1 the file cannot be opened or read, or has
// no end record; -2 the end record lies too close to the start to follow a directory entry.
// base and length give the range that holds the archive; length 0 or less: to the end of file.
std::int16_t ReadZipDirectory(const char* path, SetupZipDirectory& directory, std::int64_t base,
                              std::int64_t length);
// 0 the next entry is loaded; else the end (1) or an error, and the directory is closed.
std::int16_t ZipNext(SetupZipDirectory& directory);
// Frees the window and closes the file; harmless on a closed directory.
void ZipClose(SetupZipDirectory& directory);
