#include "tools/splitfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/langunit.h"
#include "foundation/regularfile.h"
#include "foundation/sourceclash.h"
#include "foundation/unpacktarget.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hostpath.h"
#include "tools/partcopy.h"
#include "tools/toolpaths.h"

// ---- constants ----

namespace {

constexpr int MaxParts = 999;
// The most whole parts held open (two descriptors each) until the set is complete.
constexpr std::size_t kHeldParts = 400;
constexpr std::int64_t SmallestPart = 10;
constexpr std::size_t EraseListRoom = 511;
// The erase question: its text before the list, and the room of the whole text.
constexpr WORD TextEraseTarget = 1290;
constexpr std::size_t EraseQuestionRoom = 511;

bool HasLowerCase(const std::string& s)
{
    for (const char c : s)
        if (c >= 'a' && c <= 'z')
            return true;
    return false;
}

bool IsRemovable(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' && FsPathDriveType(path.c_str()) == kvhost::kDriveRemovable;
}

} // namespace

// ---- names and texts ----

std::string TSplitFile::NumberedName(const std::string& partName, int n)
{
    std::string s = partName;
    char digits[4];
    if (n < 0)
        std::strcpy(digits, HasLowerCase(tools::FileNameOf(s.substr(0, s.size() - 4))) ? "crc" : "CRC");
    else
        std::snprintf(digits, sizeof digits, "%03d", n % 1000);
    s.replace(s.size() - 3, 3, digits);
    return s;
}

std::string TSplitFile::FirstPartName(const std::string& folder, const std::string& input)
{
    return tools::WithBackslash(folder) + tools::WithExtension(tools::FileNameOf(input), ".001");
}

std::string SplitDescriptorText(const std::string& fileName, std::uint64_t size, std::uint32_t crc)
{
    char line[64];
    std::snprintf(line, sizeof line, "%llu\r\ncrc32=%08X\r\n", static_cast<unsigned long long>(size), crc);
    return "filename=" + fileName + "\r\nsize=" + line;
}

// ---- the run ----

struct TSplitFile::Run {
    Run(TSplitFile& t, EngineRun& q) : tool(t), questions(q) {}

    TSplitFile& tool;
    EngineRun& questions;
    RegularInputFile input;
    ReadSources source;   // the file being split: no part and no descriptor is written over it
    std::uint64_t size = 0;
    std::uint64_t done = 0;    // bytes copied
    std::uint64_t queued = 0;  // bytes handed to the copies (all copied when they go one by one)
    std::int64_t requested = 0;
    std::string partName;
    std::unique_ptr<UnpackOutput> part = std::make_unique<UnpackOutput>();
    // Whole parts not yet put in place: on a fixed disk every part takes its name only when the
    // whole set is written, so a failed split (a full disk) leaves the old set as it was.
    std::vector<std::unique_ptr<UnpackOutput>> finished;
    bool partOpen = false;
    bool removable = false;
    bool aborted = false;
    int lastPercent = 0;
    // On a fixed disk the parts are copied beside the loop (nullptr: one by one). Last: it ends,
    // stopping its copies, before the parts they write are dropped.
    std::unique_ptr<tools::PartCopies> copies;

    std::string FileName() const { return tools::FileNameOf(partName); }

    void Progress()
    {
        int percent = size == 0 ? 0 : static_cast<int>(done * 100 / size);
        if (percent > 100)
            percent = 100;
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        if (questions.Progress(percent))
            aborted = true;
    }

    void Status(ToolState state, const std::string& out)
    {
        if (tool.OnStatusMessage)
            tool.OnStatusMessage(state, tool.InputName, out);
    }

    // Closes the current part. A whole part waits for the rest of the set on a fixed disk (up to
    // kHeldParts of them, each an open file); on a removable one, whose disks go, it takes its
    // name at once. A cut one (an error or abort) is dropped on a fixed disk, and on a removable
    // one takes its name only where nothing stood, so an existing file is never replaced by a
    // partial part.
    SplitResult ClosePart(bool whole)
    {
        if (!partOpen)
            return SplitResult::Done;
        partOpen = false;
        if (whole && !removable && (finished.size() < kHeldParts || copies != nullptr)) {
            finished.push_back(std::move(part));
            part = std::make_unique<UnpackOutput>();
            return SplitResult::Done;
        }
        if (whole)
            return PlaceFinished() && part->Commit() ? SplitResult::Done : SplitResult::WriteError;
        if (removable)
            part->KeepPartial();
        else
            part->Discard();
        return SplitResult::Done;
    }

    // Puts the waiting parts in place, in their order.
    bool PlaceFinished()
    {
        bool ok = true;
        for (const std::unique_ptr<UnpackOutput>& p : finished)
            ok = p->Commit() && ok;
        finished.clear();
        return ok;
    }

    // The next disk, or another folder: the new name keeps the part's file name when it names a
    // folder, and the output folder follows it.
    bool AskNextLocation(int number)
    {
        std::string path = partName;
        NextDiskQuestion q;
        q.caption = "Split";
        q.prompt = "Please insert next disk, or give different location:";
        q.disk = number;
        if (!questions.NextDisk(q, &path))
            return false;
        if (path != partName) {
            if (FsIsDirectory(path.c_str()))
                path = tools::WithBackslash(path) + FileName();
            partName = path;
            tool.OutputPath = tools::FolderOf(path);
        }
        return true;
    }

    // Free space of the target from the file system, 64-bit (no 2 TiB clamp of 512-byte blocks).
    std::int64_t FreeBytes() const
    {
        std::int64_t freeBytes = 0, totalBytes = 0;
        if (!FsDiskSpace(tool.OutputPath.c_str(), freeBytes, totalBytes))
            return static_cast<std::int64_t>(FsDiskFreeBlocks(tool.OutputPath.c_str())) * 512;
        return freeBytes / 512 * 512;
    }

    ErrorAnswer AskToErase(const std::string& names);
    SplitResult Wipe();
    SplitResult OpenPart(int number, std::int64_t& length, bool first);
    SplitResult CopyPart(std::int64_t length, DWORD& crc, std::vector<BYTE>& buffer);
    SplitResult FinishCopies(DWORD& crc);
    // The progress of the copies beside the loop: every byte they have copied.
    tools::PartCopyProgress CopiesProgress()
    {
        return [this](std::uint64_t copied) {
            done = copied;
            Progress();
            return aborted;
        };
    }
    SplitResult Go();
};

SplitResult TSplitFile::Run::OpenPart(int number, std::int64_t& length, bool first)
{
    if (SplitResult r = ClosePart(true); r != SplitResult::Done)
        return r;
    partName = NumberedName(partName, number);
    // A later part that does not fit asks for the next disk; a new disk is wiped when asked to.
    // The same disk is never wiped again: that would erase the parts this run just wrote.
    const std::int64_t need = (length + 511) / 512 * 512;
    if (!first && removable && FreeBytes() < need) {
        do {
            if (!AskNextLocation(number))
                return SplitResult::Aborted;
        } while (FreeBytes() <= 0 && !tool.WipeTarget);
        if (tool.WipeTarget && Wipe() != SplitResult::Done)
            return SplitResult::TargetNotErased;
    }
    for (;;) {
        if (FsPathKind(partName.c_str()) != 0) {
            // A part named like the file being split (x.001 split into its own folder) would
            // replace it: the split stops before that part is written.
            if (RefuseWriteOverSource(questions, partName, source))
                return SplitResult::Aborted;
            OverwriteQuestion q;
            q.target = partName;
            q.source = tool.InputName;
            q.newSize = static_cast<std::uint64_t>(length);
            const OverwriteAnswer a = questions.Overwrite(q);
            if (a != OverwriteAnswer::Overwrite && a != OverwriteAnswer::OverwriteAll)
                return SplitResult::Aborted;
        }
        const std::string folder = tools::FolderOf(partName);
        if (part->Create(partName, folder.size()) == UnpackOk)
            break;
        if (!AskNextLocation(number))
            return SplitResult::Aborted;
    }
    partOpen = true;
    part->SetAttributes(faArchive);
    // The part fits the room left on its disk (less what the copies still write); a disk without
    // any room takes nothing.
    const std::int64_t room = FreeBytes() - static_cast<std::int64_t>(copies != nullptr ? copies->Pending() : 0);
    if (room <= 0)
        return SplitResult::WriteError;
    if ((length + 511) / 512 * 512 > room)
        length = room;
    Status(ToolState::Working, partName);
    return SplitResult::Done;
}

namespace {

// A stopped copy is no result of its own: the run's abort flag tells it.
SplitResult ResultOf(tools::PartCopyResult r)
{
    switch (r) {
    case tools::PartCopyResult::ReadError:
        return SplitResult::ReadError;
    case tools::PartCopyResult::WriteError:
        return SplitResult::WriteError;
    default:
        return SplitResult::Done;
    }
}

} // namespace

SplitResult TSplitFile::Run::CopyPart(std::int64_t length, DWORD& crc, std::vector<BYTE>& buffer)
{
    if (aborted)
        return SplitResult::Done;
    const std::uint64_t before = queued;
    queued += static_cast<std::uint64_t>(length);
    if (copies != nullptr)
        return ResultOf(copies->Add(before, static_cast<std::uint64_t>(length), *part, CopiesProgress()));
    const auto step = [&](std::uint64_t copied) {
        done = before + copied;
        Progress();
        return aborted;
    };
    return ResultOf(tools::CopyPartWithCrc(input.Handle(), before, static_cast<std::uint64_t>(length), *part, buffer, crc, step));
}

SplitResult TSplitFile::Run::FinishCopies(DWORD& crc)
{
    if (copies == nullptr)
        return SplitResult::Done;
    const SplitResult r = ResultOf(copies->Finish(crc, CopiesProgress()));
    copies.reset();  // every copy has ended: its part may be closed or dropped now
    return r;
}

SplitResult TSplitFile::Run::Go()
{
    tool.OutputPath = tools::WithBackslash(tool.OutputPath);
    if (!FsIsDirectory(tool.OutputPath.c_str()))
        return SplitResult::InvalidTarget;
    removable = IsRemovable(tool.OutputPath);
    if (tool.WipeTarget && removable && Wipe() != SplitResult::Done)
        return SplitResult::TargetNotErased;
    if (tool.BytesPerFile < SmallestPart)
        tool.BytesPerFile = SmallestPart;
    requested = tool.BytesPerFile;
    partName = FirstPartName(tool.OutputPath, tool.InputName);
    std::int64_t firstSize = requested;
    if (removable) {
        std::int64_t room = FreeBytes();
        if (FsPathKind(partName.c_str()) == 1) {
            std::error_code ec;
            const std::int64_t cluster = std::max<DWORD>(FsClusterSize(partName.c_str()), 512);
            room += (static_cast<std::int64_t>(std::filesystem::file_size(kvhost::HostPathOf(partName).value_or(""), ec)) + cluster - 1) / cluster * cluster;
        }
        if (room > 0 && room < (requested + 511) / 512 * 512)
            firstSize = room / 512 * 512;
    }
    // The part count: the first part (perhaps smaller) and the rest at the requested size.
    const std::uint64_t rest = size > static_cast<std::uint64_t>(firstSize) ? size - firstSize : 0;
    const std::uint64_t parts = 1 + (rest + requested - 1) / requested;
    if (parts > MaxParts)
        return SplitResult::TooManyParts;

    std::vector<BYTE> buffer; // sized by the copy when the bytes pass through memory
    DWORD crc = 0xFFFFFFFFu;
    // Every part of a fixed disk is held until the set is whole, so they may be copied at once.
    if (!removable && parts <= kHeldParts)
        copies = tools::PartCopies::Start(input.Handle(), size, crc);
    int number = 1;
    do {
        std::int64_t length = static_cast<std::int64_t>(std::min<std::uint64_t>(size - queued, number == 1 ? firstSize : requested));
        if (SplitResult r = OpenPart(number, length, number == 1); r != SplitResult::Done)
            return r;
        if (SplitResult r = CopyPart(length, crc, buffer); r != SplitResult::Done) {
            copies.reset();
            ClosePart(false);
            return r;
        }
        ++number;
    } while (queued < size && !aborted && number <= MaxParts);
    if (SplitResult r = FinishCopies(crc); r != SplitResult::Done) {
        ClosePart(false);
        return r;
    }
    if (aborted)
        ClosePart(false);

    // The descriptor takes the same free-space and next-disk rules as a part.
    std::int64_t descriptorLength = 512;
    if (SplitResult r = OpenPart(-1, descriptorLength, false); r != SplitResult::Done)
        return r;
    const std::string text = SplitDescriptorText(tools::FileNameOf(tool.InputName), size, crc ^ 0xFFFFFFFFu);
    if (!part->Write(text.data(), text.size()))
        return SplitResult::WriteError;
    if (SplitResult r = ClosePart(true); r != SplitResult::Done)
        return r;
    if (aborted) {
        finished.clear();  // a stopped split puts nothing of its set in place
        return SplitResult::Aborted;
    }
    return PlaceFinished() ? SplitResult::Done : SplitResult::WriteError;
}

SplitResult TSplitFile::Execute(EngineRun& questions)
{
    if (InputName.empty())
        return SplitResult::CannotOpenInput;
    if (OutputPath.empty())
        return SplitResult::NoOutputPath;
    Run run(*this, questions);
    if (!run.input.Open(InputName))
        return SplitResult::CannotOpenInput;
    run.source.Add(InputName);
    run.size = static_cast<std::uint64_t>(FsFileSize64(run.input.Handle()));
    (void)questions.Progress(0);
    const SplitResult result = run.Go();
    run.copies.reset();
    run.ClosePart(false);
    (void)questions.Progress(0);
    run.Status(ToolState::Idle, "");
    return result;
}

// ---- the target wipe ----

namespace {

// The entries of a folder (files and folders, hidden ones too), folders in square brackets.
std::string ListEntries(const std::string& folder)
{
    std::string list;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(kvhost::HostPathOf(folder).value_or(""), ec)) {
        const std::string name = e.path().filename().string();
        const bool dir = e.is_directory(ec) && !e.is_symlink(ec);
        if (!list.empty())
            list += ", ";
        list += dir ? "[" + name + "]" : name;
        if (list.size() > EraseListRoom) {
            list.resize(EraseListRoom);
            break;
        }
    }
    return list;
}

// Deletes everything below a host folder, never through a link and never onto another device.
bool EraseBelow(const std::filesystem::path& folder, dev_t device)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const auto status = e.symlink_status(ec);
        if (std::filesystem::is_directory(status)) {
            struct stat st {};
            if (lstat(e.path().c_str(), &st) != 0 || st.st_dev != device)
                return false;
            if (!EraseBelow(e.path(), device) || !std::filesystem::remove(e.path(), ec))
                return false;
        } else if (!std::filesystem::remove(e.path(), ec)) {
            return false;
        }
    }
    return !ec;
}

} // namespace

// The erase question of a removable target, with the entries on it. Asked every time, never
// settled by an earlier "skip all": Yes (Skip) erases, No (Retry) lists again, Cancel gives up.
ErrorAnswer TSplitFile::Run::AskToErase(const std::string& names)
{
    ErrorQuestion q(FileProblem::Other, tool.OutputPath, ErrorChoices::YesNoCancel);
    q.text = std::string(LangStr(TextEraseTarget)) + names;
    if (q.text.size() > EraseQuestionRoom)
        q.text.resize(EraseQuestionRoom);
    q.caption = "Split";
    return questions.Questions().AskError(q);
}

SplitResult TSplitFile::Run::Wipe()
{
    for (;;) {
        const std::string list = ListEntries(tool.OutputPath);
        if (list.empty())
            return SplitResult::Done;
        switch (AskToErase(list)) {
        case ErrorAnswer::Skip: {
            const std::filesystem::path host = kvhost::HostPathOf(tool.OutputPath).value_or("");
            struct stat st {};
            if (host.empty() || stat(host.c_str(), &st) != 0 || !EraseBelow(host, st.st_dev))
                return SplitResult::TargetNotErased;
            return SplitResult::Done;
        }
        case ErrorAnswer::Retry:
            continue;
        default:
            return SplitResult::TargetNotErased;
        }
    }
}

// ---- the dialog's sizes ----

std::int64_t SplitSizeFromText(const std::string& text, bool removableTarget)
{
    const std::int64_t automatic = removableTarget ? 4611686014132419585LL : 1457664;
    struct Entry {
        const char* start;
        std::int64_t size;
    };
    static const Entry table[] = {
        {"1.44 MB", 1457664}, {"1,44 MB", 1457664}, {"1.2 MB", 1213952}, {"1,2 MB", 1213952},
        {"720 k", 730112},    {"360 k", 362496},    {"100 MB", 99328000}, {"250 MB", 250331136},
        {"650 MB", 681574400}, {"700 MB", 734003200},
    };
    for (const Entry& e : table)
        if (text.rfind(e.start, 0) == 0 && text.find('(') != std::string::npos)
            return e.size;
    std::string s;
    for (const char c : text)
        s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    double factor = 1;
    if (const std::size_t k = s.find('K'); k != std::string::npos) {
        factor = 1024;
        s.resize(k);
    } else if (const std::size_t m = s.find('M'); m != std::string::npos) {
        factor = 1048576;
        s.resize(m);
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // Either separator is taken as the decimal point.
    if (const std::size_t comma = s.find(','); comma != std::string::npos)
        s[comma] = '.';
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (s.empty() || end == s.c_str() || *end != '\0' || !(value > 0) || value * factor > 9.0e18)
        return automatic;
    return static_cast<std::int64_t>(value * factor);
}
