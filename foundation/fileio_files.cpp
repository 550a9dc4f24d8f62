// Files of the file-system layer: open, create, read, write, seek, size, truncate, flush, close,
// times, attributes, rename, delete and folders, in the long-name and the DOS branch.
#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/fileio_internal.h"
#include "foundation/general.h"
#include "platform/dos/dos.h"

using namespace fsdetail;

namespace {

// Performs file work by handle and by name through one of two back ends: 32-bit functions called
// by id when LongNameMode is set, otherwise DOS calls with 16-bit handles and OEM names. Success
// or failure travels in the shared LastFileError, which the next call can overwrite, so it has to
// be read at once. A handle belongs to the branch that opened it, so the mode must not change
// while it is open. Long transfers loop over one-piece helpers, and file sizes are found by
// seeking to the end and back.
constexpr WORD kNotBound = 5;

// Sets LastFileError from a 32-bit BOOL result.
void Result32(DWORD ok) { LastFileError = ok ? WORD(0) : LastError32(); }

// Access and sharing of a DOS open mode for CreateFile.
void AccessOf(FsOpenMode mode, DWORD& access, DWORD& share)
{
    switch (mode & 0x0F) {
    case 0: access = GENERIC_READ; break;
    case 1: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    // These bits say what other openers are denied, while CreateFile wants what they are allowed,
    // so 0x20 (deny write) becomes FILE_SHARE_READ. Mode 0x42 ends with read and write access and
    // both kinds of sharing.
    switch (mode & 0x70) {
    case 0x10: share = 0; break;
    case 0x20: share = FILE_SHARE_READ; break;
    case 0x30: share = FILE_SHARE_WRITE; break;
    default: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    }
}

FsHandle Create32(const char* name, DWORD attributes, DWORD disposition)
{
    if (!Bound(FsWin32.CreateFile)) {
        LastFileError = kNotBound;
        return FsNoHandle;
    }
    const DWORD h = Call32(FsWin32.CreateFile, P(name), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, 0, disposition, attributes, 0);
    // The last error is fetched only after a failure, since a successful call need not reset it.
    LastFileError = h == FsNoHandle ? LastError32() : WORD(0);
    return h;
}

// DOS gives a handle, or leaves its error number where the handle would be.
FsHandle DosResult(WORD error, WORD handle)
{
    // On failure the returned number can look like a real handle: error 5 comes back as 5. Callers
    // must test LastFileError, not the return value.
    LastFileError = error;
    return error == 0 ? FsHandle(handle) : FsHandle(error);
}

// Returns the new position, or -1 with LastFileError set. With withHigh the offset travels in two
// halves: 5 GiB, 0x140000000, goes out as high 1 and low 0x40000000. Without it only a signed
// 32-bit distance is passed.
std::int64_t Seek32(FsHandle handle, std::int64_t offset, WORD origin, bool withHigh)
{
    if (!Bound(FsWin32.SetFilePointer)) {
        LastFileError = kNotBound;
        return -1;
    }
    LONG high = static_cast<LONG>(offset >> 32);
    const DWORD low = Call32(FsWin32.SetFilePointer, handle, static_cast<LONG>(offset),
                             withHigh ? P(&high) : std::uintptr_t(0), origin);
    // 0xFFFFFFFF is also a valid low half, as at position 0x1FFFFFFFF, so only a nonzero last
    // error makes it a failure.
    if (low == INVALID_SET_FILE_POINTER) {
        const WORD err = LastError32();
        if (err != 0) {
            LastFileError = err;
            return -1;
        }
    }
    LastFileError = 0;
    return withHigh ? static_cast<std::int64_t>((std::uint64_t(static_cast<DWORD>(high)) << 32) | low)
                    : static_cast<std::int64_t>(static_cast<LONG>(low));
}

}  // namespace

// ---- open and create ----------------------------------------------------------------------

FsHandle FsOpen(const char* name, FsOpenMode mode, WORD)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.CreateFile)) {
            LastFileError = kNotBound;
            return FsNoHandle;
        }
        DWORD access = 0, share = 0;
        AccessOf(mode, access, share);
        const DWORD h = Call32(FsWin32.CreateFile, P(name), access, share, 0, OPEN_EXISTING, 0, 0);
        LastFileError = h == FsNoHandle ? LastError32() : WORD(0);
        return h;
    }
    WORD handle = 0;
    // The OEM string is a temporary that lives until the call ends, so c_str() stays valid for
    // DosOpen.
    const WORD error = DosOpen(ToOem(name, SIZE_MAX).c_str(), mode, handle);
    return DosResult(error, handle);
}

FsHandle FsCreateFile(const char* name, DWORD attributes, DWORD)
{
    // CREATE_ALWAYS empties a file that already exists; FsCreateNewFile is the variant that
    // refuses.
    if (LongNameMode)
        return Create32(name, attributes, CREATE_ALWAYS);
    WORD handle = 0;
    const WORD error = DosCreate(ToOem(name, SIZE_MAX).c_str(), static_cast<WORD>(attributes), handle);
    return DosResult(error, handle);
}

FsHandle FsCreateNewFile(const char* name, DWORD attributes, DWORD)
{
    // CREATE_NEW makes the existence check and the creation one step, so no other program can
    // create the file in between.
    if (LongNameMode)
        return Create32(name, attributes, CREATE_NEW);
    WORD handle = 0;
    const WORD error = DosCreateNew(ToOem(name, SIZE_MAX).c_str(), static_cast<WORD>(attributes), handle);
    return DosResult(error, handle);
}

FsHandle FsCreate(const char* name, DWORD attributes, DWORD ignored) { return FsCreateFile(name, attributes, ignored); }

FsHandle FsCreateNew(const char* name, DWORD attributes, DWORD ignored)
{
    return FsCreateNewFile(name, attributes, ignored);
}

// ---- read and write -----------------------------------------------------------------------

namespace {

// One call of the mode: DOS takes a 16-bit count, the 32-bit functions a 32-bit one. The bytes
// moved; 0 after an error (LastFileError).
DWORD ReadOnce(FsHandle handle, void* buffer, DWORD count)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.ReadFile)) {
            LastFileError = kNotBound;
            return 0;
        }
        DWORD read = 0;
        Result32(Call32(FsWin32.ReadFile, handle, P(buffer), count, P(&read), 0));
        return LastFileError == 0 ? read : 0;
    }
    WORD got = 0;
    // The count is cut to 16 bits here, so callers must stay within 65535: FsRead does so by its
    // parameter type, FsReadLong through PieceOfMode.
    LastFileError = DosRead(static_cast<WORD>(handle), buffer, static_cast<WORD>(count), got);
    return LastFileError == 0 ? got : 0;
}

DWORD WriteOnce(FsHandle handle, const void* buffer, DWORD count)
{
    // Nothing to write changes nothing, in both branches: DOS's write function would cut the
    // file at the current position, which FsTruncate asks for explicitly.
    if (count == 0) {
        LastFileError = 0;
        return 0;
    }
    if (LongNameMode) {
        if (!Bound(FsWin32.WriteFile)) {
            LastFileError = kNotBound;
            return 0;
        }
        DWORD done = 0;
        Result32(Call32(FsWin32.WriteFile, handle, P(buffer), count, P(&done), 0));
        // Unlike ReadOnce, this hands back the count even after an error, so bytes reported as
        // written before the failure are not lost.
        return done;
    }
    WORD written = 0;
    LastFileError = DosWrite(static_cast<WORD>(handle), buffer, static_cast<WORD>(count), written);
    return LastFileError == 0 ? written : 0;
}

// The largest piece one call of the mode moves: DOS's 16-bit count (kept on a paragraph), and
// for the 32-bit functions 1 GiB, below what one host read or write moves.
std::size_t PieceOfMode() { return LongNameMode ? std::size_t(1) << 30 : std::size_t(0xFFF0); }

} // namespace

void FsRead(FsHandle handle, void* buffer, WORD count, WORD& got)
{
    got = static_cast<WORD>(ReadOnce(handle, buffer, count));
}

void FsWrite(FsHandle handle, const void* buffer, WORD count, WORD& written)
{
    written = static_cast<WORD>(WriteOnce(handle, buffer, count));
}

std::size_t FsReadLong(FsHandle handle, void* buffer, std::size_t count)
{
    auto* at = static_cast<char*>(buffer);
    std::size_t done = 0;
    // Cleared first so that a count of 0, which skips the loop, still reports success.
    LastFileError = 0;
    while (done < count) {
        // In the DOS branch 100000 bytes go as 65520 and then 34480.
        const auto piece = static_cast<DWORD>(std::min(count - done, PieceOfMode()));
        const DWORD got = ReadOnce(handle, at + done, piece);
        if (LastFileError != 0)
            return done;
        done += got;
        // When a DOS file of exactly 65520 bytes is asked for more, the first piece comes back
        // full, and only a second read, giving 0, shows the end.
        if (got < piece)
            break; // the end of the file
    }
    return done;
}

std::size_t FsWriteLong(FsHandle handle, const void* buffer, std::size_t count)
{
    const auto* at = static_cast<const char*>(buffer);
    std::size_t done = 0;
    LastFileError = 0;
    while (done < count) {
        const auto piece = static_cast<DWORD>(std::min(count - done, PieceOfMode()));
        const DWORD written = WriteOnce(handle, at + done, piece);
        // Added before the error test, so that a partly written last piece is included.
        done += written;
        // A short write can end the loop with LastFileError still 0, so callers must also compare
        // the result with count.
        if (LastFileError != 0 || written < piece)
            break; // an error, or a full disk
    }
    return done;
}

// ---- positions and sizes ------------------------------------------------------------------

LONG FsSeek(FsHandle handle, LONG offset, WORD origin)
{
    // A failed seek gives -1 here but 0 in the DOS branch, so failure has to be read from
    // LastFileError.
    if (LongNameMode)
        return static_cast<LONG>(Seek32(handle, offset, origin, false));
    DWORD pos = 0;
    LastFileError = DosSeek(static_cast<WORD>(handle), offset, static_cast<BYTE>(origin), pos);
    return LastFileError == 0 ? static_cast<LONG>(pos) : 0;
}

std::int64_t FsSeek64(FsHandle handle, std::int64_t offset, WORD origin)
{
    if (LongNameMode)
        return Seek32(handle, offset, origin, true);
    // DOS moves by a signed 32-bit offset: larger ones are clamped to +-2147483647.
    const LONG clamped = CompToLongint(offset);
    DWORD pos = 0;
    LastFileError = DosSeek(static_cast<WORD>(handle), clamped, static_cast<BYTE>(origin), pos);
    return LastFileError == 0 ? static_cast<std::int64_t>(pos) : 0;
}

// Moving by 0 from origin 1, the current position, leaves the pointer in place and yields where it
// is.
LONG FsTell(FsHandle handle) { return FsSeek(handle, 0, 1); }

std::int64_t FsTell64(FsHandle handle) { return FsSeek64(handle, 0, 1); }

LONG FsFileSize(FsHandle handle)
{
    // The old position must be known before the seek to the end (origin 2); if fetching it fails,
    // nothing has moved yet.
    const LONG pos = FsTell(handle);
    if (LastFileError != 0)
        return 0;
    const LONG size = FsSeek(handle, 0, 2);
    // Kept aside because the seek back sets LastFileError itself and would hide a failure of the
    // seek to the end.
    const WORD error = LastFileError;
    FsSeek(handle, pos, 0);
    if (error != 0) {
        LastFileError = error;
        return 0;
    }
    return size;
}

std::int64_t FsFileSize64(FsHandle handle)
{
    const std::int64_t pos = FsSeek64(handle, 0, 1);
    if (LastFileError != 0)
        return 0;
    const std::int64_t size = FsSeek64(handle, 0, 2);
    const WORD error = LastFileError;
    // Goes back even when the seek to the end failed, so that the caller's next read or write
    // continues where it was.
    FsSeek64(handle, pos, 0);
    if (error != 0) {
        LastFileError = error;
        return 0;
    }
    return size;
}

void FsTruncate(FsHandle handle)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.SetEndOfFile)) {
            LastFileError = kNotBound;
            return;
        }
        // The file ends at the current position afterwards, so callers seek to the wanted length
        // first.
        Result32(Call32(FsWin32.SetEndOfFile, handle));
        return;
    }
    WORD written = 0;
    // Calls DosWrite directly, since WriteOnce returns early on a count of 0 and the file would
    // keep its length.
    LastFileError = DosWrite(static_cast<WORD>(handle), nullptr, 0, written);
}

void FsFlush(FsHandle handle)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.FlushFileBuffers)) {
            LastFileError = kNotBound;
            return;
        }
        Result32(Call32(FsWin32.FlushFileBuffers, handle));
        return;
    }
    // The DOS branch makes no call and just reports success.
    LastFileError = 0;
}

void FsClose(FsHandle handle)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.CloseHandle)) {
            LastFileError = kNotBound;
            return;
        }
        Result32(Call32(FsWin32.CloseHandle, handle));
        return;
    }
    LastFileError = DosClose(static_cast<WORD>(handle));
}

// ---- times --------------------------------------------------------------------------------

void FsSetFileTime(FsHandle handle, DWORD dosDateTime)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.SystemTimeToFileTime) || !Bound(FsWin32.LocalFileTimeToFileTime) ||
            !Bound(FsWin32.SetFileTime))
            return;
        // The date is the high word. For example, 0x5A21 gives year 1980 + 45 = 2025, month 1, day
        // 1, and time 0x645C gives 12:34 and 28 * 2 = 56 seconds.
        const WORD date = HIWORD(dosDateTime), time = LOWORD(dosDateTime);
        SYSTEMTIME st {};
        st.wYear = static_cast<WORD>(1980 + (date >> 9));
        st.wMonth = static_cast<WORD>((date >> 5) & 0x0F);
        st.wDay = static_cast<WORD>(date & 0x1F);
        st.wHour = static_cast<WORD>(time >> 11);
        st.wMinute = static_cast<WORD>((time >> 5) & 0x3F);
        st.wSecond = static_cast<WORD>((time & 0x1F) * 2);
        FILETIME local {}, utc {};
        // DOS times are local and file times are UTC, hence two conversions. The || stops at the
        // first failure, so LastError32 belongs to the call that failed.
        if (!Call32(FsWin32.SystemTimeToFileTime, P(&st), P(&local)) ||
            !Call32(FsWin32.LocalFileTimeToFileTime, P(&local), P(&utc))) {
            LastFileError = LastError32();
            return;
        }
        // The two zeros are the creation and last-access times, which stay unchanged.
        Result32(Call32(FsWin32.SetFileTime, handle, 0, 0, P(&utc)));
        return;
    }
    LastFileError = DosSetFileTime(static_cast<WORD>(handle), LOWORD(dosDateTime), HIWORD(dosDateTime));
}

DWORD FsGetFileTime(FsHandle handle)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.GetFileTime)) {
            LastFileError = kNotBound;
            return 0;
        }
        FILETIME ft {};
        if (!Call32(FsWin32.GetFileTime, handle, 0, 0, P(&ft))) {
            LastFileError = LastError32();
            return 0;
        }
        LastFileError = 0;
        // Seconds are stored halved, so a write at second 57 reads back as 56.
        return DosTimeOfFileTime(ft);
    }
    WORD time = 0, date = 0;
    LastFileError = DosGetFileTime(static_cast<WORD>(handle), time, date);
    return LastFileError == 0 ? MAKELONG(time, date) : 0;
}

// ---- attributes ---------------------------------------------------------------------------

void FsSetAttr(const char* name, WORD attributes)
{
    if (LongNameMode) {
        if (Bound(FsWin32.SetFileAttributes))
            Result32(Call32(FsWin32.SetFileAttributes, P(name), attributes));
        return;
    }
    LastFileError = DosSetAttr(ToOem(name, SIZE_MAX).c_str(), attributes);
}

WORD FsGetAttr(const char* name)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.GetFileAttributes))
            return 0;
        const DWORD a = Call32(FsWin32.GetFileAttributes, P(name));
        // Tested on all 32 bits; after the cut to 16 it would look like a file with every
        // attribute set.
        if (a == INVALID_FILE_ATTRIBUTES) {
            LastFileError = LastError32();
            return 0;
        }
        LastFileError = 0;
        return static_cast<WORD>(a & 0xFFFF);
    }
    WORD a = 0;
    LastFileError = DosGetAttr(ToOem(name, SIZE_MAX).c_str(), a);
    // DOS also gives 0 for a file without attribute bits, so 0 alone does not mean failure.
    return LastFileError == 0 ? a : WORD(0);
}
