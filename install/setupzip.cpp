#include "install/setupzip.h"

#include <algorithm>
#include <cstring>

#include "platform/win16/codepage.h"

// ---- Constants ----------------------------------------------------------------------------

namespace {

// ZIP application note: signatures and record sizes.
constexpr BYTE kLocalSig[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr BYTE kCentralSig[4] = {0x50, 0x4B, 0x01, 0x02};
constexpr BYTE kEndSig[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr DWORD kCentralHeaderSize = 46;
constexpr DWORD kEndRecordSize = 22;
// The end record is searched in windows of this size, consecutive ones overlapping by the
// record's size, so a comment of any length is passed over.
constexpr DWORD kSearchWindow = 4096;
// A directory larger than this is read in refilled windows of this size.
constexpr DWORD kDirectoryWindow = 64000;
constexpr WORD kHeaderBytes = 512;
constexpr DWORD kSfxTail = 2048;
constexpr WORD kUtf8NameFlag = 0x0800;
constexpr BYTE kUnixHost = 3;

// ---- File-local helpers -------------------------------------------------------------------

WORD Word(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD Dword(const BYTE* p) { return DWORD(Word(p)) | (DWORD(Word(p + 2)) << 16); }
bool Sig(const BYTE* p, const BYTE (&sig)[4]) { return std::memcmp(p, sig, 4) == 0; }

// Reads count bytes at an absolute offset; the number read, or -1 on an error.
std::int64_t ReadAt(FsHandle file, std::int64_t offset, BYTE* buffer, DWORD count)
{
    FsSeek64(file, offset, 0);
    if (LastFileError != 0)
        return -1;
    DWORD total = 0;
    while (total < count) {
        const DWORD chunk = std::min<DWORD>(count - total, 32768);
        const DWORD got = FsReadLong(file, buffer + total, chunk);
        if (LastFileError != 0)
            return -1;
        total += got;
        if (got < chunk)
            break;
    }
    return total;
}

// The last end-record signature in buffer[0 .. from], searched backwards; -1 when none.
std::int64_t FindEndRecord(const BYTE* buffer, std::int64_t from)
{
    for (std::int64_t i = from; i >= 0; --i)
        if (Sig(buffer + i, kEndSig))
            return i;
    return -1;
}

// A member's name: '/' becomes '\'; a name without the UTF-8 flag is OEM text.
void TakeName(SetupZipDirectory& d, const BYTE* name, WORD length)
{
    std::string raw(reinterpret_cast<const char*>(name), length);
    raw = raw.substr(0, raw.find('\0'));
    std::string text;
    if ((d.flags & kUtf8NameFlag) != 0 || raw.empty()) {
        text = raw;
    } else {
        std::vector<char> out(raw.size() * 3 + 1);
        OemToAnsiBuff(raw.c_str(), out.data(), UINT(raw.size()));
        out[std::min(out.size() - 1, std::strlen(out.data()))] = 0;
        text = out.data();
    }
    std::replace(text.begin(), text.end(), '/', '\\');
    d.pathTooLong = text.size() > SetupMaxMemberPath;
    d.path = d.pathTooLong ? std::string() : text;
}

// In a refilled window: moves the unread rest to the front and fills the freed part.
bool Refill(SetupZipDirectory& d)
{
    const DWORD rest = d.windowSize - d.position;
    std::memmove(d.window.data(), d.window.data() + d.position, rest);
    const std::int64_t left = d.directoryEnd - d.nextRead;
    const DWORD want = DWORD(std::min<std::int64_t>(kDirectoryWindow - rest, std::max<std::int64_t>(left, 0)));
    const std::int64_t got = want == 0 ? 0 : ReadAt(d.file, d.nextRead, d.window.data() + rest, want);
    if (got < 0)
        return false;
    d.nextRead += got;
    d.windowSize = rest + DWORD(got);
    d.position = 0;
    return true;
}

// Parses the entry at the position: 0 loaded, 1 the directory ends.
std::int16_t ReadNextZipEntry(SetupZipDirectory& d)
{
    auto wholeInWindow = [&d]() {
        if (std::uint64_t(d.position) + kCentralHeaderSize > d.windowSize)
            return false;
        const BYTE* e = d.window.data() + d.position;
        return std::uint64_t(d.position) + kCentralHeaderSize + Word(e + 28) + Word(e + 30) <= d.windowSize;
    };
    if (d.refills && !wholeInWindow() && !Refill(d))
        return 1;
    const BYTE* e = d.window.data() + d.position;
    if (d.windowSize - d.position >= 4 && Sig(e, kEndSig))
        return 1;
    if (!wholeInWindow() || !Sig(e, kCentralSig))
        return 1;
    d.flags = Word(e + 8);
    d.method = Word(e + 10);
    d.dateTime = Dword(e + 12);
    d.crc = Dword(e + 16);
    d.compressedSize = Dword(e + 20);
    d.uncompressedSize = Dword(e + 24);
    d.attributes = e[5] == 0 ? WORD(e[38]) : 0;
    d.unixMode = e[5] == kUnixHost ? Word(e + 40) : 0;
    d.localHeaderOffset = Dword(e + 42);
    TakeName(d, e + kCentralHeaderSize, Word(e + 28));
    // The comment may reach beyond the window; the next entry's parse refills or ends then.
    const std::uint64_t next =
        std::uint64_t(d.position) + kCentralHeaderSize + Word(e + 28) + Word(e + 30) + Word(e + 32);
    if (next > d.windowSize) {
        // A comment that runs past the window: in a refilled one its rest is skipped in the file;
        // otherwise the directory ends with this entry.
        if (d.refills)
            d.nextRead += std::int64_t(next - d.windowSize);
        d.position = d.windowSize;
    } else {
        d.position = DWORD(next);
    }
    return 0;
}

void ClearDirectory(SetupZipDirectory& d)
{
    d.windowSize = d.position = 0;
    d.refills = false;
    d.nextRead = d.directoryEnd = 0;
    d.dateTime = d.uncompressedSize = d.compressedSize = d.localHeaderOffset = d.crc = 0;
    d.path.clear();
    d.pathTooLong = false;
    d.method = d.attributes = d.flags = d.unixMode = 0;
}

// Finds the end record in the range: its offset in the range, or -1.
std::int64_t LocateEndRecord(FsHandle file, std::int64_t base, std::int64_t rangeSize, std::vector<BYTE>& buf)
{
    const DWORD size = DWORD(std::min<std::int64_t>(kSearchWindow, rangeSize));
    buf.assign(size, 0);
    std::int64_t start = rangeSize - size;
    for (;;) {
        if (ReadAt(file, base + start, buf.data(), size) != size)
            return -1;
        if (size >= kEndRecordSize) {
            const std::int64_t at = FindEndRecord(buf.data(), std::int64_t(size) - kEndRecordSize);
            if (at >= 0)
                return start + at;
        }
        if (start == 0)
            return -1;
        start = std::max<std::int64_t>(0, start - (std::int64_t(size) - kEndRecordSize));
    }
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

SetupZipDirectory::~SetupZipDirectory() { ZipClose(*this); }

bool IsSfxZip(FsHandle file, const BYTE* header, WORD headerLength)
{
    if (headerLength < 28)
        return false;
    const bool newFormat = Word(header + 24) > 39;
    const DWORD pages = Word(header + 4);
    DWORD lastPage = Word(header + 2);
    if (lastPage == 0)
        lastPage = 512;
    const DWORD imageEnd = pages == 0 ? 0 : (pages - 1) * 512 + lastPage;
    if (imageEnd != 0) {
        BYTE probe[kHeaderBytes];
        const std::int64_t got = ReadAt(file, imageEnd, probe, sizeof probe);
        if (got >= 4 && Sig(probe, kLocalSig))
            return true;
        if (got >= 5 && Sig(probe + 1, kLocalSig))
            return true;
    }
    if (!newFormat)
        return false;
    const std::int64_t fileSize = FsFileSize64(file);
    if (LastFileError != 0 || fileSize <= 0)
        return false;
    const DWORD tail = DWORD(std::min<std::int64_t>(kSfxTail, fileSize));
    std::vector<BYTE> buf(tail);
    const std::int64_t got = ReadAt(file, fileSize - tail, buf.data(), tail);
    return got >= kEndRecordSize && FindEndRecord(buf.data(), got - kEndRecordSize) >= 0;
}

bool IsZipFile(const char* path)
{
    std::string p = path;
    if (p.find('.') == std::string::npos)
        return false;
    std::string dir = p;
    if (!dir.empty() && dir.back() == '\\')
        dir.pop_back();
    if (FsIsDirectory(dir.c_str()))
        return false;
    const FsHandle file = FsOpen(path, fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return false;
    BYTE header[kHeaderBytes];
    const std::int64_t got = ReadAt(file, 0, header, sizeof header);
    bool zip = false;
    if (got >= 10 && Sig(header, kLocalSig))
        zip = true;
    else if (got >= 3 && header[0] == 'M' && header[1] == 'Z')
        zip = IsSfxZip(file, header, WORD(got));
    FsClose(file);
    return zip;
}

std::int16_t ReadZipDirectory(const char* path, SetupZipDirectory& d, std::int64_t base, std::int64_t length)
{
    ZipClose(d);
    ClearDirectory(d);
    const FsHandle file = FsOpen(path, fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return -1;
    d.file = file;
    std::int64_t rangeSize = length > 0 ? length : FsFileSize64(file) - base;
    if (LastFileError != 0 || rangeSize <= 0) {
        ZipClose(d);
        return -1;
    }
    std::vector<BYTE> buf;
    const std::int64_t endAt = LocateEndRecord(file, base, rangeSize, buf);
    if (endAt < 0) {
        ZipClose(d);
        return -1;
    }
    if (endAt < std::int64_t(kCentralHeaderSize)) {
        ZipClose(d);
        return -2;
    }
    // The end record is read again on its own: it may straddle the search window's end.
    BYTE end[kEndRecordSize];
    if (ReadAt(file, base + endAt, end, kEndRecordSize) != kEndRecordSize) {
        ZipClose(d);
        return -1;
    }
    const std::int64_t start = base + Dword(end + 16);
    const std::int64_t size = base + endAt - start + 4;
    if (size < 4) {
        ZipClose(d);
        return -1;
    }
    d.refills = size >= kDirectoryWindow;
    d.windowSize = DWORD(std::min<std::int64_t>(size, kDirectoryWindow));
    d.window.assign(d.refills ? kDirectoryWindow : d.windowSize, 0);
    d.directoryEnd = start + size;
    if (ReadAt(file, start, d.window.data(), d.windowSize) != d.windowSize) {
        ZipClose(d);
        return -1;
    }
    d.nextRead = start + d.windowSize;
    if (!d.refills) {
        FsClose(d.file);
        d.file = FsNoHandle;
    }
    const std::int16_t r = ReadNextZipEntry(d);
    if (r != 0)
        ZipClose(d);
    return r;
}

std::int16_t ZipNext(SetupZipDirectory& d)
{
    if (d.window.empty())
        return 1;
    const std::int16_t r = ReadNextZipEntry(d);
    if (r != 0)
        ZipClose(d);
    return r;
}

void ZipClose(SetupZipDirectory& d)
{
    d.window.clear();
    d.window.shrink_to_fit();
    if (d.file != FsNoHandle) {
        FsClose(d.file);
        d.file = FsNoHandle;
    }
}
