// Folders of the file-system layer: rename, delete, make and remove; what a path names; the
// current directory with a remembered directory per drive; switching to a folder; temporary
// names; and the binding of the layer's 32-bit functions.
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "foundation/fileio_internal.h"
#include "foundation/fileio_shell.h"
#include "foundation/runtime.h"
#include "foundation/general.h"
#include "foundation/settings.h"
#include "platform/dos/dos.h"
#include "platform/dos/doskernel.h"
#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"

using namespace fsdetail;

namespace {

// DriveDirTable: the last known current directory of each drive A to Z.
std::array<std::optional<std::string>, 26> g_driveDirs;
// Gives FsGetDriveDir a lasting string to point into when the letter is outside A to Z, so its
// callers get no null pointer.
std::string g_emptyText;
// Set once a recycle-bin delete on Windows NT was seen to remove the file itself.
BYTE g_recycleRemovesFile = 0;

// The characters are tested from left to right, so a text of one character is never read past its
// terminator. "C:" and "c:\X" pass, "1:" does not.
bool HasDriveLetter(const char* path)
{
    return path != nullptr && path[0] != '\0' && path[1] == ':' &&
           AsciiUpperChar(path[0]) >= 'A' && AsciiUpperChar(path[0]) <= 'Z';
}

// DOS's change of directory: a drive letter selects the drive first (15 when it cannot be
// selected); a bare "X:" ends there; else INT 21h 3Bh.
WORD DosChangeDirectory(const char* path)
{
    const std::string oem = ToOem(path, 127);
    if (HasDriveLetter(oem.c_str())) {
        // DosSelectDrive and DosGetCurrentDrive count from A = 0, so "C:" gives 2.
        const BYTE drive = static_cast<BYTE>(AsciiUpperChar(oem[0]) - 'A');
        DosSelectDrive(drive);
        // The selection itself reports nothing that is used here; reading the current drive back
        // shows whether it took effect.
        if (DosGetCurrentDrive() != drive)
            return 15;
        if (oem.size() == 2)
            return 0;
    }
    return DosChDir(oem.c_str());
}

// A root is tested by changing to it. The current directory of its drive is put back at once, so
// asking never moves the program's current directory.
int RootKind(const char* path)
{
    // A lone "\" names no drive whose directory could be saved and put back, so it answers 0
    // without changing anything.
    if (!HasDriveLetter(path))
        return 0;
    // DosGetCurrentDir counts from A = 1: "C:\" gives 3 here, where DosSelectDrive would take 2.
    const BYTE drive = static_cast<BYTE>(AsciiUpperChar(path[0]) - 'A' + 1);
    char saved[64] = {};
    // The directory must be known before the test changes it. If it can't be read, the root is not
    // tried, since there would be nothing to go back to.
    if (DosGetCurrentDir(drive, saved) != 0)
        return 0;
    const std::string oemRoot = ToOem(path, 127);
    if (DosChDir(oemRoot.c_str()) != 0)
        return 0;
    // DOS returns the directory without drive and leading backslash, so the first three characters
    // of the root go in front: "C:\" and "DOS\BIN" make "C:\DOS\BIN". If the drive was at its
    // root, saved is empty and the result is "C:\" again.
    const std::string back = oemRoot.substr(0, 3) + saved;
    DosChDir(back.c_str());
    return 2;
}

}  // namespace

// ---- rename, delete, folders --------------------------------------------------------------

void FsRename(const char* oldName, const char* newName)
{
    // The same split runs through the functions below: long-name mode calls the 32-bit function
    // with the name as given, otherwise DOS gets it in the OEM character set. The outcome is
    // reported in LastFileError alone.
    if (LongNameMode) {
        if (Bound(FsWin32.MoveFile))
            LastFileError = Call32(FsWin32.MoveFile, P(oldName), P(newName)) ? WORD(0) : LastError32();
        return;
    }
    LastFileError = DosRename(ToOem(oldName, SIZE_MAX).c_str(), ToOem(newName, SIZE_MAX).c_str());
}

bool FsRecycleBinAvailable()
{
    // SHFileOperation is one of the optional bindings, so the layer can be fully set up and still
    // have no recycle bin.
    return Bound(FsWin32.SHFileOperation) && IsWin95OrLater;
}

// Takes one of three ways: the shell for the recycle bin, DeleteFile in long-name mode, or the DOS
// delete. The outcome is in LastFileError, 0 for success.
void FsDeleteFile(const char* name, bool toRecycleBin)
{
    const bool recycleBin = FsRecycleBinAvailable();
    // A delete meant for the recycle bin never becomes a permanent one: without the recycle bin
    // it fails with 5 and the file stays.
    if (toRecycleBin && !recycleBin) {
        LastFileError = 5;
        return;
    }
    if (toRecycleBin) {
        // The name goes to the shell as it is: a trailing "." is part of a Linux name.
        std::string from = name != nullptr ? name : "";
        from.push_back('\0');  // the list ends with a second zero
        SHFILEOPSTRUCTA op {};
        op.wFunc = FO_DELETE;
        // The structure is read by 32-bit code, so the pointer inside it must be a 32-bit address
        // too. The length counts both zeros: "A.TXT" has 5 characters, the pushed zero makes 6,
        // and the string's own terminator 7.
        op.pFrom = reinterpret_cast<LPCSTR>(GetVdmPointer32(from.c_str(), static_cast<WORD>(from.size() + 1)));
        // FOF_ALLOWUNDO is what sends the file to the recycle bin; without it the shell deletes
        // for good. The other two flags keep the shell from asking or showing progress.
        op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
        const DWORD result = Call32(FsWin32.SHFileOperation, P(&op));
        // The shell's own result codes don't go to the caller: whatever is not zero becomes 5.
        LastFileError = result != 0 ? 5 : 0;
        // On Windows NT a success of the shell is followed by a direct DeleteFile on the same
        // name, until one such call has found the file gone. From then on, and on other systems,
        // the shell's result stands.
        if (!(IsWinNT && result == 0 && g_recycleRemovesFile == 0))
            return;
        // Without long names or without DeleteFile the check can't be made, and the success stored
        // above stays.
        if (!LongNameMode || !Bound(FsWin32.DeleteFile))
            return;
        if (Call32(FsWin32.DeleteFile, P(name))) {
            LastFileError = 0;
            return;
        }
        // The file is gone already: the recycle bin took it, and will take later ones too.
        const WORD err = LastError32();
        // Error 2, file not found, is the good outcome here, so it is turned into success and ends
        // the checks. Another error, such as 5, goes to the caller, and the flag stays 0 so that
        // the next delete is checked again.
        if (err == 2) {
            LastFileError = 0;
            g_recycleRemovesFile = 1;
        } else {
            LastFileError = err;
        }
        return;
    }
    if (LongNameMode) {
        if (Bound(FsWin32.DeleteFile))
            LastFileError = Call32(FsWin32.DeleteFile, P(name)) ? WORD(0) : LastError32();
        return;
    }
    LastFileError = DosDelete(ToOem(name, SIZE_MAX).c_str());
}

void FsMkDir(const char* name)
{
    if (LongNameMode) {
        if (!Bound(FsWin32.CreateDirectory))
            return;
        if (!Call32(FsWin32.CreateDirectory, P(name), 0)) {
            // The error is fetched before another 32-bit call can replace it.
            LastFileError = LastError32();
            return;
        }
        // Clears the attributes of the new folder. The result is ignored: once the folder exists,
        // the call counts as a success.
        if (Bound(FsWin32.SetFileAttributes))
            Call32(FsWin32.SetFileAttributes, P(name), 0);
        LastFileError = 0;
        return;
    }
    LastFileError = DosMkDir(ToOem(name, SIZE_MAX).c_str());
}

// Both RemoveDirectory and DOS refuse a folder that still has entries, so a caller must empty it
// first.
void FsRmDir(const char* name)
{
    if (LongNameMode) {
        if (Bound(FsWin32.RemoveDirectory))
            LastFileError = Call32(FsWin32.RemoveDirectory, P(name)) ? WORD(0) : LastError32();
        return;
    }
    LastFileError = DosRmDir(ToOem(name, SIZE_MAX).c_str());
}

// ---- what a path names --------------------------------------------------------------------

int FsPathKind(const char* path)
{
    // Answers 0 for nothing usable, 1 for a file and 2 for a folder or a root. A null path returns
    // before LastFileError is touched; the other ways out set it to match the answer.
    if (path == nullptr)
        return 0;
    // A root has no directory entry of its own that a search could find, so it is tested by
    // RootKind instead.
    if (IsRootPath(path)) {
        const int kind = RootKind(path);
        LastFileError = kind != 0 ? 0 : 3;
        return kind;
    }
    char work[MAX_PATH];
    CopyTo(work, path, sizeof work);
    const size_t len = std::strlen(work);
    // A search needs the bare name: "C:\DOS\" is looked up as "C:\DOS". The cut is made in the
    // local copy, so the caller's text is unchanged.
    if (len > 0 && work[len - 1] == '\\')
        work[len - 1] = '\0';
    SearchRecord rec {};
    FsFindFirst(work, faAnyFile, rec);
    int kind = 0;
    // Kept now, because the loop below runs until FsFindNext puts an error of its own into
    // LastFileError.
    WORD error = LastFileError;
    if (LastFileError == 0) {
        const bool dir = (rec.Attr & faDirectory) != 0, volume = (rec.Attr & faVolumeID) != 0;
        // The first match alone decides. An entry with both the directory and the volume bit
        // counts as neither file nor folder and leaves 0.
        kind = !dir ? 1 : (!volume ? 2 : 0);
        while (LastFileError == 0)
            FsFindNext(rec);
    }
    FsFindClose(rec);
    // Replaces the error that ended the search. A match that gave kind 0 has no error of its own
    // and is reported as 2, file not found.
    LastFileError = kind != 0 ? 0 : (error != 0 ? error : 2);
    return kind;
}

bool FsIsDirectory(const char* path) { return FsPathKind(path) == 2; }

// Folders and reachable roots count as existing too, not just files.
bool FsExists(const char* path) { return FsPathKind(path) != 0; }

bool FsHasSubdirs(const char* dir)
{
    std::string mask = dir != nullptr ? dir : "";
    // "C:\DOS" and "C:\DOS\" both become "C:\DOS\*.*". A null or empty folder gives plain "*.*",
    // which searches the current directory.
    if (!mask.empty() && mask.back() != '\\')
        mask += '\\';
    mask += "*.*";
    // 259 leaves room for the terminator within MAX_PATH, which is 260.
    mask = kvwin::CutUtf8(mask, 259);
    SearchRecord rec {};
    bool found = false;
    FsFindFirst(mask.c_str(), 0x37, rec);
    // Plain files match the mask as well, so each entry's attribute is tested, and "." and ".."
    // are passed over since a folder without subfolders has them too. The search stops at the
    // first real one.
    while (LastFileError == 0 && !found) {
        found = (rec.Attr & faDirectory) != 0 && !IsDotOrDotDot(rec.Name);
        if (!found)
            FsFindNext(rec);
    }
    FsFindClose(rec);
    return found;
}

// ---- current directory --------------------------------------------------------------------

char* FsGetDir(char* buffer, BYTE drive, int size)
{
    // Drive 0 means the current drive, 1 is A, 2 is B. The result goes to buffer, cut to size, and
    // the same pointer is returned whatever happens, so success must be read from LastFileError.
    if (buffer == nullptr || size <= 0)
        return buffer;
    if (LongNameMode) {
        if (!Bound(FsWin32.GetCurrentDirectory))
            return buffer;
        char work[MAX_PATH] = {};
        const DWORD n = Call32(FsWin32.GetCurrentDirectory, MAX_PATH - 1, P(work));
        // When the buffer is too small, GetCurrentDirectory returns the size it needs instead of
        // the length written. A directory of 259 characters needs 260 bytes, so n is 260 and the
        // test refuses it.
        const bool ok = n > 0 && n < MAX_PATH;
        if (drive == 0) {
            if (ok) {
                CopyTo(buffer, work, static_cast<size_t>(size));
                // Each successful question for the current drive also refreshes the table. FsChDir
                // relies on this to record where it went.
                FsSetDriveDir(buffer);
                LastFileError = 0;
            } else {
                LastFileError = LastError32();
            }
        } else {
            const char letter = static_cast<char>('A' + drive - 1);
            LastFileError = 0;
            // The 32-bit call knows just one current directory, which answers if it lies on the
            // drive asked for. Otherwise the table does: drive 4 while the program is on C: gives
            // the folder remembered for D. If that folder is gone, the buffer gets "D:\" and
            // LastFileError is 3.
            if (ok && AsciiUpperChar(work[0]) == letter)
                CopyTo(buffer, work, static_cast<size_t>(size));
            else
                CopyTo(buffer, FsGetDriveDir(letter, true), static_cast<size_t>(size));
        }
        if (IsWinNT) {
            // FsLongPathName works through the same layer, so the result of the question itself is
            // saved around it.
            const WORD kept = LastFileError;
            char longForm[MAX_PATH];
            FsLongPathName(buffer, longForm);
            CopyTo(buffer, longForm, static_cast<size_t>(size));
            LastFileError = kept;
        }
        return buffer;
    }
    // DosGetCurrentDrive counts from 0 and DosGetCurrentDir from 1, hence the added 1.
    const BYTE d = drive == 0 ? static_cast<BYTE>(DosGetCurrentDrive() + 1) : drive;
    char dir[64] = {};
    LastFileError = DosGetCurrentDir(d, dir);
    // DOS leaves out the drive and the root: d = 3 with "DOS\BIN" becomes "C:\DOS\BIN".
    if (LastFileError == 0)
        CopyTo(buffer, std::string(1, static_cast<char>('A' + d - 1)) + ":\\" + ToAnsi(dir), static_cast<size_t>(size));
    return buffer;
}

char* FsGetDirRemember(char* buffer, BYTE drive, int size)
{
    FsGetDir(buffer, drive, size);
    // For drive 0 in long-name mode FsGetDir has already made an entry, but before its long-name
    // step on Windows NT. This one stores the final text, and also covers named drives and DOS
    // mode.
    if (LastFileError == 0)
        FsSetDriveDir(buffer);
    return buffer;
}

void FsChDir(const char* path)
{
    if (path == nullptr) {
        LastFileError = 3;
        return;
    }
    // Tested before LongNameMode, so Windows NT takes this way in both modes. The change is made
    // by DOS, which works with short names, so the path goes through FsShortPathName first.
    if (IsWinNT) {
        char shortForm[MAX_PATH];
        FsShortPathName(path, shortForm);
        LastFileError = DosChangeDirectory(shortForm);
        return;
    }
    if (LongNameMode) {
        if (!Bound(FsWin32.SetCurrentDirectory))
            return;
        // path[2] can be read because HasDriveLetter has already found two characters.
        const bool bare = HasDriveLetter(path) && path[2] == '\0';
        std::string target = path;
        if (bare) {
            // "D:" alone means the folder remembered for D, as DOS would do it. If that folder is
            // gone, the change fails with 3, but the table now holds "D:\", so the same request
            // made again goes to the root.
            target = FsGetDriveDir(path[0], true);
            if (LastFileError != 0)
                return;
        }
        target = kvwin::CutUtf8(target, 259);
        if (!Call32(FsWin32.SetCurrentDirectory, P(target.c_str()))) {
            LastFileError = LastError32();
            return;
        }
        if (!bare) {
            // Called for its side effect: asking for drive 0 enters the new directory in the
            // table, and the buffer is dropped. A bare "D:" skips this, as its target came from
            // the table.
            char buffer[MAX_PATH];
            FsGetDir(buffer, 0, sizeof buffer);
        }
        // The change has succeeded, so an error from reading the directory back is not passed on.
        LastFileError = 0;
        return;
    }
    LastFileError = DosChangeDirectory(path);
}

void FsChDirRemember(const char* path)
{
    FsChDir(path);
    // A relative path has no letter to file the folder under, so it changes the directory and
    // nothing more is recorded here.
    if (LastFileError != 0 || !HasDriveLetter(path))
        return;
    char buffer[MAX_PATH];
    FsGetDirRemember(buffer, static_cast<BYTE>(AsciiUpperChar(path[0]) - 'A' + 1), sizeof buffer);
    LastFileError = 0;
}

namespace {

// D:\DIR\ becomes D:\DIR; D:\ and a lone "\" stay. At most 259 characters.
std::string WithoutTrailingBackslash(const char* path)
{
    std::string p = path != nullptr ? path : "";
    p = kvwin::CutUtf8(p, 259);
    // Cutting "D:\" to "D:" would change its meaning: in long-name mode FsChDir would then go to
    // the remembered folder of D instead of its root.
    if (p.size() > 1 && p.back() == '\\' && p[p.size() - 2] != ':')
        p.pop_back();
    return p;
}

}  // namespace

// The temporary string lives until FsChDir has returned, so the pointer into it holds for the
// whole call.
void FsChDirPath(const char* path) { FsChDir(WithoutTrailingBackslash(path).c_str()); }

void FsChDirPathRemember(const char* path) { FsChDirRemember(WithoutTrailingBackslash(path).c_str()); }

void FsSetDriveDir(const char* path)
{
    if (path == nullptr)
        return;
    const char letter = AsciiUpperChar(path[0]);
    // Network paths such as "\\SRV\X" start with no letter and are ignored. A path containing
    // "\_kv", in exactly this case, is not remembered either; in both cases the earlier entry
    // stays.
    if (letter < 'A' || letter > 'Z' || std::strstr(path, "\\_kv") != nullptr)
        return;
    g_driveDirs[letter - 'A'] = std::string(path);
}

// With check set, the folder is looked up on disk first. The pointer returned belongs to the
// table: it ends with the next change to that drive's entry or with FreeDriveDirTable, so a caller
// that keeps the text must copy it.
const char* FsGetDriveDir(char letter, bool check)
{
    letter = AsciiUpperChar(letter);
    if (letter < 'A' || letter > 'Z') {
        LastFileError = 3;
        return g_emptyText.c_str();
    }
    // A reference, so that the reset and the assignment below change the table itself.
    std::optional<std::string>& entry = g_driveDirs[letter - 'A'];
    const std::string root = std::string(1, letter) + ":\\";
    if (entry) {
        LastFileError = 0;
        if (check && !FsIsDirectory(entry->c_str())) {
            // Set after FsIsDirectory, which writes LastFileError too. The stale entry is dropped,
            // and the root takes its place below while 3 tells the caller of the loss.
            LastFileError = 3;
            entry.reset();
        } else if (check) {
            LastFileError = 0;
        }
    } else {
        LastFileError = check && !FsIsDirectory(root.c_str()) ? 3 : 0;
    }
    // The root is entered even when the check on it failed, so the text returned is a usable path
    // and LastFileError alone tells whether it can be reached.
    if (!entry) {
        const WORD kept = LastFileError;
        entry = root;
        LastFileError = kept;
    }
    return entry->c_str();
}

// Runs when the functions are bound, at program exit and on a global reset. Clearing an empty
// table does nothing, and the next FsGetDriveDir starts again from the root of its drive.
void FreeDriveDirTable()
{
    for (auto& e : g_driveDirs)
        e.reset();
}

int FsSwitchToDir(char* path, int size)
{
    // Returns 0 on success, 1 when a CD-ROM drive can't be read, and otherwise an error number
    // such as 3. On success path is overwritten with the directory really reached, so it must be a
    // writable buffer of size bytes.
    if (path == nullptr)
        return 3;
    if (HasDriveLetter(path) && IsCdRomByMscdex(path[0])) {
        const std::string all = std::string(1, path[0]) + ":\\*.*";
        SearchRecord rec {};
        FsFindFirst(all.c_str(), 0x28, rec);
        FsFindClose(rec);
        if (LastFileError != 0) {
            // The second search asks with a wider set of attributes, which includes all bits of
            // the first, so a disc with nothing for the first can still answer.
            FsFindFirst(all.c_str(), 0x3F, rec);
            FsFindClose(rec);
        }
        // A drive without a disc may only have its door open: closed once when [Configuration]
        // CDCloseDoor allows it.
        if (LastFileError != 0 && GetPrivateProfileInt("Configuration", "CDCloseDoor", 1, SettingsFilePath) != 0) {
            // The default of 1 applies when the setting is missing, so the door is closed unless
            // the file says 0. The search is then made once more, and its error decides whether 1
            // is returned.
            CloseDriveDoor(path[0]);
            FsFindFirst(all.c_str(), 0x3F, rec);
            FsFindClose(rec);
        }
        if (LastFileError != 0)
            return 1;
    }
    FsChDirPathRemember(path);
    if (LastFileError != 0)
        return LastFileError;
    // The work buffer is as long as the caller's, so the directory is cut to what fits there. A
    // size of 0 or less falls back to MAX_PATH.
    std::string work(static_cast<size_t>(size > 0 ? size : MAX_PATH), '\0');
    FsGetDirRemember(work.data(), 0, static_cast<int>(work.size()));
    if (LastFileError != 0)
        return LastFileError;
    const std::string now = work.c_str();
    // A change can report success while another drive is still current. If "D:\X" was asked for
    // and the program is on "C:\", the answer is 3 and path keeps its text.
    if (HasDriveLetter(path) && AsciiUpperChar(now[0]) != AsciiUpperChar(path[0]))
        return 3;
    CopyTo(path, now, static_cast<size_t>(size));
    return 0;
}

WORD FsGetTempFileName(BYTE drive, const char* prefix, WORD unique, char* out)
{
    // With unique 0 Windows chooses the number and creates the file. Another value just builds the
    // name, and a file of that name may already exist.
    return static_cast<WORD>(GetTempFileName(drive, prefix, unique, out));
}

// ---- binding ------------------------------------------------------------------------------

void BindWin32Functions()
{
    // One row for each function: the member of FsWin32 that receives its id, and what is needed to
    // declare it. The signature has one letter for each argument in order: p for a pointer, i for
    // a 32-bit value, w for a window handle. It must match the real function, so CreateFile with
    // seven arguments has "piipiii".
    struct Binding {
        LONG FsWin32Ids::*id;
        const char* name;
        const char* dll;
        const char* signature;
    };
    // If one of these can't be declared, Win32Unavailable ends as 1.
    static constexpr Binding kCore[] = {
        {&FsWin32Ids::FindFirstFile, "FindFirstFile", "kernel32", "pp"},
        {&FsWin32Ids::FindNextFile, "FindNextFile", "kernel32", "ip"},
        {&FsWin32Ids::FindClose, "FindClose", "kernel32", "i"},
        {&FsWin32Ids::FileTimeToSystemTime, "FileTimeToSystemTime", "kernel32", "pp"},
        {&FsWin32Ids::FileTimeToLocalFileTime, "FileTimeToLocalFileTime", "kernel32", "pp"},
        {&FsWin32Ids::SystemTimeToFileTime, "SystemTimeToFileTime", "kernel32", "pp"},
        {&FsWin32Ids::FileTimeToDosDateTime, "FileTimeToDosDateTime", "kernel32", "ppp"},
        {&FsWin32Ids::LocalFileTimeToFileTime, "LocalFileTimeToFileTime", "kernel32", "pp"},
        {&FsWin32Ids::GetCurrentDirectory, "GetCurrentDirectory", "kernel32", "ip"},
        {&FsWin32Ids::SetCurrentDirectory, "SetCurrentDirectory", "kernel32", "p"},
        {&FsWin32Ids::CreateFile, "CreateFile", "kernel32", "piipiii"},
        {&FsWin32Ids::MoveFile, "MoveFile", "kernel32", "pp"},
        {&FsWin32Ids::GetLastError, "GetLastError", "kernel32", ""},
        {&FsWin32Ids::CreateDirectory, "CreateDirectory", "kernel32", "pp"},
        {&FsWin32Ids::RemoveDirectory, "RemoveDirectory", "kernel32", "p"},
        {&FsWin32Ids::SetFileAttributes, "SetFileAttributes", "kernel32", "pi"},
        {&FsWin32Ids::GetFileAttributes, "GetFileAttributes", "kernel32", "p"},
        {&FsWin32Ids::DeleteFile, "DeleteFile", "kernel32", "p"},
        {&FsWin32Ids::SetFilePointer, "SetFilePointer", "kernel32", "iipi"},
        {&FsWin32Ids::SetFileTime, "SetFileTime", "kernel32", "ippp"},
        {&FsWin32Ids::GetFileTime, "GetFileTime", "kernel32", "ippp"},
        {&FsWin32Ids::CloseHandle, "CloseHandle", "kernel32", "i"},
        {&FsWin32Ids::SetEndOfFile, "SetEndOfFile", "kernel32", "i"},
        {&FsWin32Ids::ReadFile, "ReadFile", "kernel32", "ipipp"},
        {&FsWin32Ids::WriteFile, "WriteFile", "kernel32", "ipipp"},
        {&FsWin32Ids::FlushFileBuffers, "FlushFileBuffers", "kernel32", "i"},
        {&FsWin32Ids::ShellExecute, "ShellExecute", "shell32", "wppppi"},
        {&FsWin32Ids::WaitForSingleObject, "WaitForSingleObject", "kernel32", "ii"},
        {&FsWin32Ids::CreateProcess, "CreateProcess", "kernel32", "ppppiipppp"},
        {&FsWin32Ids::GetOpenFileName, "GetOpenFileName", "comdlg32", "p"},
        {&FsWin32Ids::GetSaveFileName, "GetSaveFileName", "comdlg32", "p"},
        {&FsWin32Ids::GetVersion, "GetVersion", "kernel32", ""},
        {&FsWin32Ids::GetExitCodeProcess, "GetExitCodeProcess", "kernel32", "ip"},
        {&FsWin32Ids::DuplicateHandle, "DuplicateHandle", "kernel32", "iiipiii"},
        {&FsWin32Ids::GetCurrentProcess, "GetCurrentProcess", "kernel32", ""},
        {&FsWin32Ids::GetDiskFreeSpace, "GetDiskFreeSpace", "kernel32", "ppppp"},
        {&FsWin32Ids::GetTimeZoneInformation, "GetTimeZoneInformation", "kernel32", "p"},
    };
    // Missing ones are tolerated, so code using them tests Bound first: without SetVolumeLabel the
    // label is set by DOS, and without SHFileOperation there is no recycle bin.
    static constexpr Binding kOptional[] = {
        {&FsWin32Ids::SetVolumeLabel, "SetVolumeLabel", "kernel32", "pp"},
        {&FsWin32Ids::RegQueryValueEx, "RegQueryValueEx", "advapi32", "ippppp"},
        {&FsWin32Ids::RegOpenKeyEx, "RegOpenKeyEx", "advapi32", "ipiip"},
        {&FsWin32Ids::RegCloseKey, "RegCloseKey", "advapi32", "i"},
        {&FsWin32Ids::SHFileOperation, "SHFileOperation", "shell32", "p"},
        {&FsWin32Ids::WNetConnectionDialog, "WNetConnectionDialog", "mpr", "wi"},
        {&FsWin32Ids::WNetDisconnectDialog, "WNetDisconnectDialog", "mpr", "wi"},
        {&FsWin32Ids::SetScrollInfo, "SetScrollInfo", "user32", "wipi"},
    };
    // Win32Unavailable ends 0 only when every core function was declared.
    Win32Unavailable = 0;
    bool allCore = true;
    for (const Binding& b : kCore) {
        FsWin32.*b.id = DeclareWin32Function(b.name, b.dll, b.signature);
        // A negative id means the declaration failed. The declaration stands in a statement of its
        // own, so the remaining functions are still declared after a failure.
        allCore = allCore && FsWin32.*b.id >= 0;
    }
    // Settled before the optional functions and stored after them, so nothing that happens while
    // declaring those can count against the core.
    const BYTE remembered = allCore ? 0 : 1;
    for (const Binding& b : kOptional)
        FsWin32.*b.id = DeclareWin32Function(b.name, b.dll, b.signature);
    Win32Unavailable = remembered;
    FsForgetFirstUseDeclarations();
    // A new binding starts with no remembered folders, and the exit procedure below frees those
    // gathered from here on.
    FreeDriveDirTable();
    AddExitProc(&FreeDriveDirTable);
    ResetDriveCaches();
    // Set last, when tables and caches are in their starting state. It becomes 1 even if core
    // functions are missing; that shows in Win32Unavailable.
    FsLayerReady = 1;
}

namespace {
// The layer as a fresh process has it: not set up, DOS names, no error, no drive remembered.
const kvhost::GlobalReset kFsLayerResetRegistered(
    kvhost::ResetStage::Foundation, [] {
        // The ids in FsWin32 and Win32Unavailable are not touched here; BindWin32Functions writes
        // them anew.
        FreeDriveDirTable();
        ResetDriveCaches();
        FsForgetFirstUseDeclarations();
        // Cleared here and not when binding, so after a reset Windows NT checks its first
        // recycle-bin delete again.
        g_recycleRemovesFile = 0;
        LongNameMode = 0;
        LastFileError = 0;
        FsLayerReady = 0;
    });
}  // namespace
