// The TAR unpacker.
//
// Header (512 bytes): name 0-99, mode 100-107, size 124-135 and mtime 136-147 in octal,
// checksum 148-155, type flag 156 ('1' hard link, '2' symbolic link, '5' directory), link name
// 157-256, ustar prefix 345-499. The member's data follow in 512-byte blocks.
#include "archive/untar.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "archive/arcfallback.h"
#include "archive/tardir.h"
#include "archive/arctype.h"
#include "archive/unpackout.h"
#include "foundation/checksum.h"
#include "archive/unzip.h"

namespace untardetail {

constexpr std::size_t CopyBlock = 32768;
constexpr std::size_t MaxLinkText = 105;      // "Link: " and up to 99 characters
constexpr std::size_t NameField = 99;

// The link's output: the file it names when that lies inside the extraction, else nothing.
// The part the link target and the member name share up to a '/' is the folder both sit in;
// the member's output path, less the member's remaining folders and its name, is that folder.
// The folder the extraction writes into: the output path less the member's own path when it
// ends with it, else the output's folder. A resolved link must stay below it.
std::string ExtractionRoot(const std::string& output, const std::string& member)
{
    std::string tail = member;
    std::replace(tail.begin(), tail.end(), '/', '\\');
    if (output.size() > tail.size() + 1 && output[output.size() - tail.size() - 1] == '\\' &&
        output.compare(output.size() - tail.size(), tail.size(), tail) == 0)
        return output.substr(0, output.size() - tail.size() - 1);
    return output.substr(0, output.find_last_of('\\') == std::string::npos ? 0 : output.find_last_of('\\'));
}

std::string ResolveLink(const std::string& output, const std::string& member, const std::string& link)
{
    // A link that is absolute, climbs with "..", or names a drive would leave the extraction.
    if (link.empty() || link[0] == '/' || link.find(':') != std::string::npos || IsUnsafeTargetPath(link.c_str()))
        return {};
    std::size_t shared = 0;
    while (shared < link.size() && shared < member.size() && link[shared] == member[shared])
        ++shared;
    const std::size_t lastSlash = link.substr(0, shared).find_last_of('/');
    const std::size_t restStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
    const std::string memberRest = member.substr(restStart);
    const auto up = static_cast<std::size_t>(std::count(memberRest.begin(), memberRest.end(), '/')) + 1;
    // Without a shared folder the base is the member's own folder.
    std::string base = output;
    const std::size_t drop = lastSlash == std::string::npos ? 1 : up;
    for (std::size_t i = 0; i < drop; ++i) {
        const std::size_t cut = base.find_last_of('\\');
        if (cut == std::string::npos)
            return {};
        base.erase(cut);
    }
    std::string rest = link.substr(restStart);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    const std::string root = ExtractionRoot(output, member);
    if (base.size() < root.size() || base.compare(0, root.size(), root) != 0 ||
        (base.size() > root.size() && base[root.size()] != '\\'))
        return {};
    return base + '\\' + rest;
}

}  // namespace untardetail

UnpackResult UntarFile(const char* archivePath, const char* targetPath, WORD attributes, std::uint64_t headerOffset,
                       HWND progressWindow, WORD commandId)
{
    using namespace untardetail;
    const FsHandle h = FsOpen(archivePath, fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return UnpackReadError;
    struct Closer {
        FsHandle h;
        ~Closer() { FsClose(h); }
    } closer{h};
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
    const DWORD time = arcfb::UnixToDosTime(TarNumberField(header.data(), 136, 12), true);

    std::string target = targetPath;
    if ((attributes & faDirectory) && (target.empty() || target.back() != '\\'))
        target += '\\';
    if (IsUnsafeTargetPath(target.c_str()))
        return UnpackBadHeader;
    const bool isLink = header[156] == '1' || header[156] == '2';
    std::string linkText, memberName;
    if (isLink) {
        const std::string link(text + 157, strnlen(text + 157, MaxLinkText - 6));
        linkText = "Link: " + link;
        memberName.assign(text, strnlen(text, NameField));
        size = linkText.size();
    }
    if (target.back() == '\\') {
        (void)CreatePathDirs(target.c_str(), true);
        return LastFileError == 0 ? UnpackOk : UnpackWriteError;
    }
    UnpackOutput output;
    if (!output.Create(target.c_str()))
        return UnpackWriteError;
    const PercentProgressMessage progress{progressWindow, commandId};
    (void)SendPercentMessage(progress, 0);
    PumpMessages();

    UnpackResult r = UnpackOk;
    if (!isLink) {
        r = TarCopyData(h, output, size, progressWindow, commandId);
    } else {
        const std::string resolved = ResolveLink(target, memberName, linkText.substr(6));
        const FsHandle source = resolved.empty() ? FsNoHandle : FsOpen(resolved.c_str(), fmOpenRead);
        if (!resolved.empty() && LastFileError == 0) {
            r = TarCopyData(source, output, static_cast<std::uint64_t>(FsFileSize64(source)), progressWindow, commandId);
            FsClose(source);
        } else if (!output.Write(linkText.data(), linkText.size())) {
            r = UnpackWriteError;
        }
    }
    if (time != 0)
        output.SetTime(time);
    output.Close();
    if (r != UnpackOk)
        return r;
    if (SendPercentMessage(progress, 100))
        return UnpackCancelled;
    if (!output.Commit())
        return UnpackWriteError;
    // FIXME: SetExtractedFileTime(target, time) once the foundation has it.
    FsSetAttr(target.c_str(), attributes);
    return UnpackOk;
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
        if (LastFileError != 0 || got != want)
            return UnpackReadError;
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
