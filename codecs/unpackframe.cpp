// The common frame of UNARJFILE and UNLZHFILE.
#include "codecs/unpackframe.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/arjdecode.h"
#include "codecs/decodeio.h"
#include "codecs/libpump.h"
#include "codecs/lzhdecode.h"
#include "foundation/checksum.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "foundation/unpacktarget.h"
#include "platform/win16/ticks.h"

namespace kvcodecs {

// ---- state ----
namespace {

FormatState arjState;
FormatState lzhState;
DWORD (*tickSource)() = nullptr;
void (*pumpHook)() = nullptr;

DWORD Now()
{
    return tickSource ? tickSource() : GetTickCount();
}

// The archive through the file-system layer.
class FileInput final : public DecodeInput {
public:
    explicit FileInput(FsHandle h) : h_(h) {}
    std::int64_t Read(std::span<std::uint8_t> buffer) override
    {
        const DWORD got = FsReadLong(h_, buffer.data(), static_cast<DWORD>(buffer.size()));
        return LastFileError != 0 ? -1 : static_cast<std::int64_t>(got);
    }
    bool Seek(std::uint64_t position) override
    {
        return FsSeek64(h_, static_cast<std::int64_t>(position), 0) ==
               static_cast<std::int64_t>(position);
    }
    std::uint64_t Tell() override { return static_cast<std::uint64_t>(FsTell64(h_)); }

private:
    FsHandle h_;
};

// The member's output through the unpackers' gate (foundation/unpacktarget.h). The decoders hand
// over one window at a time (4 or 8 KiB); they are gathered into pieces of kGatherBytes, so that a
// large member takes a few system calls rather than one per window. A failed write is reported by
// the next Write and by Finish, which passes on what is gathered.
class GateOutput final : public DecodeOutput {
public:
    static constexpr std::size_t kGatherBytes = 64 * 1024;

    explicit GateOutput(UnpackOutput& out) : out_(out) { gathered_.reserve(kGatherBytes); }
    bool Write(std::span<const std::uint8_t> data) override
    {
        if (!ok_)
            return false;
        if (gathered_.size() + data.size() > kGatherBytes && !Finish())
            return false;
        if (data.size() >= kGatherBytes)
            return ok_ = out_.Write(data.data(), data.size());
        gathered_.insert(gathered_.end(), data.begin(), data.end());
        return true;
    }
    // Writes what is gathered; false after any failed write.
    bool Finish()
    {
        if (ok_ && !gathered_.empty())
            ok_ = out_.Write(gathered_.data(), gathered_.size());
        gathered_.clear();
        return ok_;
    }

private:
    UnpackOutput& out_;
    std::vector<std::uint8_t> gathered_;
    bool ok_ = true;
};

// Records the activity tick, then dispatches what is pending.
void LetMessagesRunFor(FormatState& st)
{
    st.lastActivity = Now();
    if (st.lastActivity == 0)
        st.lastActivity = 1;  // 0 means "never"
    if (pumpHook)
        pumpHook();
    LetMessagesRun(st.progressWindow);
}

// Sends a percentage to the progress window (or polls the stop key); true when asked to stop.
bool ReportPercent(FormatState& st, std::int16_t percent)
{
    if (st.progressWindow != 0) {
        std::int16_t word = percent;
        return SendPercentWord(st.progressWindow, st.commandId, word);
    }
    return st.commandId != 0 && StopKeyHeld(st.commandId);
}

// After each block read: messages, then the percentage when it changed.
class FrameWatcher final : public DecodeWatcher {
public:
    explicit FrameWatcher(FormatState& st) : st_(st) {}
    bool BlockRead(std::uint64_t done, std::uint64_t total) override
    {
        LetMessagesRunFor(st_);
        const std::uint64_t p = total == 0 || done >= total ? 100 : done * 100 / total;
        const auto percent = static_cast<std::int16_t>(p);
        if (st_.progressWindow == 0) {
            if (st_.commandId != 0 && StopKeyHeld(st_.commandId))
                st_.cancel = 1;
        } else if (percent != st_.lastPercent) {
            st_.lastPercent = percent;
            if (ReportPercent(st_, percent))
                st_.cancel = 1;
        }
        return st_.cancel != 0;
    }

private:
    FormatState& st_;
};

// Clears the format's busy flag on every way out.
class BusyScope {
public:
    explicit BusyScope(FormatState& st) : st_(st) { st_.busy = 1; }
    ~BusyScope() { st_.busy = 0; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    FormatState& st_;
};

// Closes a file handle of the layer on every way out unless released.
class FileScope {
public:
    explicit FileScope(FsHandle h) : h_(h) {}
    ~FileScope() { Close(); }
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;
    void Close()
    {
        if (h_ != FsNoHandle)
            FsClose(h_);
        h_ = FsNoHandle;
    }
    [[nodiscard]] FsHandle Get() const { return h_; }

private:
    FsHandle h_;
};

bool BusyRefuses(FormatState& st)
{
    if (!st.busy)
        return false;
    const auto idle = static_cast<std::int32_t>(Now() - st.lastActivity);
    if (st.lastActivity != 0 && std::abs(static_cast<std::int64_t>(idle)) > kBusyTimeout) {
        st.busy = 0;  // the running call is taken for dead
        return false;
    }
    return true;
}

UnpackResult ReadHeader(ArchiveFormat format, DecodeInput& in, std::uint64_t offset, bool dir,
                        MemberInfo& m)
{
    return format == ArchiveFormat::Arj ? ArjReadHeader(in, offset, dir, m)
                                        : LzhReadHeader(in, offset, dir, m);
}

UnpackResult DecodeMember(ArchiveFormat format, DecodeInput& in, DecodeOutput& out,
                          DecodeWatcher& watcher, const MemberInfo& m, std::uint32_t& crc)
{
    return format == ArchiveFormat::Arj ? ArjDecodeMember(in, out, watcher, m, crc)
                                        : LzhDecodeMember(in, out, watcher, m, crc);
}

// Where the archive's names begin in the target: the library trusts no caller, so only a target
// that ends with the member's whole stored path (as the listing shows it) counts the folder
// before that path as the user's; any other target trusts only its drive's root.
std::size_t RootOfTarget(const std::string& target, const MemberInfo& m)
{
    return m.name.empty() ? 0 : UnpackRootLength(target, m.name, true);
}

// Steps 6 to 8 for a file member: decode, time, CRC, the final 100 %, then the output replaces
// the target in one rename, or is dropped and the target stays as it was.
UnpackResult DecodeToOutput(ArchiveFormat format, FormatState& st, FileScope& archive,
                            UnpackOutput& output, const MemberInfo& m)
{
    FileInput in(archive.Get());
    GateOutput out(output);
    FrameWatcher watcher(st);
    std::uint32_t crc = 0;
    UnpackResult r = DecodeMember(format, in, out, watcher, m, crc);
    if (!out.Finish() && r == UnpackOk)
        r = UnpackWriteError;
    archive.Close();
    if (output.OverDeclaredSize())
        r = UnpackBadHeader;
    // Data that ends before the declared size is a broken member, whatever its CRC says.
    if (r == UnpackOk && output.Written() < m.originalSize)
        r = UnpackBadHeader;
    output.SetTime(m.dosDateTime);
    if (r == UnpackOk && m.hasCrc && crc != m.crc)
        r = UnpackCrcError;
    if (r == UnpackOk && st.progressWindow != 0 && ReportPercent(st, 100))
        r = UnpackCancelled;
    if (r == UnpackOk && !output.Commit())
        r = UnpackWriteError;
    if (r != UnpackOk)
        output.Discard();
    return r;
}

}  // namespace

// ---- public functions ----

FormatState& StateOf(ArchiveFormat format)
{
    return format == ArchiveFormat::Arj ? arjState : lzhState;
}

UnpackResult ExtractMember(ArchiveFormat format, const char* archiveName, const char* target,
                           WORD flags, std::uint64_t headerOffset, HWND progressWindow,
                           WORD commandId)
{
    FormatState& st = StateOf(format);
    if (BusyRefuses(st))
        return UnpackBusy;
    BusyScope busy(st);
    st.cancel = 0;
    st.lastActivity = 0;  // "never" until this call lets messages run

    FileScope archive(FsOpen(archiveName, fmOpenRead | fmShareDenyWrite));
    if (LastFileError != 0)
        return UnpackReadError;
    FileInput in(archive.Get());
    MemberInfo m;
    if (UnpackResult r = ReadHeader(format, in, headerOffset, flags & kMemberIsDirectory, m);
        r != UnpackOk)
        return r;

    if (target == nullptr)
        return UnpackWriteError;
    std::string outName = target;
    if (m.directory && (outName.empty() || outName.back() != '\\'))
        outName += '\\';
    const std::size_t root = RootOfTarget(outName, m);
    if (m.directory)
        return MakeUnpackFolder(outName, root, 0);
    UnpackOutput output;
    if (const UnpackResult r = output.Create(outName, root, m.originalSize); r != UnpackOk)
        return r;

    st.progressWindow = progressWindow;
    st.commandId = commandId;
    st.lastPercent = 0;
    LetMessagesRunFor(st);
    // A stop answered to 0 % ends the decoding at its first block read.
    if (progressWindow != 0 && ReportPercent(st, 0))
        st.cancel = 1;
    return DecodeToOutput(format, st, archive, output, m);
}

void StartArjLzhLibrary()
{
    // The foundation units the library has its own copies of, in the program's start order; the
    // start-up settings stop after the version flags inside a library.
    InitGeneralHelpers();
    InitCall32();
    BindWin32Functions();
    InitStartupEnvironment(true);
    InitChecksumUnit();
    // The LZH module: long names where the 32-bit functions are there, and the CRC-16 table.
    FsSetLongNameMode(true);
    (void)MakeCrc16Table();
}

void SetFrameTickSource(DWORD (*ticks)())
{
    tickSource = ticks;
}
void SetFramePumpHook(void (*hook)())
{
    pumpHook = hook;
}

}  // namespace kvcodecs
