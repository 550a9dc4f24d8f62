// The unpackers' target gate and output file.
#include "foundation/unpacktarget.h"

#include <sys/stat.h>

#include <vector>

#include "platform/host/hostattr.h"
#include "platform/host/hostfile.h"
#include "platform/host/hostlink.h"
#include "platform/host/hostnames.h"
#include "platform/host/hosttime.h"

// ---- file-local helpers ----

namespace unpacktargetdetail {

constexpr std::size_t MaxTarget = MAX_PATH - 1;   // 259: the program's path buffers
constexpr std::size_t MaxHostName = 255;          // NAME_MAX of the host's file systems
constexpr std::size_t DriveRootLength = 3;        // "X:\"
constexpr WORD ErrInvalidName = 123;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveAbsolute(std::string_view path)
{
    const char d = path.size() >= 3 ? path[0] : 0;
    return ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && path[1] == ':' && IsSeparator(path[2]);
}

// A component as DOS's clean-up leaves it: trailing blanks and dots dropped.
std::string_view DosCleaned(std::string_view name)
{
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.remove_suffix(1);
    return name;
}

bool IsUnsafeComponent(std::string_view name)
{
    if (name.empty() || name.size() > MaxHostName || name.find(':') != std::string_view::npos)
        return true;
    // "." and ".." clean up to nothing; so do "...", ". " and ".. ", which DOS would take as "."
    // or "..". A name of blanks and dots only is never a name of its own.
    return DosCleaned(name).empty();
}

struct Component {
    std::size_t start;
    std::string_view name;
};

// The components of a path from `from` on, split at '\' and '/'; a trailing separator is dropped.
std::vector<Component> ComponentsOf(std::string_view path, std::size_t from)
{
    std::vector<Component> out;
    if (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    std::size_t start = from;
    for (std::size_t i = from; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (i > start || i < path.size())
                out.push_back({start, path.substr(start, i - start)});
            start = i + 1;
        }
    }
    return out;
}

std::size_t EffectiveRoot(std::size_t rootLength) { return rootLength < DriveRootLength ? DriveRootLength : rootLength; }

// The gate up to the host: the check, then the target in host names below its root.
UnpackResult PassGate(std::string_view target, std::size_t rootLength, kvhost::HostPathBelow& where)
{
    using namespace unpacktargetdetail;
    if (IsUnsafeUnpackTarget(target, rootLength)) {
        LastFileError = ErrInvalidName;
        return UnpackUnsafeName;
    }
    std::string_view root = target.substr(0, EffectiveRoot(rootLength));
    // The archive's names are exact host names: a member "Index.html" is not written over an
    // "index.html" beside it. Without a known start of those names (0) the walk finds the names
    // as the host model does, so the user's folder is still found as typed.
    where = kvhost::ResolveBelow(root, target, rootLength >= DriveRootLength);
    if (where.error != 0) {
        LastFileError = where.error;
        return UnpackWriteError;
    }
    return UnpackOk;
}

// A refusal of the walk (a link on the way, a name the host cannot take) or a plain failure.
UnpackResult WalkResult(WORD error)
{
    LastFileError = error;
    if (error == 0)
        return UnpackOk;
    return error == kvhost::kErrLinkInTheWay || error == ErrInvalidName ? UnpackUnsafeName : UnpackWriteError;
}

}  // namespace unpacktargetdetail

// ---- the check ----

bool IsUnsafeMemberPath(std::string_view path)
{
    using namespace unpacktargetdetail;
    if (path.empty() || IsSeparator(path.front()))
        return true;
    const auto parts = ComponentsOf(path, 0);
    for (const Component& c : parts) {
        if (IsUnsafeComponent(c.name))
            return true;
    }
    return parts.empty();
}

bool IsUnsafeUnpackTarget(std::string_view target, std::size_t rootLength)
{
    using namespace unpacktargetdetail;
    const std::size_t root = EffectiveRoot(rootLength);
    if (target.size() > MaxTarget || !IsDriveAbsolute(target) || root >= target.size())
        return true;
    // The archive's names start right behind a separator. Every name of the path passes the
    // check, the caller's folder too: no caller is trusted to hand over a clean one.
    if (!IsSeparator(target[root - 1]))
        return true;
    return IsUnsafeMemberPath(target.substr(DriveRootLength));
}

std::size_t UnpackRootLength(std::string_view target, std::string_view memberName, bool wholeName)
{
    using namespace unpacktargetdetail;
    if (!IsDriveAbsolute(target))
        return 0;
    const auto ours = ComponentsOf(target, DriveRootLength);
    const auto theirs = ComponentsOf(memberName, 0);
    std::size_t shared = 0;
    while (shared < ours.size() && shared < theirs.size() &&
           kvhost::SameNameNoCase(ours[ours.size() - 1 - shared].name, theirs[theirs.size() - 1 - shared].name))
        ++shared;
    if (shared == 0 || (wholeName && shared != theirs.size()))
        return 0;
    return ours[ours.size() - shared].start;
}

// ---- the output file ----

UnpackResult UnpackOutput::Create(std::string_view target, std::size_t rootLength, std::uint64_t declaredSize)
{
    using namespace unpacktargetdetail;
    Discard();
    declared_ = declaredSize;
    written_ = 0;
    over_ = false;
    kvhost::HostPathBelow where;
    if (const UnpackResult r = PassGate(target, rootLength, where); r != UnpackOk)
        return r;
    if (where.below.empty())
        return WalkResult(ErrInvalidName);
    kvhost::FolderHandle folder;
    const std::span<const std::string> folders(where.below.data(), where.below.size() - 1);
    if (const UnpackResult r = WalkResult(kvhost::OpenFolderBelow(where.root, folders, true, folder)); r != UnpackOk)
        return r;
    const WORD error = file_.Create(std::move(folder), where.below.back());
    LastFileError = error;
    return error == 0 ? UnpackOk : UnpackWriteError;
}

bool UnpackOutput::Write(const void* data, std::size_t count)
{
    std::size_t fits = count;
    if (declared_ - written_ < count) {
        fits = static_cast<std::size_t>(declared_ - written_);
        over_ = true;
    }
    if (fits > 0) {
        LastFileError = file_.Write(data, fits);
        if (LastFileError != 0)
            return false;
        written_ += fits;
    }
    return !over_;
}

bool UnpackOutput::CopyFrom(int fromFd, std::uint64_t count, std::uint64_t& done)
{
    LastFileError = CopyFromBeside(fromFd, count, done);
    return LastFileError == 0 && !over_;
}

WORD UnpackOutput::CopyFromBeside(int fromFd, std::uint64_t count, std::uint64_t& done)
{
    std::uint64_t fits = count;
    if (declared_ - written_ < count) {
        fits = declared_ - written_;
        over_ = true;
    }
    done = 0;
    const WORD error = fits > 0 ? file_.CopyFrom(fromFd, fits, done) : WORD(0);
    written_ += done;
    return error;
}

bool UnpackOutput::WriteZeros(std::uint64_t count)
{
    std::uint64_t fits = count;
    if (declared_ - written_ < count) {
        fits = declared_ - written_;
        over_ = true;
    }
    if (fits > 0) {
        LastFileError = file_.WriteHole(fits);
        if (LastFileError != 0)
            return false;
        written_ += fits;
    }
    return !over_;
}

bool UnpackOutput::Flush()
{
    LastFileError = file_.Flush();
    return LastFileError == 0;
}

void UnpackOutput::SetTime(DWORD dosDateTime)
{
    if (dosDateTime != 0)
        (void)file_.SetLastWriteTime(kvhost::FileTimeOfDosDateTime(dosDateTime));
}

bool UnpackOutput::Commit()
{
    LastFileError = file_.Commit();
    return LastFileError == 0;
}

void UnpackOutput::KeepPartial()
{
    (void)file_.CommitIfAbsent();
}

// ---- folders and link sources ----

UnpackResult MakeUnpackFolder(std::string_view target, std::size_t rootLength, WORD attributes)
{
    using namespace unpacktargetdetail;
    kvhost::HostPathBelow where;
    if (const UnpackResult r = PassGate(target, rootLength, where); r != UnpackOk)
        return r;
    kvhost::FolderHandle folder;
    if (const UnpackResult r = WalkResult(kvhost::OpenFolderBelow(where.root, where.below, true, folder)); r != UnpackOk)
        return r;
    const DWORD kept = attributes & (kvhost::kAttrHidden | kvhost::kAttrSystem | kvhost::kAttrArchive);
    if (kept != 0 && !where.below.empty())
        (void)kvhost::SetAttributesOfDescriptor(folder.Fd(), where.below.back(), kept);
    return UnpackOk;
}

bool IsUnsafeLinkText(std::string_view text, std::size_t depth)
{
    if (text.empty() || text.front() == '/' || text.size() > kvhost::kMaxLinkText ||
        text.find('\0') != std::string_view::npos)
        return true;
    std::size_t climbs = 0;
    bool descended = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(start, end - start);
        if (part == "..") {
            if (descended || ++climbs > depth)
                return true;
        } else if (!part.empty() && part != ".") {
            descended = true;
        }
        start = end + 1;
    }
    return false;
}

UnpackResult MakeUnpackLink(std::string_view target, std::size_t rootLength, std::string_view text)
{
    using namespace unpacktargetdetail;
    kvhost::HostPathBelow where;
    if (const UnpackResult r = PassGate(target, rootLength, where); r != UnpackOk)
        return r;
    if (where.below.empty())
        return WalkResult(ErrInvalidName);
    // Without a known root only the member's own folder counts as inside.
    const std::size_t depth = rootLength >= DriveRootLength ? where.below.size() - 1 : 0;
    if (IsUnsafeLinkText(text, depth))
        return WalkResult(ErrInvalidName);
    kvhost::FolderHandle folder;
    const std::span<const std::string> folders(where.below.data(), where.below.size() - 1);
    if (const UnpackResult r = WalkResult(kvhost::OpenFolderBelow(where.root, folders, true, folder)); r != UnpackOk)
        return r;
    const WORD error = kvhost::PlaceLinkAt(folder, where.below.back(), std::string(text));
    LastFileError = error;
    return error == 0 ? UnpackOk : UnpackWriteError;
}

FsHandle OpenUnpackedFile(std::string_view path, std::size_t rootLength, kvhost::FileIdentity& identity,
                          UnpackResult& result)
{
    using namespace unpacktargetdetail;
    kvhost::HostPathBelow where;
    result = PassGate(path, rootLength, where);
    if (result != UnpackOk)
        return FsNoHandle;
    WORD error = 0;
    const int fd = kvhost::OpenFileBelow(where.root, where.below, error);
    if (fd < 0) {
        result = WalkResult(error) == UnpackUnsafeName ? UnpackUnsafeName : UnpackReadError;
        LastFileError = error;
        return FsNoHandle;
    }
    struct stat st {};
    (void)::fstat(fd, &st);
    identity = kvhost::FileIdentity{st.st_dev, st.st_ino};
    kvhost::OpenRequest read;
    read.read = true;
    read.shareWrite = false;
    if (!kvhost::AdoptHostFile(fd, read, error)) {
        LastFileError = error;
        result = UnpackReadError;
        return FsNoHandle;
    }
    LastFileError = 0;
    return static_cast<FsHandle>(fd);
}
