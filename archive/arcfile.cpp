/*
 * Gives the archive readers reads of any size and 64-bit seeks over the file-system layer, judging
 * each step by the shared LastFileError; ReadAt chains Seek and Read.
 */
#include "archive/arcfile.h"



namespace arcfile {

namespace {

constexpr std::uint32_t readPiece = 32768;   // the layer takes 16-bit counts

} // namespace

bool Read(FsHandle file, void* buffer, std::uint32_t count, std::uint32_t& got)
{
    got = 0;
    auto* out = static_cast<BYTE*>(buffer);
    while (got < count) {
        // A request for 70000 bytes goes out as 32768, 32768 and 4464.
        WORD want = WORD(count - got < readPiece ? count - got : readPiece);
        WORD n = 0;
        FsRead(file, out + got, want, n);
        if (LastFileError != 0)
            return false;
        got += n;
        if (n < want)
            break;
    }
    return true;
}

bool Seek(FsHandle file, std::int64_t offset)
{
    return offset >= 0 && FsSeek64(file, offset, 0) == offset && LastFileError == 0;
}

bool ReadAt(FsHandle file, std::int64_t offset, void* buffer, std::uint32_t count, std::uint32_t& got)
{
    got = 0;
    return Seek(file, offset) && Read(file, buffer, count, got);
}

bool FindPath(const char* path, SearchRecord& rec)
{
    FsFindFirst(path, faAnyFile, rec);
    // The outcome is taken before FsFindClose runs, so a LastFileError set by the close cannot
    // change it.
    bool found = LastFileError == 0;
    FsFindClose(rec);
    return found && FsPathKind(path) != 0;
}

bool IsRemovablePath(const char* path)
{
    // Drive type 2: a removable drive, where the next disk of a set may be asked for.
    return FsPathDriveType(path) == 2;
}

void DeleteTempFile(const char* path)
{
    FsDeleteFile(path, false);
}

} // namespace arcfile
