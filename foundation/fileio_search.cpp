// The long-name switch, the last-error word and the three search operations.
#include <cstring>
#include <vector>

#include "foundation/fileio_internal.h"
#include "foundation/fileio_shell.h"
#include "platform/dos/dos.h"
#include "platform/host/hostfolder.h"
#include "platform/win16/codepage.h"

BYTE LongNameMode = 0;
WORD LastFileError = 0;
BYTE FsLayerReady = 0;

// ---- helpers -----------------------------------------------------------------------------

namespace fsdetail {

WORD LastError32() { return Bound(FsWin32.GetLastError) ? static_cast<WORD>(Call32(FsWin32.GetLastError)) : WORD(0); }

std::string ToOem(const char* ansi, size_t maxChars)
{
    if (ansi == nullptr)
        return {};
    std::vector<char> buf(std::strlen(ansi) + 1);
    AnsiToOem(ansi, buf.data());
    std::string s = buf.data();
    if (s.size() > maxChars)
        s.resize(maxChars);
    return s;
}

std::string ToAnsi(const char* oem)
{
    std::vector<char> buf(std::strlen(oem) * 3 + 1);
    OemToAnsi(oem, buf.data());
    return buf.data();
}

void CopyTo(char* out, const std::string& text, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    const size_t n = kvwin::Utf8FittingLength(text, size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

DWORD DosTimeOfFileTime(const FILETIME& utc)
{
    if (!Bound(FsWin32.FileTimeToLocalFileTime))
        return 0;
    FILETIME local {};
    SYSTEMTIME st {};
    Call32(FsWin32.FileTimeToLocalFileTime, P(&utc), P(&local));
    if (!FsFileTimeToSystemTime(local, st))
        return 0;
    // Packed as DOS packs it; DOS has no dates before 1980 or after 2107 and clamps to them.
    if (st.wYear < 1980)
        return 0x00210000u;
    if (st.wYear > 2107)
        return 0xFF9FBF7Du;
    const DWORD date = static_cast<DWORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
    const DWORD time = static_cast<DWORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
    return (date << 16) | time;
}

}  // namespace fsdetail

using namespace fsdetail;

namespace {

// The long-name branch keeps its search handle and attribute mask in the record's head.
DWORD HandleOf(const SearchRecord& rec)
{
    DWORD h;
    std::memcpy(&h, rec.Fill, sizeof h);
    return h;
}

WORD MaskOf(const SearchRecord& rec)
{
    WORD m;
    std::memcpy(&m, rec.Fill + 4, sizeof m);
    return m;
}

void SetHandle(SearchRecord& rec, DWORD h) { std::memcpy(rec.Fill, &h, sizeof h); }

// An entry is returned only when its attribute bits, archive aside, are all in the mask.
bool Wanted(const WIN32_FIND_DATAA& fd, WORD mask) { return ((fd.dwFileAttributes & 0x1F) & ~mask) == 0; }

// The DOS time of a FILETIME through a walk's memo. The local bias is a whole number of seconds
// that depends only on the UTC second, so every FILETIME of one second has the same DOS time.
DWORD DosTimeThroughMemo(const FILETIME& utc, DosTimeMemo& memo)
{
    const std::uint64_t value = (std::uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    if (value >= 0x8000000000000000ULL)
        return DosTimeOfFileTime(utc);
    const std::uint64_t second = value / 10000000u;
    if (second != memo.second) {
        memo.time = DosTimeOfFileTime(utc);
        memo.second = second;
    }
    return memo.time;
}

void FillFromFindData(SearchRecord& rec, const WIN32_FIND_DATAA& fd, DosTimeMemo* times = nullptr)
{
    CopyTo(rec.Name, fd.cFileName, sizeof rec.Name);
    if (std::strcmp(fd.cAlternateFileName, fd.cFileName) != 0)
        CopyTo(rec.ShortName, fd.cAlternateFileName, sizeof rec.ShortName);
    else
        rec.ShortName[0] = '\0';
    const bool dir = (fd.dwFileAttributes & faDirectory) != 0;
    rec.SizeLow = fd.nFileSizeLow;
    rec.SizeHigh = dir ? 0 : fd.nFileSizeHigh;
    rec.Attr = static_cast<BYTE>(fd.dwFileAttributes & 0x3F);
    rec.Attr32 = static_cast<WORD>(fd.dwFileAttributes & 0xFFFF);
    rec.LastWrite = (std::uint64_t(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
    rec.Time = times ? DosTimeThroughMemo(fd.ftLastWriteTime, *times) : DosTimeOfFileTime(fd.ftLastWriteTime);
}

// The DOS branch hands the record's head to DOS and takes the found entry back.
void FillFromDta(SearchRecord& rec, const DosFindData& dta)
{
    std::memcpy(rec.Fill, dta.reserved, sizeof rec.Fill);
    rec.Attr = dta.attr;
    rec.Time = MAKELONG(dta.time, dta.date);
    rec.SizeLow = dta.size;
    char name[sizeof dta.name + 1] = {};
    std::memcpy(name, dta.name, sizeof dta.name);
    CopyTo(rec.Name, ToAnsi(name), sizeof rec.Name);
}

DosFindData DtaOf(const SearchRecord& rec)
{
    DosFindData dta {};
    std::memcpy(dta.reserved, rec.Fill, sizeof dta.reserved);
    return dta;
}

// Takes entries until one passes the attribute rule; false at the end.
bool NextWanted(DWORD handle, WORD mask, WIN32_FIND_DATAA& fd)
{
    while (Call32(FsWin32.FindNextFile, handle, P(&fd)))
        if (Wanted(fd, mask))
            return true;
    return false;
}

// The 32-bit search's error, or the DOS code the search gives when the system names none.
WORD SearchError(WORD fallback)
{
    const WORD err = LastError32();
    return err != 0 ? err : fallback;
}

// A DOS search, found or not, leaves no short name, 32-bit attributes, high size or FILETIME.
void ClearLongFields(SearchRecord& rec)
{
    rec.ShortName[0] = '\0';
    rec.Attr32 = 0;
    rec.SizeHigh = 0;
    rec.LastWrite = 0;
}

}  // namespace

// ---- the switch ---------------------------------------------------------------------------

void FsSetLongNameMode(bool on)
{
    if (!on)
        LongNameMode = 0;
    else if (FsWin32Available())
        LongNameMode = 1;
}

bool FsWin32Available() { return Win32Unavailable == 0; }

// ---- searching ----------------------------------------------------------------------------

void FsFindFirst(const char* mask, WORD attrMask, SearchRecord& rec)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.FindFirstFile) || !Bound(FsWin32.FindNextFile))
            return;
        WIN32_FIND_DATAA fd {};
        DWORD h = Call32(FsWin32.FindFirstFile, P(mask), P(&fd));
        bool found = h != FsNoHandle;
        if (found && !Wanted(fd, attrMask))
            found = NextWanted(h, attrMask, fd);
        if (!found) {
            LastFileError = SearchError(2);
            if (h != FsNoHandle)
                Call32(FsWin32.FindClose, h);
            SetHandle(rec, FsNoHandle);
            return;
        }
        SetHandle(rec, h);
        std::memcpy(rec.Fill + 4, &attrMask, sizeof attrMask);
        FillFromFindData(rec, fd);
        LastFileError = 0;
        return;
    }
    // DOS: the record's head is cleared and handed to find-first with the OEM name.
    std::memset(rec.Fill, 0, sizeof rec.Fill);
    DosFindData dta {};
    const std::string oem = ToOem(mask, 79);
    LastFileError = DosFindFirst(oem.c_str(), attrMask, dta);
    if (LastFileError == 0)
        FillFromDta(rec, dta);
    else
        std::memcpy(rec.Fill, dta.reserved, sizeof rec.Fill);
    ClearLongFields(rec);
}

bool FsScanEntryRecord(kvhost::FolderScan& scan, size_t i, SearchRecord& rec, DosTimeMemo* times, bool storedBits,
                       bool withAlias)
{
    const std::string_view name = scan.WindowsName(i);
    kvhost::EntryLook look;
    if (name.size() >= MAX_PATH || !scan.Look(i, look, storedBits))
        return false;
    char alias[13] = {};
    if (withAlias)
        kvhost::AliasText(scan.Alias(i), alias);
    WIN32_FIND_DATAA fd {};
    FillFindDataOfLook(look, name, alias, fd);
    rec = SearchRecord {};
    SetHandle(rec, FsNoHandle);
    FillFromFindData(rec, fd, times);
    return true;
}

void FsFindNext(SearchRecord& rec)
{
    if (LongNameMode) {
        const DWORD h = HandleOf(rec);
        if (h == FsNoHandle) {
            LastFileError = SearchError(18);
            return;
        }
        WIN32_FIND_DATAA fd {};
        if (NextWanted(h, MaskOf(rec), fd)) {
            FillFromFindData(rec, fd);
            LastFileError = 0;
            return;
        }
        LastFileError = SearchError(18);
        Call32(FsWin32.FindClose, h);
        SetHandle(rec, FsNoHandle);
        return;
    }
    DosFindData dta = DtaOf(rec);
    LastFileError = DosFindNext(dta);
    if (LastFileError == 0)
        FillFromDta(rec, dta);
    ClearLongFields(rec);
}

void FsFindClose(SearchRecord& rec)
{
    if (LongNameMode) {
        const DWORD h = HandleOf(rec);
        if (h == FsNoHandle)
            return;
        LastFileError = Call32(FsWin32.FindClose, h) ? WORD(0) : LastError32();
        SetHandle(rec, FsNoHandle);
        return;
    }
    // DOS keeps no handle; reading the search to its end lets it forget the search.
    if (LastFileError != 0)
        return;
    DosFindData dta = DtaOf(rec);
    while (DosFindNext(dta) == 0) {
    }
}
