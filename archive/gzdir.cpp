// The gzip directory reader: one member, named by the FNAME field or after the file itself.
#include "archive/gzdir.h"

#include <cstring>

#include "foundation/timefuncs.h"
#include "archive/arcfile.h"

// ---- constants ----

namespace {

using arcfile::Dword;
using arcfile::Word;

constexpr std::uint32_t gzBufferSize = 8192;
constexpr std::uint32_t gzFixedHeader = 10;
// Ten bytes of fixed header plus the eight-byte trailer, which holds the CRC-32 and the length.
constexpr std::uint32_t gzHeaderAndTrailer = 18;
constexpr BYTE gzFlagHeaderCrc = 0x02;
constexpr BYTE gzFlagExtra = 0x04;
constexpr BYTE gzFlagName = 0x08;
constexpr BYTE gzFlagComment = 0x10;

// ---- helpers ----

// The member name of a gzip file without FNAME: data.tgz holds data.tar, notes.gz holds notes.
std::string NameFromArchive(const std::string& path)
{
    std::size_t slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: a.b.gz gives a.b. A file called just .gz gives an empty name,
    // for which GzListFirst answers ArcListEnd.
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    std::string ext = name.substr(dot);
    // Setting bit 0x20 folds ASCII case, so .TGZ and .tgz both become .tar.
    bool tgz = ext.size() == 4 && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'g' && (ext[3] | 0x20) == 'z';
    return name.substr(0, dot) + (tgz ? ".tar" : "");
}

// The length of a zero-terminated field starting at `at` (its zero included), or 0 when the
// zero is not within the bytes read.
std::uint32_t FieldLength(const BYTE* buf, std::uint32_t at, std::uint32_t count)
{
    if (at >= count)
        return 0;
    const void* zero = std::memchr(buf + at, 0, count - at);
    return zero ? std::uint32_t(static_cast<const BYTE*>(zero) - (buf + at)) + 1 : 0;
}

} // namespace

// ---- the reader ----

int GzListFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    FsHandle file = FsOpen(archivePath, fmOpenRead);
    if (LastFileError != 0)
        return ArcListReadError;
    std::int64_t size = FsFileSize64(file);
    std::vector<BYTE> buf(gzBufferSize + 1, 0);
    std::uint32_t got = 0;
    // A short read passes only when it took in the whole file; otherwise it counts as a read
    // error.
    bool ok = LastFileError == 0 && size > 0 && arcfile::ReadAt(file, 0, buf.data(), gzBufferSize, got) &&
              (got == gzBufferSize || std::int64_t(got) == size);
    // Stays zero for a file under four bytes, whose listed size is then 0.
    BYTE trailer[4] = {};
    std::uint32_t trailerGot = 0;
    if (ok && size >= 4)
        ok = arcfile::ReadAt(file, size - 4, trailer, 4, trailerGot) && trailerGot == 4;
    FsClose(file);
    if (!ok)
        return ArcListReadError;
    if (got < 3 || buf[0] != 0x1F || buf[1] != 0x8B || buf[2] != 8)
        return ArcListEnd;

    BYTE flags = got > 3 ? buf[3] : 0;
    std::uint32_t at = gzFixedHeader;
    std::uint32_t extraPart = 0;
    // The first test keeps the two-byte length inside the bytes read before Word looks at it. A
    // field of 6 data bytes moves at from 10 to 18.
    if ((flags & gzFlagExtra) && at + 2 <= got && at + 2u + Word(&buf[at]) <= got) {
        extraPart = 2u + Word(&buf[at]);
        at += extraPart;
    }
    std::uint32_t nameLength = (flags & gzFlagName) ? FieldLength(buf.data(), at, got) : 0;
    std::string name;
    if (nameLength > 0) {
        // A long name is cut for the listing, but at still moves by the full field, so that the
        // comment is looked for in the right place.
        std::size_t length = std::min<std::size_t>(nameLength - 1, MAX_PATH - 1);
        name = OemNameToAnsi(&buf[at], length);
        SanitizeArchiveName(name.data());
        at += nameLength;
    }
    if (name.empty())
        name = NameFromArchive(archivePath);   // no FNAME, or an empty one
    if (name.empty())
        return ArcListEnd;
    std::uint32_t commentLength = (flags & gzFlagComment) ? FieldLength(buf.data(), at, got) : 0;
    std::uint32_t headerCrc = (flags & gzFlagHeaderCrc) ? 2 : 0;

    SetListingName(record, name);
    record.HeaderOffset = 0;
    record.Attr = 0x20;
    record.Method = 8;
    record.Flags = 0;
    // In gzip a zero time means none was stored; the archive file's own time then stands in.
    DWORD mtime = got >= 8 ? Dword(&buf[4]) : 0;
    if (mtime != 0) {
        record.DateTime = UnixToDosTime(mtime, true);
    } else {
        SearchRecord rec;
        record.DateTime = arcfile::FindPath(archivePath, rec) ? rec.Time : 0;
    }
    // For a 1000-byte file whose only optional field is the name a.txt (6 bytes with its zero),
    // this gives 1000 - 6 - 18 = 976.
    std::int64_t packed = size - extraPart - nameLength - commentLength - headerCrc - gzHeaderAndTrailer;
    if (packed < 0)
        packed = 0;
    record.PackSize = DWORD(packed);
    record.PackSizeHigh = DWORD(std::uint64_t(packed) >> 32);
    // The trailer keeps the length modulo 2^32, so 5 GiB of data is listed as 1 GiB.
    record.Size = Dword(trailer);
    record.SizeHigh = 0;
    return ArcListOk;
}
