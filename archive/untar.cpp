// The TAR unpacker.
//
// Header (512 bytes): name 0-99, mode 100-107, size 124-135 and mtime 136-147 in octal,
// checksum 148-155, type flag 156 ('1' hard link, '2' symbolic link, '5' directory), link name
// 157-256, ustar prefix 345-499. The member's data follow in 512-byte blocks.
#include "archive/untar.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/timefuncs.h"
#include "archive/tardir.h"
#include "archive/arctype.h"
#include "foundation/checksum.h"
#include "archive/unzip.h"

namespace untardetail {

constexpr std::size_t CopyBlock = 32768;
constexpr std::size_t MaxLinkText = 105;      // "Link: " and up to 99 characters
constexpr std::size_t NameField = 99;
constexpr std::size_t LinkField = 100;        // the link target, bytes 157-256
constexpr std::size_t MaxRunFiles = 65536;    // files of one run a link may name

// The files the current run wrote, by host identity: a link of the archive may name only these.
// A run is the series of calls for one archive; another archive, or EndTarRun, starts a new one.
// Beyond MaxRunFiles further files are not noted (their links become link texts).
struct TarRun {
    std::string archive;
    std::set<std::pair<dev_t, ino_t>> written;
};

TarRun& CurrentRun()
{
    static TarRun run;
    return run;
}

TarRun& RunOf(const char* archivePath)
{
    TarRun& run = CurrentRun();
    if (!FsSamePath(run.archive.c_str(), archivePath)) {
        run.archive = archivePath;
        run.written.clear();
    }
    return run;
}

bool WrittenByRun(const TarRun& run, const kvhost::FileIdentity& id)
{
    return run.written.count({id.device, id.inode}) != 0;
}

void NoteWritten(TarRun& run, const kvhost::FileIdentity& id)
{
    if (run.written.size() < MaxRunFiles)
        run.written.insert({id.device, id.inode});
}

// The path a link names. The part the link target and the member name share up to a '/' is the
// folder both sit in: the member's output path, less the member's remaining folders and its own
// name, is that folder; without a shared folder the base is the member's own folder. Empty for
// a link that is absolute, climbs with "..", or names a drive.
std::string ResolveLink(const std::string& output, const std::string& member, const std::string& link)
{
    if (link.empty() || link[0] == '/' || IsUnsafeMemberPath(link))
        return {};
    std::size_t shared = 0;
    while (shared < link.size() && shared < member.size() && link[shared] == member[shared])
        ++shared;
    const std::size_t lastSlash = link.substr(0, shared).find_last_of('/');
    const std::size_t restStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
    const std::string memberRest = member.substr(restStart);
    const std::size_t drop =
        lastSlash == std::string::npos ? 1 : static_cast<std::size_t>(std::count(memberRest.begin(), memberRest.end(), '/')) + 1;
    std::string base = output;
    for (std::size_t i = 0; i < drop; ++i) {
        const std::size_t cut = base.find_last_of('\\');
        if (cut == std::string::npos)
            return {};
        base.erase(cut);
    }
    std::string rest = link.substr(restStart);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return base + '\\' + rest;
}

// The file a link names, open for reading, when this run wrote it; else FsNoHandle.
FsHandle OpenLinkSource(const TarRun& run, const std::string& resolved, std::size_t root)
{
    if (resolved.empty())
        return FsNoHandle;
    kvhost::FileIdentity id;
    UnpackResult why = UnpackOk;
    const FsHandle source = OpenUnpackedFile(resolved, root, id, why);
    if (source == FsNoHandle)
        return FsNoHandle;
    if (!WrittenByRun(run, id)) {
        FsClose(source);
        return FsNoHandle;
    }
    return source;
}

}  // namespace untardetail

UnpackResult UntarFile(const char* archivePath, const char* targetPath, WORD attributes, std::uint64_t headerOffset,
                       HWND progressWindow, WORD commandId, const char* memberName)
{
    using namespace untardetail;
    const FsHandle h = FsOpen(archivePath, fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return UnpackReadError;
    struct Closer {
        FsHandle h;
        ~Closer() { FsClose(h); }
    } closer{h};
    TarRun& run = RunOf(archivePath);
    if (FsFileSize64(h) < static_cast<std::int64_t>(TarBlockSize))
        return UnpackBadHeader;
    if (FsSeek64(h, static_cast<std::int64_t>(headerOffset), 0) < 0 || LastFileError != 0)
        return UnpackReadError;
    std::array<BYTE, TarBlockSize> header{};
    if (FsReadLong(h, header.data(), TarBlockSize) != TarBlockSize || LastFileError != 0)
        return UnpackBadHeader;
    const char mode0 = static_cast<char>(header[100]);
    if (!IsTarHeader(header) || !(mode0 == ' ' || (mode0 >= '0' && mode0 <= '7')))
        return UnpackBadHeader;
    const auto text = reinterpret_cast<const char*>(header.data());
    std::uint64_t size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, TarNumberField(header.data(), 124, 12)));
    const DWORD time = UnixToDosTime(TarNumberField(header.data(), 136, 12), true);

    std::string target = targetPath ? targetPath : "";
    if ((attributes & faDirectory) && (target.empty() || target.back() != '\\'))
        target += '\\';
    const std::size_t root = memberName ? UnpackRootLength(target, memberName) : 0;
    if (!target.empty() && target.back() == '\\')
        return MakeUnpackFolder(target, root, 0);
    if (header[156] == '2' && (attributes & faReparse32)) {
        // A link the caller wants as a link: made inside the root, or refused. A field filled to
        // its end may be the cut form of a longer text, which lies in a block not read here.
        const std::size_t length = strnlen(text + 157, LinkField);
        if (length == LinkField)
            return UnpackUnsafeName;
        return MakeUnpackLink(target, root, std::string_view(text + 157, length));
    }

    const bool isLink = header[156] == '1' || header[156] == '2';
    std::string linkText;
    FsHandle source = FsNoHandle;
    if (isLink) {
        const std::string link(text + 157, strnlen(text + 157, MaxLinkText - 6));
        linkText = "Link: " + link;
        const std::string name(text, strnlen(text, NameField));
        if (!IsUnsafeUnpackTarget(target, root))
            source = OpenLinkSource(run, ResolveLink(target, name, link), root);
        size = source != FsNoHandle ? static_cast<std::uint64_t>(FsFileSize64(source)) : linkText.size();
    }
    struct SourceCloser {
        FsHandle& h;
        ~SourceCloser() { if (h != FsNoHandle) FsClose(h); }
    } sourceCloser{source};

    UnpackOutput output;
    if (const UnpackResult r = output.Create(target, root, size); r != UnpackOk)
        return r;
    const PercentProgressMessage progress{progressWindow, commandId};
    (void)SendPercentMessage(progress, 0);
    PumpMessages();

    UnpackResult r = UnpackOk;
    if (!isLink)
        r = TarCopyData(h, output, size, progressWindow, commandId);
    else if (source != FsNoHandle)
        r = TarCopyData(source, output, size, progressWindow, commandId);
    else if (!output.Write(linkText.data(), linkText.size()))
        r = UnpackWriteError;
    if (r != UnpackOk)
        return r;
    output.SetTime(time);
    if (SendPercentMessage(progress, 100))
        return UnpackCancelled;
    output.SetAttributes(attributes);
    if (!output.Commit())
        return UnpackWriteError;
    // The time is on the file already (set while it was open); this marks its drive.
    SetExtractedFileTime(target.c_str(), time);
    NoteWritten(run, output.Identity());
    return UnpackOk;
}

void EndTarRun()
{
    untardetail::TarRun& run = untardetail::CurrentRun();
    run.archive.clear();
    run.written.clear();
}

UnpackResult TestTarFile(const char*, std::uint64_t, HWND, WORD, DWORD&) { return UnpackOk; }

DWORD GetTarSupportedMethods() { return 1; }

UnpackResult TarCopyData(FsHandle source, UnpackOutput& target, std::uint64_t count, HWND progressWindow,
                         WORD commandId)
{
    std::vector<BYTE> block(untardetail::CopyBlock);
    int lastPercent = -1;
    std::uint64_t copied = 0;
    bool stop = false;
    while (copied < count && !stop) {
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(block.size(), count - copied));
        const DWORD got = FsReadLong(source, block.data(), want);
        if (LastFileError != 0)
            return UnpackReadError;
        if (got != want)
            return UnpackBadHeader;   // the data ends before the member's declared size
        if (!target.Write(block.data(), got))
            return UnpackWriteError;
        copied += got;
        PumpMessages();
        stop = TarReportPercent(copied, count, progressWindow, commandId, lastPercent);
    }
    return stop ? UnpackCancelled : UnpackOk;
}

bool TarReportPercent(std::uint64_t done, std::uint64_t total, HWND progressWindow, WORD commandId, int& lastPercent)
{
    if (total == 0)
        return false;
    const int percent = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
    if (lastPercent >= 0 && lastPercent == percent)
        return false;
    lastPercent = percent;
    return SendPercentMessage({progressWindow, commandId}, static_cast<std::int16_t>(percent));
}
