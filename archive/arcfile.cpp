#include "archive/arcfile.h"

#include <cstdio>

#include "platform/host/hostpath.h"

namespace arcfile {

namespace {

constexpr std::uint32_t readPiece = 32768;   // the layer takes 16-bit counts

} // namespace

bool Read(FsHandle file, void* buffer, std::uint32_t count, std::uint32_t& got)
{
    got = 0;
    auto* out = static_cast<BYTE*>(buffer);
    while (got < count) {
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
    bool found = LastFileError == 0;
    FsFindClose(rec);
    return found && FsPathKind(path) != 0;
}

bool IsRemovablePath(const char* path)
{
    // FIXME: FsPathDriveType of the file-system layer once it is there; until then no drive
    // counts as removable, so no disk prompt is shown.
    (void)path;
    return false;
}

void DeleteTempFile(const char* path)
{
    // FIXME: FsDeleteFile of the file-system layer once it is there.
    if (auto host = kvhost::HostPathOf(path))
        std::remove(host->c_str());
}

} // namespace arcfile
