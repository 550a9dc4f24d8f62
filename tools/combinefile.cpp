/*
 * Joins numbered parts into one output file and checks the result against an optional descriptor.
 * Execute makes one Run, whose Go reads the descriptor, creates the output, then alternates
 * CopyPart and FindNextPart until the expected size is reached, no part follows or the user stops.
 * The running CRC and the byte count span all parts, while InputName moves along with the part
 * being read. The output is committed only after the last part; Execute calls Discard at the end
 * of each run. The name-counting helpers are shared with callers that need the same list of
 * following files.
 */
#include "tools/combinefile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "foundation/checksum.h"
#include "foundation/fileio.h"
#include "foundation/sourceclash.h"
#include "foundation/unpacktarget.h"
#include "platform/host/hostdrive.h"
#include "tools/partcopy.h"
#include "tools/toolpaths.h"

// ---- constants ----

namespace {

constexpr std::size_t DescriptorRoom = 32767;

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string TrimmedRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// Counts the character at `at` up by one: digits and letters wrap with a carry into the
// character before, anything else is raised without one.
void CountUp(std::string& s, std::size_t at)
{
    // Walks to the left while a character wraps: for "az", 'z' becomes 'a' and carries, then 'a'
    // becomes 'b', giving "ba". A carry out of the first character is dropped, so "9" becomes "0".
    for (std::size_t i = at + 1; i-- > 0;) {
        char& c = s[i];
        if (c == '9')
            c = '0';
        else if (c == 'Z')
            c = 'A';
        else if (c == 'z')
            c = 'a';
        else {
            c = static_cast<char>(c + 1);
            return;
        }
        if (i == 0)
            return;
    }
}

} // namespace

// ---- descriptor and names ----

void ParseSplitDescriptor(std::string_view text, SplitDescriptor& into)
{
    auto value = [&](std::string_view key) -> std::optional<std::string> {
        // The first occurrence of the key counts, wherever it stands in the text.
        const std::size_t at = text.find(key);
        if (at == std::string_view::npos)
            return std::nullopt;
        const std::size_t start = at + key.size();
        const std::size_t end = text.find_first_of("\r\n", start);
        return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    };
    if (auto name = value("filename="))
        into.fileName = *name;
    if (auto size = value("size=")) {
        char* end = nullptr;
        const unsigned long long v = std::strtoull(size->c_str(), &end, 10);
        // strtoull by itself would take leading blanks and a sign, so the first character must be
        // a digit; the test on end refuses text after the number. A refused value leaves the
        // earlier one in place.
        if (!size->empty() && std::isdigit(static_cast<unsigned char>((*size)[0])) && *end == '\0')
            into.size = v;
    }
    if (auto crc = value("crc32=")) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(crc->c_str(), &end, 16);
        // The upper limit matters where unsigned long has 64 bits: a longer number would otherwise
        // be cut to its low 32 bits by the cast.
        if (!crc->empty() && std::isxdigit(static_cast<unsigned char>((*crc)[0])) && *end == '\0' && v <= 0xFFFFFFFFul)
            into.crc = static_cast<std::uint32_t>(v);
    }
}

std::string NextNameLastChar(std::string_view name)
{
    std::string s = TrimmedRight(name);
    // An empty name stays empty, which the callers take as no candidate.
    if (!s.empty())
        CountUp(s, s.size() - 1);
    return s;
}

std::string NextNameBeforePoint(std::string_view name)
{
    std::string s = TrimmedRight(name);
    const std::size_t point = tools::ExtensionPoint(s);
    const std::size_t leaf = s.find_last_of('\\') + 1;
    // Without an extension, or with nothing between the folder and the point, there is no
    // character to count up; the empty result says so. Otherwise "part1.uue" gives "part2.uue".
    if (point == std::string::npos || point == leaf)
        return {};
    CountUp(s, point - 1);
    return s;
}

std::string NextNameCounter(std::string_view name)
{
    std::string s = TrimmedRight(name);
    const std::size_t point = tools::ExtensionPoint(s);
    const std::size_t end = point == std::string::npos ? s.size() : point;
    const std::size_t leaf = s.find_last_of('\\') + 1;
    std::size_t i = end;
    // Turns trailing nines into zeros, then raises the digit before them or inserts a new "1".
    // "part19.uue" becomes "part20.uue"; in "part9.uue" the 't' is no digit, so "part0.uue" gets a
    // "1" before the zero and becomes "part10.uue". A name without a number, "part.uue", becomes
    // "part1.uue".
    while (i > leaf && s[i - 1] == '9')
        s[--i] = '0';
    if (i > leaf && std::isdigit(static_cast<unsigned char>(s[i - 1])))
        ++s[i - 1];
    else
        s.insert(i, "1");
    return s;
}

std::vector<std::string> NumberedFilesFrom(const std::string& first, std::initializer_list<NextNameStep> steps)
{
    std::vector<std::string> names;
    // Ends when no step names an existing file, as next then stays empty. The limit also ends a
    // series whose names wrap round to ones already listed.
    for (std::string name = first; !name.empty() && names.size() < 1000;) {
        names.push_back(name);
        std::string next;
        for (const NextNameStep step : steps) {
            const std::string candidate = step(name);
            if (!candidate.empty() && FsPathKind(candidate.c_str()) == 1) {
                next = candidate;
                break;
            }
        }
        name = next;
    }
    return names;
}

// ---- the run ----

struct TCombineFile::Run {
    Run(TCombineFile& t, EngineRun& q) : tool(t), questions(q) {}

    TCombineFile& tool;
    EngineRun& questions;
    SplitDescriptor descriptor;
    std::string descriptorPath;
    std::string outputName; // full path of the file made
    UnpackOutput output;
    FsHandle part = FsNoHandle;
    bool partOpen = false;
    // Bytes written over all parts so far, compared with the descriptor's size.
    std::uint64_t written = 0;
    // Number of parts met, used for the disk number in the question and to decide whether to ask
    // at all.
    int partsFound = 0;
    // Last percentage reported; -1 matches no percentage, so the next call is sure to report.
    int lastPercent = -1;
    bool aborted = false;

    ~Run() { ClosePart(); }

    void ClosePart()
    {
        if (partOpen)
            FsClose(part);
        partOpen = false;
    }

    bool OpenPart(const std::string& name)
    {
        if (FsPathKind(name.c_str()) != 1)
            return false;
        part = FsOpen(name.c_str(), fmOpenRead | fmShareDenyWrite);
        // partOpen is set from the result of the open, so ClosePart leaves a handle that failed to
        // open alone. The previous part must be closed before this is called, as part is
        // overwritten.
        partOpen = LastFileError == 0;
        return partOpen;
    }

    void ReadDescriptor()
    {
        if (FsPathKind(descriptorPath.c_str()) != 1)
            return;
        const FsHandle h = FsOpen(descriptorPath.c_str(), fmOpenRead | fmShareDenyWrite);
        if (LastFileError != 0)
            return;
        std::string text(DescriptorRoom, '\0');
        const std::size_t got = FsReadLong(h, text.data(), DescriptorRoom);
        FsClose(h);
        text.resize(LastFileError == 0 ? got : 0);
        ParseSplitDescriptor(text, descriptor);
    }

    // The descriptor's name, reduced to a safe name in the target folder.
    std::string DescriptorName() const
    {
        return tools::SafeLeafName(*descriptor.fileName, tools::WithExtension(tools::FileNameOf(tool.InputName), ".out"));
    }

    void Progress(std::uint64_t count, std::uint64_t total)
    {
        // An empty part counts as 0 percent, which avoids a division by zero. The callback is
        // reached only when the percentage changes, so that is also when a stop by the user is
        // noticed.
        int percent = total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(count * 100 / total, 100));
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        if (questions.Progress(percent))
            aborted = true;
    }

    // The parts that follow the current one in its folder, as the run will find them, and the
    // descriptor: the rebuilt file is never written over one of them.
    ReadSources PartsAhead() const;
    CombineResult CreateOutput();
    CombineResult CopyPart(std::vector<BYTE>& buffer, DWORD& crc);
    bool FindNextPart();
    CombineResult Go();
};

ReadSources TCombineFile::Run::PartsAhead() const
{
    ReadSources parts;
    parts.Add(descriptorPath);
    // The steps must stand in the same order as in FindNextPart, or this list could follow a
    // different series from the one the run reads.
    for (const std::string& name : NumberedFilesFrom(tool.InputName, {&NextNameLastChar, &NextNameBeforePoint, &NextNameCounter}))
        parts.Add(name);
    return parts;
}

CombineResult TCombineFile::Run::CreateOutput()
{
    if (descriptor.fileName) {
        outputName = tool.OutputPath + DescriptorName();
        const ReadSources parts = PartsAhead();
        // Loops while something stands under the chosen name. A rename goes round again, so the
        // new name passes the same tests; agreeing to overwrite leaves the loop; other answers end
        // the run before an output is created.
        while (FsPathKind(outputName.c_str()) != 0) {
            // A descriptor that names one of the parts (or the user's new name for one) would
            // have the parts replaced by the file made of them: refused, nothing is written.
            if (RefuseWriteOverSource(questions, outputName, parts))
                return CombineResult::CannotCreateOutput;
            OverwriteQuestion q;
            q.target = outputName;
            q.source = tool.InputName;
            q.allowRename = true;
            std::string renamed;
            const OverwriteAnswer a = questions.Overwrite(q, &renamed);
            if (a == OverwriteAnswer::Rename) {
                // The user's name, in the folder it names; asked again when that exists too.
                outputName = renamed;
                tool.OutputPath = tools::FolderOf(renamed);
                continue;
            }
            if (a != OverwriteAnswer::Overwrite && a != OverwriteAnswer::OverwriteAll)
                return CombineResult::CannotCreateOutput;
            break;
        }
    } else {
        const std::string base = tool.OutputPath + tools::FileNameOf(tool.InputName);
        outputName = tools::WithExtension(base, ".out");
        // Without a descriptor name nobody is asked: for "data.001" the names tried are
        // "data.out", then "data.o00" to "data.o99", and the first free one is taken.
        for (int n = 0; FsPathKind(outputName.c_str()) != 0; ++n) {
            if (n > 99)
                return CombineResult::CannotCreateOutput;
            char ext[8];
            std::snprintf(ext, sizeof ext, ".o%02d", n);
            outputName = tools::WithExtension(base, ext);
        }
    }
    if (output.Create(outputName, tool.OutputPath.size()) != UnpackOk)
        return CombineResult::CannotCreateOutput;
    output.SetAttributes(faArchive);
    tool.FinalName = tools::FileNameOf(outputName);
    return CombineResult::Done;
}

CombineResult TCombineFile::Run::CopyPart(std::vector<BYTE>& buffer, DWORD& crc)
{
    const std::uint64_t partSize = static_cast<std::uint64_t>(FsFileSize64(part));
    Progress(0, partSize);
    const std::string shown = descriptor.fileName ? tool.OutputPath + DescriptorName() : outputName;
    if (tool.OnStatusMessage)
        tool.OnStatusMessage(ToolState::Working, tool.InputName, shown);
    // A stop by the user is returned as Done here; Go tests aborted right after the copy and ends
    // the run.
    if (aborted)
        return CombineResult::Done;
    // The copy reports bytes of the current part, so the total before it is added. With 1000 bytes
    // from earlier parts and 200 copied, written is 1200. Returning true from the step asks the
    // copy to stop.
    const std::uint64_t before = written;
    const auto step = [&](std::uint64_t copied) {
        written = before + copied;
        Progress(copied, partSize);
        return aborted;
    };
    switch (tools::CopyPartWithCrc(part, 0, partSize, output, buffer, crc, step)) {
    case tools::PartCopyResult::ReadError:
        return CombineResult::ReadError;
    case tools::PartCopyResult::WriteError:
        return CombineResult::WriteError;
    default:
        return CombineResult::Done;
    }
}

// Tries the three ways of counting the current name upward and opens the first that exists. When
// none does, it asks for another disk or folder and tries again. False means that the series has
// ended, the user declined, or the run was aborted because the part found is the file to be
// replaced.
bool TCombineFile::Run::FindNextPart()
{
    for (;;) {
        for (auto next : {&NextNameLastChar, &NextNameBeforePoint, &NextNameCounter}) {
            const std::string name = next(tool.InputName);
            if (!name.empty() && OpenPart(name)) {
                tool.InputName = name;
                ++partsFound;
                // A part found on another disk or in another folder may still be the file the
                // rebuilt one replaces: the run stops before that file is replaced.
                if (RefuseWriteOverSource(questions, outputName, ReadSources(name))) {
                    aborted = true;
                    return false;
                }
                return true;
            }
        }
        const bool removable = FsPathDriveType(tool.InputName.c_str()) == kvhost::kDriveRemovable;
        // A missing next part is taken as the end without a question when at least two parts were
        // met, no size is known and the drive is not removable. A known size means bytes are still
        // owed, because Go calls this only while the size is not reached.
        if (!(partsFound < 2 || descriptor.size || removable))
            return false;
        const std::string folder = tools::FolderOf(tool.InputName);
        std::string answer = folder;
        NextDiskQuestion q;
        q.caption = "Combine";
        q.prompt = "Please insert next disk, or give different location:";
        q.disk = partsFound + 1;
        if (!questions.NextDisk(q, &answer))
            return false;
        if (answer != folder) {
            // The current name is moved to the new folder without being opened; the next round
            // looks there for the names after it. If the user confirms the same folder, the same
            // names are simply tried again.
            tool.InputName = tools::WithBackslash(answer) + tools::FileNameOf(tool.InputName);
            // With one part met the count drops to 0 and the next find brings it back to 1, so a
            // further gap still leads to a question.
            partsFound = std::max(partsFound - 1, 0);
        }
    }
}

CombineResult TCombineFile::Run::Go()
{
    tool.OutputPath = tools::WithBackslash(tool.OutputPath);
    if (!FsIsDirectory(tool.OutputPath.c_str()))
        return CombineResult::InvalidTarget;
    // The min guards substr when the name has no extension: npos is cut to the length, which gives
    // an empty string instead of an exception. A chosen descriptor, "data.crc", leads to
    // "data.001".
    if (EqualsNoCase(tool.InputName.substr(std::min(tool.InputName.size(), tools::ExtensionPoint(tool.InputName))), ".crc"))
        tool.InputName = tools::WithExtension(tool.InputName, ".001");
    descriptorPath = tools::WithExtension(tool.InputName, ".crc");
    ReadDescriptor();
    // Remembered now, because CreateOutput picks its naming by it and a later descriptor may still
    // fill the name in.
    const bool namedAtStart = descriptor.fileName.has_value();
    if (CombineResult r = CreateOutput(); r != CombineResult::Done)
        return r;
    partsFound = 1;
    if (!OpenPart(tool.InputName))
        return CombineResult::CannotOpenInput;
    std::vector<BYTE> buffer; // sized by the copy when the bytes pass through memory
    // CRC-32 starts with all bits set and is inverted once after the last part; the value in
    // between is handed from part to part.
    DWORD crc = 0xFFFFFFFFu;
    for (;;) {
        // While no size is known, the descriptor is looked for beside each part, since it may lie
        // on a later disk or in another folder.
        if (!descriptor.size) {
            descriptorPath = tools::FolderOf(tool.InputName) + tools::FileNameOf(descriptorPath);
            ReadDescriptor();
        }
        if (CombineResult r = CopyPart(buffer, crc); r != CombineResult::Done)
            return r;
        // Once the size is reached, no further part is looked for, even if one exists. An excess
        // of bytes is reported by the size test below.
        const bool complete = descriptor.size && written >= *descriptor.size;
        if (complete || aborted)
            break;
        ClosePart();
        lastPercent = -1;
        if (!FindNextPart())
            break;
    }
    ClosePart();
    if (aborted)
        return CombineResult::Aborted;
    // The commit comes before the checksum and size tests, so a mismatch is reported about a file
    // that already has its name.
    if (!output.Commit())
        return CombineResult::WriteError;
    if (!descriptor.size)
        return CombineResult::DoneNoDescriptor;
    crc ^= 0xFFFFFFFFu;
    // The checksum is tested before the size: when a descriptor holds both and both differ, the
    // result is CrcDiffers.
    if (descriptor.crc && *descriptor.crc != crc)
        return CombineResult::CrcDiffers;
    if (written != *descriptor.size)
        return CombineResult::SizeDiffers;
    if (!namedAtStart && descriptor.fileName) {
        // The descriptor came with a later part: the file takes its name where nothing stands.
        const std::string named = tool.OutputPath + DescriptorName();
        if (FsPathKind(named.c_str()) == 0) {
            FsRename(outputName.c_str(), named.c_str());
            if (LastFileError == 0)
                tool.FinalName = tools::FileNameOf(named);
        }
    }
    return CombineResult::Done;
}

CombineResult TCombineFile::Execute(EngineRun& questions)
{
    FinalName.clear();
    if (InputName.empty())
        return CombineResult::CannotOpenInput;
    if (OutputPath.empty())
        return CombineResult::CannotCreateOutput;
    Run run(*this, questions);
    const CombineResult result = run.Go();
    run.ClosePart();
    // A run that did not finish (aborted, a part unreadable, the disk full) leaves no rebuilt file
    // behind, nor part of one under its name: the file takes its name only when whole, and a file
    // it was to replace stays.
    run.output.Discard();
    (void)questions.Progress(0);
    if (OnStatusMessage)
        OnStatusMessage(ToolState::Idle, InputName, "");
    return result;
}
