/*
 * Copies plain files and unpacks ZIP members into the folders of the install. InstallZipMembers
 * walks an archive's directory and gives each member to InstallMember, which filters and routes
 * it, picks the name to write and calls UnpackMember; a "$" file then goes through
 * ReplaceByDollarFile. InstallNestedZip finds where a stored inner archive begins and runs the
 * same walk over that range. SetupRun() supplies the folders, the version mask and the language,
 * and takes back the restart flag and the failing file. The caller's done counter runs through the
 * copies as the byte position for the progress display.
 */
#include "install/installfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/unzip.h"
#include "foundation/unpacktarget.h"
#include "install/setupprogress.h"
#include "install/setupzip.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ver.h"

// ---- Constants ----------------------------------------------------------------------------

namespace {

// Also the end test of CopyBlocks: a read that brings less than this is the last one.
constexpr DWORD kCopyBlock = 32000;
constexpr std::size_t kMaxPath = 259;
constexpr WORD kErrDiskFull = 112;

// ---- File-local helpers -------------------------------------------------------------------

std::string Upper(std::string s)
{
    // AnsiUpper works in place on zero-terminated text, so it gets a writable copy with its own
    // terminator.
    std::vector<char> b(s.begin(), s.end());
    b.push_back(0);
    AnsiUpper(b.data());
    return b.data();
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

bool Exists(const std::string& path) { return FsPathKind(path.c_str()) == 1; }

// The gate for a path the run writes: below a folder it writes to, every name safe.
bool DestinationAllowed(const std::string& path)
{
    const std::size_t root = InstallRootLength(path, true);
    return root != 0 && path.size() <= kMaxPath && !IsUnsafeUnpackTarget(path, root);
}

// Writes the source's bytes to out; an InstallResult.
std::int16_t CopyBlocks(FsHandle in, UnpackOutput& out, std::int64_t size)
{
    std::vector<BYTE> buffer(kCopyBlock);
    std::int64_t copied = 0;
    for (;;) {
        // Pumped before each block so that a click on Cancel is seen by the test that follows.
        PumpMessages();
        if (SetupProgressCancelled())
            return InstallCancelled;
        const DWORD got = FsReadLong(in, buffer.data(), kCopyBlock);
        if (LastFileError != 0)
            return InstallReadError;
        // Shows the half step between read and write, for files over one block. With 64000 bytes
        // the first block shows 25 percent here and 50 after its write.
        if (size > kCopyBlock)
            SetupProgressSetPercent(int(std::lround((copied + got / 2.0) * 100.0 / double(size))));
        // Any failed write counts as a full disk, as the setup has always reported it.
        if (got > 0 && !out.Write(buffer.data(), got))
            return InstallDiskFull;
        copied += got;
        if (size > 0)
            SetupProgressSetPercent(int(std::lround(copied * 100.0 / double(size))));
        // A size that is an exact multiple of the block takes one more read, which brings 0 bytes,
        // writes nothing and ends the copy.
        if (got < kCopyBlock)
            return InstallDone;
    }
}

// A member's output path and kind from its path (version folders already removed).
struct MemberRoute {
    InstallKind kind = InstallKind::Target;
    std::string output;
    std::string rest;  // the member's path below its folder
};

// The folder prefix is matched without regard to case and cut off: "WINDOWS\A.INI" has the rest
// "A.INI" and goes to the Windows folder. Other members are joined straight to targetFolder, which
// has to end in '\' or be empty.
MemberRoute RouteMember(const std::string& path, const std::string& targetFolder, int bits)
{
    MemberRoute r;
    if (StartsWithNoCase(path, "windows\\")) {
        r.kind = InstallKind::Windows;
        r.rest = path.substr(8);
        r.output = InstallWindowsFolder() + "\\" + r.rest;
    } else if (StartsWithNoCase(path, "system\\")) {
        r.kind = InstallKind::System;
        r.rest = path.substr(7);
        r.output = InstallSystemFolder(bits == 2) + "\\" + r.rest;
    } else {
        r.rest = path;
        r.output = targetFolder + path;
    }
    return r;
}

// A program file keeps the right to run: the member was executable where it was packed, or the
// copied source is. The mode is that of a new program (0777 less the umask); nothing is followed.
void MakeExecutable(const std::string& windowsPath)
{
    const auto host = kvhost::HostPathOf(windowsPath);
    if (!host)
        return;
    const int fd = ::open(host->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // The umask can only be read by setting it, and it belongs to the whole process, so the old
    // value goes back at once. A mask of 022 gives the mode 0755.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ::fchmod(fd, 0777 & ~mask);
    ::close(fd);
}

bool HostExecutable(const std::string& windowsPath)
{
    const auto host = kvhost::HostPathOf(windowsPath);
    struct stat st {};
    return host && ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

// Replaces existing by the finished "$" file in one rename when its version is higher; the
// existing file is never deleted first, so a failed rename leaves it in place.
void ReplaceByDollarFile(const std::string& dollar, const std::string& existing)
{
    bool replaced = false;
    // Only the result 1 replaces. With an equal, lower or missing version the "$" file is deleted
    // below and the existing file stays.
    if (CompareFileVersions(dollar.c_str(), existing.c_str()) == 1) {
        const auto from = kvhost::HostPathOf(dollar);
        const auto to = kvhost::HostPathOf(existing);
        replaced = from && to && std::rename(from->c_str(), to->c_str()) == 0;
        // Programs that hold the old file open go on using it after the rename, hence the restart.
        if (replaced)
            SetupRun().restart = true;
        else
            ReportUnreplaceableFile(InstallKind::System, existing);
    }
    if (!replaced)
        FsDeleteFile(dollar.c_str(), false);
}

// Unpacks one member; an InstallResult, or InstallHandled for a W or S member that was reported.
std::int16_t UnpackMember(SetupZipDirectory& d, const std::string& archive, const MemberRoute& route,
                          const std::string& output, std::int64_t base, FsHandle& kept)
{
    SetupRunState& run = SetupRun();
    if (!DestinationAllowed(output)) {
        run.errorFile = output;
        // A refused Windows or System member is reported here and the archive goes on, since
        // InstallMember turns InstallHandled into InstallDone. A refused target member ends the
        // install of the archive.
        if (route.kind != InstallKind::Target) {
            ReportUnreplaceableFile(route.kind, route.rest);
            return InstallHandled;
        }
        return InstallWriteError;
    }
    char archiveBuffer[MAX_PATH];
    std::snprintf(archiveBuffer, sizeof archiveBuffer, "%s", archive.c_str());
    // The member's own name, as it stands at the end of the output path, tells where the trusted
    // folder ends.
    const std::string memberName = output.substr(InstallRootLength(output, true));
    // Directory offsets count from the start of their own archive, so base is added: an inner
    // archive at 1000 with a header at 200 is read at 1200. The read-only bit is left out of the
    // attributes given to the new file.
    const UnpackResult r = UnzipFile(archiveBuffer, output.c_str(), WORD(d.attributes & ~faReadOnly),
                                     std::uint64_t(base) + d.localHeaderOffset, SetupProgressWindow(),
                                     SetupPercentCommand, kept, memberName.c_str());
    if (r == UnpackOk) {
        if ((d.unixMode & 0111) != 0)
            MakeExecutable(output);
        return InstallDone;
    }
    // Has to stand before the general write error, which would otherwise take a full disk for a
    // problem with this one file.
    if (r == UnpackWriteError && LastFileError == kErrDiskFull)
        return InstallDiskFull;
    if (r == UnpackWriteError || (r == UnpackUnsafeName && LastFileError == kvhost::kErrLinkInTheWay)) {
        run.errorFile = output;
        if (route.kind != InstallKind::Target) {
            ReportUnreplaceableFile(route.kind, route.rest);
            return InstallHandled;
        }
        return InstallWriteError;
    }
    // What is left, an unsafe name without a link in the way included, counts as an unreadable
    // archive.
    return r == UnpackCancelled ? InstallCancelled : InstallReadError;
}

// Installs the current member of an open directory; InstallDone to go on.
std::int16_t InstallMember(SetupZipDirectory& d, const std::string& archive, const std::string& targetFolder,
                           std::int64_t base, DWORD& done, FsHandle& kept)
{
    if (d.pathTooLong)
        return InstallReadError;
    // A copy, because VersionFolderBits cuts the version folders out of it; the later steps work
    // with the shortened path.
    std::string path = d.path;
    if (path.empty() || path.back() == '\\')
        return InstallDone;  // folders are made with the files in them
    const int bits = VersionFolderBits(path);
    // A member without a version folder has bits 0 and passes. With the mask 2, "16\A.DLL" has
    // bits 1 and is skipped, while "32\A.DLL" has bits 2 and goes on as "A.DLL".
    if (bits != 0 && (bits & SetupRun().versionMask) == 0)
        return InstallDone;
    if (!LanguageFileAllowed(path))
        return InstallDone;
    SetupProgressBeginPart(done, d.uncompressedSize);
    // Counted even when the member is then left alone, so that done keeps in step with
    // ZipMembersSize. Both have to apply the same version and language filters.
    done += d.uncompressedSize;
    const MemberRoute route = RouteMember(path, targetFolder, bits);
    std::string output = route.output;
    bool dollar = false;
    // A member marked read-only whose file exists is unpacked beside it, "USER.DLL" as "USER.DL$",
    // and compared by version afterwards. If the "$" name is taken as well, the plain name is
    // kept.
    if ((d.attributes & faReadOnly) != 0 && Exists(output)) {
        std::string other = output;
        other.back() = '$';
        if (!Exists(other)) {
            output = other;
            dollar = true;
        }
    }
    SetupProgressSetFile("\n" + output);
    const bool timeZero = LOWORD(d.dateTime) == 0;
    // An existing file is overwritten only by a target member whose time word is not 0. Windows
    // and System members, and target members with time 0, are written only where output is
    // missing; a "$" name chosen above meets that.
    if (!((route.kind == InstallKind::Target && !timeZero) || !Exists(output)))
        return InstallDone;
    const std::int16_t r = UnpackMember(d, archive, route, output, base, kept);
    if (r == InstallHandled)
        return InstallDone;
    if (r == InstallDone && dollar)
        ReplaceByDollarFile(output, route.output);
    return r;
}

// The data offset of a stored member: its local header, the fixed part, name and extra field.
std::int64_t MemberDataOffset(const char* archive, DWORD headerOffset)
{
    // The name and extra lengths are read from the local header itself, as its extra field can
    // differ from the one in the directory. A header at 100 with a name of 8 and an extra field of
    // 4 bytes gives 100 + 30 + 8 + 4 = 142. Any failure gives -1.
    const FsHandle f = FsOpen(archive, fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return -1;
    BYTE header[30] = {};
    FsSeek64(f, headerOffset, 0);
    // A failed seek counts as 0 bytes read, so the file is closed on one path and the size test
    // below refuses it.
    const DWORD got = LastFileError == 0 ? FsReadLong(f, header, sizeof header) : 0;
    FsClose(f);
    if (got != sizeof header || std::memcmp(header, "PK\x03\x04", 4) != 0)
        return -1;
    return std::int64_t(headerOffset) + 30 + (header[26] | (header[27] << 8)) + (header[28] | (header[29] << 8));
}

bool NameMatches(const SetupZipDirectory& d, const char* name)
{
    return name == nullptr || *name == 0 || Upper(d.path) == Upper(name);
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

std::string InstallWindowsFolder()
{
    char buffer[MAX_PATH] = "";
    GetWindowsDirectory(buffer, sizeof buffer);
    std::string s = buffer;
    // The root of a drive, as "C:\", keeps its backslash, since "C:" alone would mean the current
    // folder of that drive.
    if (s.size() > 3 && s.back() == '\\')
        s.pop_back();
    return s;
}

std::string InstallSystemFolder(bool)
{
    // Both kinds of program share one System folder here.
    char buffer[MAX_PATH] = "";
    GetSystemDirectory(buffer, sizeof buffer);
    std::string s = buffer;
    if (s.size() > 3 && s.back() == '\\')
        s.pop_back();
    return s;
}

std::size_t InstallRootLength(const std::string& path, bool forWriting)
{
    const SetupRunState& run = SetupRun();
    std::vector<std::string> roots = {run.installRoot.empty() ? run.targetFolder : run.installRoot,
                                      InstallWindowsFolder(), InstallSystemFolder(false)};
    // The source folder counts for reading only; a destination below it is refused unless another
    // root holds it.
    if (!forWriting)
        roots.push_back(run.sourceFolder);
    std::size_t best = 0;
    for (std::string root : roots) {
        if (root.empty())
            continue;
        // The closing backslash keeps "C:\KOR" from matching "C:\KORVANE\A.TXT".
        root = WithSlash(root);
        // The longest match wins: "C:\WINDOWS\SYSTEM\A.DLL" lies below the Windows folder (11
        // characters) and the System folder (18), and gives 18. A path equal to the root has no
        // name below it and does not match.
        if (root.size() > best && path.size() > root.size() && StartsWithNoCase(path, root))
            best = root.size();
    }
    return best;
}

DWORD PlainFileSize(const char* path)
{
    SearchRecord rec;
    FsFindFirst(path, faAnyFile, rec);
    // Noted before the search is closed, so the result rests on FsFindFirst alone. A missing file
    // has the size 0.
    const bool found = LastFileError == 0;
    FsFindClose(rec);
    return found ? rec.SizeLow : 0;
}

DWORD ZipMembersSize(const char* archive, std::int64_t base, std::int64_t length)
{
    DWORD sum = 0;
    SetupZipDirectory d;
    for (std::int16_t r = ReadZipDirectory(archive, d, base, length); r == 0; r = ZipNext(d)) {
        std::string path = d.path;
        const int bits = VersionFolderBits(path);
        if (bits != 0 && (bits & SetupRun().versionMask) == 0)
            continue;
        if (LanguageFileAllowed(path))
            sum += d.uncompressedSize;
    }
    return sum;
}

DWORD NestedZipSize(const char* archive, const char* name)
{
    DWORD sum = 0;
    SetupZipDirectory d;
    for (std::int16_t r = ReadZipDirectory(archive, d, 0, 0); r == 0; r = ZipNext(d)) {
        // Method 0 means stored: the inner archive's bytes lie unchanged in the outer file and can
        // be read in place, with the compressed size as their length.
        if (d.method != 0 || !NameMatches(d, name))
            continue;
        const std::int64_t data = MemberDataOffset(archive, d.localHeaderOffset);
        // An unreadable local header adds nothing to the sum; InstallNestedZip reports the same
        // case as a read error.
        if (data >= 0)
            sum += ZipMembersSize(archive, data, d.compressedSize);
    }
    return sum;
}

std::int16_t CopyInstallFile(const char* sourcePath, const char* destinationPath, DWORD& done, DWORD total)
{
    (void)total;
    std::string source = sourcePath, destination = destinationPath;
    // Without long names both paths are upper-cased, which also makes the test for the same file
    // below blind to case.
    if (!SetupRun().longNames) {
        source = Upper(source);
        destination = Upper(destination);
    }
    SetupProgressSetFile("\n" + destination);
    SetupProgressSetPercent(0);
    const std::size_t sourceRoot = InstallRootLength(source, false);
    if (sourceRoot == 0 || IsUnsafeUnpackTarget(source, sourceRoot))
        return InstallReadError;
    const WORD attributes = FsGetAttr(source.c_str());
    kvhost::FileIdentity identity;
    UnpackResult opened = UnpackOk;
    const FsHandle in = OpenUnpackedFile(source, sourceRoot, identity, opened);
    if (in == FsNoHandle || opened != UnpackOk)
        return InstallReadError;
    // Tested after the open, so a source that can't be read is a read error even when both paths
    // are the same.
    if (source == destination) {
        FsClose(in);
        return InstallSameFile;
    }
    const DWORD time = FsGetFileTime(in);
    const std::int64_t size = FsFileSize64(in);
    // Stands for a refused destination and for a failed Create; CopyBlocks sets its own result
    // once there is an output.
    std::int16_t result = InstallWriteError;
    if (DestinationAllowed(destination)) {
        UnpackOutput out;
        if (out.Create(destination, InstallRootLength(destination, true)) == UnpackOk) {
            SetupProgressBeginPart(done, DWORD(size));
            done += DWORD(size);
            result = CopyBlocks(in, out, size);
            if (result == InstallDone) {
                // Attributes and time are set before Commit, so the file has them when it appears
                // under its final name. Only these four attribute bits are carried over.
                out.SetAttributes(WORD(attributes & (faReadOnly | faHidden | faSysFile | faArchive)));
                out.SetTime(time);
                if (!out.Commit())
                    result = InstallWriteError;
                else if (HostExecutable(source))
                    MakeExecutable(destination);
            } else {
                // A cancel, a read error or a full disk drops the unfinished output, and a file
                // already at the destination stays as it was.
                out.Discard();
            }
        }
    }
    FsClose(in);
    return result;
}

std::int16_t CompareFileVersions(const char* newFile, const char* existingFile)
{
    if (!Exists(existingFile))
        return 0;
    DWORD handle = 0;
    const DWORD newSize = GetFileVersionInfoSize(newFile, &handle);
    if (newSize == 0)
        return -2;
    const DWORD oldSize = GetFileVersionInfoSize(existingFile, &handle);
    if (oldSize == 0)
        return 1;
    std::vector<BYTE> a(newSize), b(oldSize);
    void* pa = nullptr;
    void* pb = nullptr;
    UINT la = 0, lb = 0;
    // When either version block can't be read or is too short, the existing file is kept.
    if (!GetFileVersionInfo(newFile, 0, newSize, a.data()) || !GetFileVersionInfo(existingFile, 0, oldSize, b.data()) ||
        !VerQueryValue(a.data(), "\\", &pa, &la) || !VerQueryValue(b.data(), "\\", &pb, &lb) ||
        la < sizeof(VS_FIXEDFILEINFO) || lb < sizeof(VS_FIXEDFILEINFO))
        return -1;
    const auto* fa = static_cast<const VS_FIXEDFILEINFO*>(pa);
    const auto* fb = static_cast<const VS_FIXEDFILEINFO*>(pb);
    // The high half decides and the low half only breaks a tie: 4.0 beats 3.95 whatever follows,
    // and with both at 4.0 a low half of 951 beats 950. Equal versions do not win.
    const bool wins = fa->dwFileVersionMS > fb->dwFileVersionMS ||
                      (fa->dwFileVersionMS == fb->dwFileVersionMS && fa->dwFileVersionLS > fb->dwFileVersionLS);
    return wins ? 1 : -1;
}

void ReportUnreplaceableFile(InstallKind kind, const std::string& name)
{
    const SetupText text =
        kind == InstallKind::Windows ? SetupText::CouldNotInstallWindows : SetupText::CouldNotInstallSystem;
    SetupMessage(SetupProgressWindow(), SetupString(text, name), SetupRun().caption, MB_ICONEXCLAMATION | MB_OK);
}

std::int16_t InstallZipMembers(const char* archive, const char* destination, DWORD& done, DWORD total,
                               std::int64_t base, std::int64_t length)
{
    (void)total;
    // Only a whole file is tested here. For an inner archive base and length are set, and
    // ReadZipDirectory has to find its directory within that range.
    if (base == 0 && length == 0 && !IsZipFile(archive))
        return InstallReadError;
    if (InstallRootLength(archive, false) == 0 || IsUnsafeUnpackTarget(archive, InstallRootLength(archive, false)))
        return InstallReadError;
    SetupZipDirectory d;
    std::int16_t r = ReadZipDirectory(archive, d, base, length);
    if (r < 0)
        return InstallReadError;
    const std::string dest = destination;
    // Keeps the last backslash: "C:\KORVANE\A.ZIP" gives "C:\KORVANE\". Without one, npos + 1 is 0
    // and the folder is empty.
    const std::string targetFolder = dest.substr(0, dest.rfind('\\') + 1);
    // One handle goes through every UnpackMember call of this walk and is closed once after the
    // loop, also when a member failed.
    FsHandle kept = FsNoHandle;
    std::int16_t result = InstallDone;
    for (; r == 0 && result == InstallDone; r = ZipNext(d))
        result = InstallMember(d, archive, targetFolder, base, done, kept);
    CloseZipArchive(kept);
    ZipClose(d);
    return result;
}

std::int16_t InstallNestedZip(const char* archive, const char* destination, const char* name, DWORD& done,
                              DWORD total)
{
    SetupZipDirectory d;
    for (std::int16_t r = ReadZipDirectory(archive, d, 0, 0); r == 0; r = ZipNext(d)) {
        if (d.method != 0 || !NameMatches(d, name))
            continue;
        const std::int64_t data = MemberDataOffset(archive, d.localHeaderOffset);
        const std::int16_t result = data < 0 ? std::int16_t(InstallReadError)
                                             : InstallZipMembers(archive, destination, done, total, data, d.compressedSize);
        // The first inner archive that fails ends the walk; what earlier ones installed stays.
        // With no matching member the result is InstallDone.
        if (result != InstallDone)
            return result;
    }
    return InstallDone;
}

int VersionFolderBits(std::string& path)
{
    int bits = 0;
    for (const char* folder : {"16\\", "32\\"}) {
        const std::size_t at = path.find(folder);
        // Only a whole folder name counts, at the start or after a backslash. "SYSTEM\32\CTL.DLL"
        // becomes "SYSTEM\CTL.DLL" with bits 2, while "A16\X.DLL" stays as it is with bits 0.
        if (at != std::string::npos && (at == 0 || path[at - 1] == '\\')) {
            path.erase(at, 3);
            bits |= folder[0] == '1' ? 1 : 2;
        }
    }
    return bits;
}

// Filters only files below the language folder; without a chosen language or a "langdir" value
// every file passes. With "LANG" and the language file "GERMAN", "LANG\GERMAN.HLP" passes,
// "LANG\FRENCH.HLP" does not, and "DATA\FRENCH.HLP" passes as it lies elsewhere.
bool LanguageFileAllowed(const std::string& path)
{
    const std::string& languageFile = SetupRun().languageFile;
    if (languageFile.empty())
        return true;
    char langdir[MAX_PATH] = "";
    GetPrivateProfileString("LangName", "langdir", "", langdir, sizeof langdir, SetupRun().infPath.c_str());
    if (langdir[0] == 0)
        return true;
    const std::string upperPath = Upper(path.substr(0, 260));
    const std::string needle = Upper(std::string(langdir) + "\\");
    const std::size_t at = upperPath.find(needle);
    if (at == std::string::npos || (at != 0 && upperPath[at - 1] != '\\'))
        return true;
    const std::string name = path.substr(path.rfind('\\') + 1);
    return StartsWithNoCase(name, languageFile);
}
