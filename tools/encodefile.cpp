/*
 * Converts one input file line by line and writes the text to one or more output files. Execute
 * checks the names, opens the input and hands over to Run::Go, which works out the number of
 * parts, creates the first output and then loops: read the bytes of one line, encode them, append
 * the text to a buffer. The buffer goes to the current output when it has grown large enough and
 * when a part is closed. Run holds the state of a single run, and its outputOpen flag tells
 * Execute whether an unfinished output still has to be discarded.
 */
#include "tools/encodefile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "foundation/fileio.h"
#include "foundation/sourceclash.h"
#include "foundation/unpacktarget.h"
#include "tools/combinefile.h"
#include "tools/toolpaths.h"

// ---- alphabets and lines ----

const char XxeAlphabet[65] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

namespace {

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both line sizes are multiples of three, so a full line never ends in an incomplete group: 45
// bytes are 15 groups, 57 bytes are 19.
constexpr std::size_t UuBytesPerLine = 45;
constexpr std::size_t MimeBytesPerLine = 57;
constexpr std::size_t FlushAt = 1024;
constexpr int MinimumLines = 10;

// Only the low six bits count, so UuLine may pass shifted values with extra high bits. In UUE the
// value 0 becomes a backquote instead of the space that 0 + 32 would give.
char UuChar(unsigned v, bool xxe)
{
    v &= 63;
    if (xxe)
        return XxeAlphabet[v];
    return v == 0 ? '`' : static_cast<char>(v + 32);
}

} // namespace

std::string UuLine(const BYTE* data, std::size_t count, bool xxe)
{
    // The length character counts the real bytes, so a decoder can drop the zeros that fill the
    // last group. A full line of 45 starts with M in UUE and h in XXE.
    std::string line(1, UuChar(static_cast<unsigned>(count), xxe));
    for (std::size_t i = 0; i < count; i += 3) {
        // The missing bytes of the last group count as zeros.
        const unsigned b0 = data[i];
        const unsigned b1 = i + 1 < count ? data[i + 1] : 0;
        const unsigned b2 = i + 2 < count ? data[i + 2] : 0;
        line += UuChar(b0 >> 2, xxe);
        line += UuChar((b0 << 4) | (b1 >> 4), xxe);
        line += UuChar((b1 << 2) | (b2 >> 6), xxe);
        line += UuChar(b2, xxe);
    }
    return line;
}

std::string Base64Line(const BYTE* data, std::size_t count)
{
    std::string line;
    for (std::size_t i = 0; i < count; i += 3) {
        const unsigned b0 = data[i];
        const unsigned b1 = i + 1 < count ? data[i + 1] : 0;
        const unsigned b2 = i + 2 < count ? data[i + 2] : 0;
        line += Base64Alphabet[b0 >> 2];
        // The shifts leave bits above the sixth, so the masks keep the index inside the table. A
        // single byte 77 gives 77 >> 2 = 19, T, then 1232 & 63 = 16, Q, then two equals signs.
        line += Base64Alphabet[((b0 << 4) | (b1 >> 4)) & 63];
        line += i + 1 < count ? Base64Alphabet[((b1 << 2) | (b2 >> 6)) & 63] : '=';
        line += i + 2 < count ? Base64Alphabet[b2 & 63] : '=';
    }
    return line;
}

std::uint16_t BsdSumUpdate(std::uint16_t sum, const BYTE* data, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Bit 0 moves to bit 15, and the cast after the addition drops the carry: sum 1 with byte
        // 2 becomes 32768, then 32770. The result depends on byte order, so blocks must be passed
        // in file order.
        sum = static_cast<std::uint16_t>((sum >> 1) | ((sum & 1u) << 15));
        sum = static_cast<std::uint16_t>(sum + data[i]);
    }
    return sum;
}

// ---- names ----

std::string TEncode::FirstOutputName(const std::string& inputFileName, TEncodeType type, std::uint64_t parts)
{
    const char* ext = type == TEncodeType::MimeEncode ? ".b64" : type == TEncodeType::XxEncode ? ".xxe" : ".uue";
    const std::size_t point = tools::ExtensionPoint(inputFileName);
    std::string base = inputFileName.substr(0, point == std::string::npos ? inputFileName.size() : point);
    if (parts > 1) {
        const std::size_t width = parts <= 9 ? 1 : parts <= 99 ? 2 : parts <= 999 ? 3 : 4;
        // For 12 parts the counter is 01: photo becomes photo01 because 5 + 2 fits into 8,
        // document becomes docume01, and a base longer than 8 characters just gets 01 appended.
        const std::string counter = std::string(width - 1, '0') + "1";
        // An 8.3 name keeps its 8 characters with the counter at their end.
        if (base.size() > 8 || base.size() + width <= 8)
            base += counter;
        else
            base = base.substr(0, 8 - width) + counter;
    }
    return base + ext;
}

// ---- the run ----

struct TEncode::Run {
    Run(TEncode& t, EngineRun& q) : tool(t), questions(q) {}

    TEncode& tool;
    EngineRun& questions;
    FsHandle input = FsNoHandle;
    bool inputOpen = false;
    std::uint64_t size = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t parts = 1;
    std::uint64_t part = 1;
    std::int64_t linesInPart = 0;
    // Shared by all parts of one message so that a mail reader can join them; stays empty for a
    // single part.
    std::string id;
    std::string outputName; // file name only
    UnpackOutput output;
    bool outputOpen = false;
    std::string buffer;
    std::uint16_t sum = 0;
    int lastPercent = -1;
    bool aborted = false;

    ~Run()
    {
        if (inputOpen)
            FsClose(input);
    }

    bool Mime() const { return tool.EncodeType == TEncodeType::MimeEncode; }
    bool Xxe() const { return tool.EncodeType == TEncodeType::XxEncode; }
    // These are the numbers for OnStatusMessage, not the values of TEncodeType: UUE is 2 here but
    // 0 in the enum.
    int StateOfKind() const { return Mime() ? 1 : Xxe() ? 3 : 2; }

    void Progress()
    {
        // An empty input stays at 0 percent, which avoids a division by zero. Because the question
        // is asked only when the percentage changes, a cancel is noticed at the next change, not
        // at the next line.
        const int percent = size == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(bytesRead * 100 / size, 100));
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        if (questions.Progress(percent))
            aborted = true;
    }

    bool Flush()
    {
        if (buffer.empty())
            return true;
        const bool ok = output.Write(buffer.data(), buffer.size());
        buffer.clear();
        return ok;
    }

    EncodeResult CloseOutput()
    {
        if (!outputOpen)
            return EncodeResult::Done;
        // Cleared before the result is known, since Commit or Discard settles this output here and
        // Execute must not discard it again.
        outputOpen = false;
        const bool flushed = Flush();
        if (!flushed) {
            output.Discard();
            return EncodeResult::WriteError;
        }
        return output.Commit() ? EncodeResult::Done : EncodeResult::WriteError;
    }

    // Creates the output file of the current name; an existing file is replaced only when the
    // user agrees, by the complete new file.
    EncodeResult CreateOutput()
    {
        std::string path = tool.OutputPath + outputName;
        // A loop, because a name the user enters instead may exist too and has to pass the same
        // checks.
        while (FsPathKind(path.c_str()) != 0) {
            // The file being encoded is never replaced by its own encoding.
            if (RefuseWriteOverSource(questions, path, ReadSources(tool.InputName)))
                return EncodeResult::CannotCreateOutput;
            OverwriteQuestion q;
            q.target = path;
            q.source = tool.InputName;
            q.allowRename = true;
            std::string renamed;
            const OverwriteAnswer a = questions.Overwrite(q, &renamed);
            if (a == OverwriteAnswer::Rename) {
                // The user's name: its folder becomes the target folder, later parts count on.
                path = renamed;
                tool.OutputPath = tools::FolderOf(renamed);
                outputName = tools::FileNameOf(renamed);
                continue;
            }
            if (a != OverwriteAnswer::Overwrite && a != OverwriteAnswer::OverwriteAll)
                return EncodeResult::CannotCreateOutput;
            break;
        }
        if (output.Create(path, tool.OutputPath.size()) != UnpackOk)
            return EncodeResult::CannotCreateOutput;
        output.SetAttributes(faArchive);
        outputOpen = true;
        if (tool.OnStatusMessage)
            tool.OnStatusMessage(StateOfKind(), outputName);
        return EncodeResult::Done;
    }

    void MimeHeader()
    {
        const std::string name = tools::FileNameOf(tool.InputName);
        if (part == 1)
            buffer += "MIME-Version: 1.0\r\n";
        // The first of several parts carries two headers in a row: message/partial, closed by an
        // empty line, then the header of the enclosed file. Later parts have only the former and
        // go straight on with base64 lines.
        if (parts > 1)
            buffer += "Content-Type: message/partial;\r\n  id=\"" + id + "\";\r\n  number=" + std::to_string(part) +
                      "; total=" + std::to_string(parts) + "\r\n\r\n";
        if (part == 1)
            buffer += "Content-Type: application/octet-stream; name=\"" + name +
                      "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
                      name + "\"\r\n\r\n";
    }

    EncodeResult NextPart()
    {
        // Closing comes first because it flushes the buffer; text left there would land in the
        // next part. The part number must be raised before MimeHeader writes it.
        if (EncodeResult r = CloseOutput(); r != EncodeResult::Done)
            return r;
        linesInPart = 0;
        ++part;
        const std::string next = NextNameBeforePoint(outputName);
        if (next.empty())
            return EncodeResult::CannotCreateOutput;
        outputName = next;
        if (EncodeResult r = CreateOutput(); r != EncodeResult::Done)
            return r;
        if (Mime())
            MimeHeader();
        return EncodeResult::Done;
    }

    EncodeResult Go();
};

EncodeResult TEncode::Run::Go()
{
    const std::size_t perLine = Mime() ? MimeBytesPerLine : UuBytesPerLine;
    // Also keeps the divisor below from being zero or negative.
    if (tool.LinesPerFile < MinimumLines)
        tool.LinesPerFile = MinimumLines;
    // Both divisions round up: 1000 bytes of UUE are 1044 / 45 = 23 lines, and at 10 lines per
    // file 32 / 10 = 3 parts. An empty input still gets one part.
    const std::uint64_t lines = (size + perLine - 1) / perLine;
    parts = std::max<std::uint64_t>(1, (lines + tool.LinesPerFile - 1) / tool.LinesPerFile);
    if (parts > 1) {
        std::random_device random;
        for (int i = 0; i < 32; ++i)
            id += static_cast<char>('0' + random() % 10);
    }
    (void)questions.Progress(0);
    lastPercent = 0;
    // CreateOutput simply appends the file name to this path, so the backslash has to be there.
    tool.OutputPath = tools::WithBackslash(tool.OutputPath);
    if (!FsIsDirectory(tool.OutputPath.c_str()))
        return EncodeResult::InvalidTarget;
    outputName = FirstOutputName(tools::FileNameOf(tool.InputName), tool.EncodeType, parts);
    if (EncodeResult r = CreateOutput(); r != EncodeResult::Done)
        return r;
    if (Mime())
        MimeHeader();
    else
        buffer += "begin 644 " + tools::FileNameOf(tool.InputName) + "\r\n";

    BYTE line[MimeBytesPerLine];
    for (;;) {
        // Reading stops at the size taken when the input was opened, even if the file grows
        // meanwhile.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(perLine, size - bytesRead));
        DWORD got = want == 0 ? 0 : FsReadLong(input, line, static_cast<DWORD>(want));
        if (LastFileError != 0)
            got = 0; // a read error counts as the end of the input
        bytesRead += got;
        if (!Mime())
            sum = BsdSumUpdate(sum, line, got);
        Progress();
        // The last pass has no bytes and still writes a line: the terminator before "end" for UUE
        // and XXE, an empty line for MIME.
        buffer += Mime() ? Base64Line(line, got) : UuLine(line, got, Xxe());
        buffer += "\r\n";
        ++linesInPart;
        if (got == 0 || aborted)
            break;
        if (linesInPart >= tool.LinesPerFile && bytesRead < size) {
            if (EncodeResult r = NextPart(); r != EncodeResult::Done)
                return r;
        } else if (buffer.size() >= FlushAt && !Flush()) {
            return EncodeResult::WriteError;
        }
    }
    if (!Mime())
        buffer += "end\r\nsum -r/size " + std::to_string(sum) + "/" + std::to_string(bytesRead) + "\r\n";
    // Only the open part is dropped; parts that NextPart has already committed remain.
    if (aborted) {
        // An aborted run leaves no half file behind; a file it was to replace stays.
        outputOpen = false;
        output.Discard();
        return EncodeResult::Aborted;
    }
    return CloseOutput();
}

EncodeResult TEncode::Execute(EngineRun& questions)
{
    if (InputName.empty())
        return EncodeResult::CannotOpenInput;
    if (OutputPath.empty())
        return EncodeResult::CannotCreateOutput;
    Run run(*this, questions);
    if (FsPathKind(InputName.c_str()) != 1)
        return EncodeResult::CannotOpenInput;
    run.input = FsOpen(InputName.c_str(), fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return EncodeResult::CannotOpenInput;
    run.inputOpen = true;
    run.size = static_cast<std::uint64_t>(FsFileSize64(run.input));
    EncodeResult result = run.Go();
    // Go can return on an error with its output still open, so the unfinished file is removed here
    // for all those paths.
    if (run.outputOpen) {
        run.outputOpen = false;
        run.output.Discard();
    }
    (void)questions.Progress(0);
    if (OnStatusMessage)
        OnStatusMessage(0, "");
    return result;
}
