// The viewer's file window: see viewfile.h.
#include "viewer/viewfile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "panels/dirsize.h"
#include "viewer/htmltext.h"

namespace kvviewer {

namespace {

constexpr WORD kErrorAccessDenied = 5;
constexpr WORD kErrorSharing = 32;
constexpr WORD kFindMask = 0x37;

int OffsetDigitsFor(std::int64_t size) { return std::max(8, HexDigitsNeeded(std::uint64_t(size))); }

// A name the user reached through a network share root ("\\\x"): never opened.
bool HasThreeBackslashes(const std::string& path)
{
    // Exactly three leading backslashes match, alone or before another character; a fourth one
    // does not.
    return path.size() >= 3 && path.compare(0, 3, "\\\\\\") == 0 && (path.size() == 3 || path[3] != '\\');
}

// The "..." that stands for a file that could not be opened.
void ShowDots(TViewerFile& v)
{
    // Size, window and buffer are set together, so the dots pass for a file of three bytes that is
    // already loaded.
    v.mode = kModeText;
    v.fileSize = 3;
    v.offsetDigits = 8;
    std::memcpy(v.buffer.data(), "...", 3);
    v.bytesRead = 3;
    v.windowPos = 0;
}

void OpenFailed(TViewerFile& v, const std::string& path, WORD error)
{
    // The mode is kept before ShowDots changes it to text, unless an earlier one is still saved.
    if (v.savedMode == 0)
        v.savedMode = v.mode;
    // A viewer window becomes invalid, and ViewerReadBlock then refuses every later read. Quick
    // view stays valid and asks for directory information instead, once for each failing name: a
    // repeated failure on the same path changes nothing until a successful open clears
    // lastErrorName.
    if (!v.quickView) {
        ShowDots(v);
        v.valid = false;
        v.fault = (error == kErrorSharing || error == kErrorAccessDenied) ? ViewerReadFault::accessDenied
                                                                          : ViewerReadFault::notFound;
    } else if (path != v.lastErrorName) {
        ShowDots(v);
        v.showDirectoryInfo = true;
        v.lastErrorName = path;
        if (v.fontKind == kFontAscii) {
            v.fontKind = kFontAnsi;
            v.fontSwitchedToAnsi = true;
        }
    }
    v.firstShow = false;
}

void SwapPairs(TViewerFile& v)
{
    for (WORD i = 0; i < v.bytesRead; i += 2)
        std::swap(v.buffer[i], v.buffer[i + 1]);
}

// The file the window reads: the viewed one, or in HTML mode the text made from it.
std::string ViewedPath(const TViewerFile& v)
{
    return v.htmlTextFile.empty() ? ViewerFilePath(v) : v.htmlTextFile;
}

// Opens for reading, also when another program holds the file; `error` 0 when it opened.
FsHandle OpenViewed(const std::string& path, WORD& error)
{
    // Set beforehand so that a refused path is reported as access denied without an attempt to
    // open it.
    error = kErrorAccessDenied;
    if (HasThreeBackslashes(path))
        return FsNoHandle;
    FsHandle h = FsOpen(path.c_str(), fmOpenRead);
    if (LastFileError != 0)
        h = FsOpen(path.c_str(), fmOpenRead | fmShareDenyNone);
    error = LastFileError;
    return h;
}

// HTML mode shows the page as text: converted once into a temporary file, which is then read in
// place of the page. Without a temporary name the page is shown as text.
void ConvertHtmlPage(TViewerFile& v)
{
    // Deletes the text file of an earlier conversion before its name is overwritten.
    FreeHtmlData(v);
    char name[260] = "";
    if (FsGetTempFileName(0, "HTM", 0, name) == 0) {
        v.mode = kModeText;
        return;
    }
    v.htmlTextFile = name;
    v.offsetDigits = 8;
    const std::int64_t written =
        ConvertHtmlFile(ViewerFilePath(v), v.htmlTextFile, &v.links, &v.anchors, v.linkBraces);
    v.fileSize = std::max<std::int64_t>(0, written);
}

}  // namespace

std::string ViewerFilePath(const TViewerFile& v)
{
    if (v.currentName == ".." || v.currentName == "..\\")
        return v.directory;
    if (v.directory.empty())
        return v.currentName;
    return v.directory + "\\" + v.currentName;
}

bool ReadViewerFileSize(TViewerFile& v)
{
    std::string path = ViewerFilePath(v);
    v.offsetDigits = 8;
    v.fileSize = 0;
    if (path.size() >= 2 && path.size() <= 3 && path[1] == ':') {
        const char letter = char(path[0] & ~0x20);
        if (letter >= 'A' && letter <= 'Z' && FsDriveType(letter - 'A') != 0)
            return true;
    }
    if (path.size() > 1 && path.back() == '\\')
        path.pop_back();
    if (path.find_first_of("*?") != std::string::npos) {
        // A name with wildcard characters would match other files in a search: ask the file itself.
        const int kind = FsPathKind(path.c_str());
        // If the file exists but cannot be opened, the size stays 0 and the result is still true.
        if (kind == 1) {
            const FsHandle h = FsOpen(path.c_str(), fmOpenRead | fmShareDenyNone);
            if (LastFileError == 0) {
                v.fileSize = FsFileSize64(h);
                v.offsetDigits = OffsetDigitsFor(v.fileSize);
                FsClose(h);
            }
        }
        return kind != 0;
    }
    SearchRecord rec{};
    FsFindFirst(path.c_str(), kFindMask, rec);
    if (LastFileError != 0)
        return false;
    if ((rec.Attr & faDirectory) == 0) {
        // Clearing the top bit keeps the signed size from turning negative.
        v.fileSize = std::int64_t(rec.Size() & 0x7FFFFFFFFFFFFFFFull);
        v.offsetDigits = OffsetDigitsFor(v.fileSize);
    }
    FsFindClose(rec);
    return true;
}

// Loads one block at position into the buffer. In HTML mode the page is converted first when no
// text file exists, because ViewedPath then names that text. windowPos moves to position only once
// the block has been read.
bool ViewerReadBlock(TViewerFile& v, std::int64_t position)
{
    if (!v.valid)
        return false;
    v.fault = ViewerReadFault::none;
    if (v.mode == kModeHtml && v.htmlTextFile.empty())
        ConvertHtmlPage(v);
    const std::string path = ViewedPath(v);
    WORD error = 0;
    const FsHandle h = OpenViewed(path, error);
    if (error != 0) {
        OpenFailed(v, path, error);
        return false;
    }

    v.lastErrorName.clear();
    v.firstShow = false;
    if (position < 0)
        position = 0;
    bool ok = true;
    WORD got = 0;
    FsSeek64(h, position, 0);
    // Skipped after a failed seek, whose error then still stands for the check that follows.
    if (LastFileError == 0)
        FsRead(h, v.buffer.data(), v.capacity, got);
    if (LastFileError != 0) {
        ok = false;
    } else {
        v.bytesRead = got;
        // More bytes than the known size allows mean that the file has grown: with size 1000, a
        // read of 1200 bytes from 0 asks for the size again. RereadFile relies on this by setting
        // the size to 0.
        if (v.fileSize < position + got && v.fileSize < kGrowCheckLimit) {
            v.fileSize = FsFileSize64(h);
            v.offsetDigits = OffsetDigitsFor(v.fileSize);
        }
    }
    FsClose(h);
    if (!ok) {
        v.bytesRead = 0;
        v.fileSize = 0;
        v.offsetDigits = 8;
        v.windowPos = 0;
        v.fault = ViewerReadFault::readError;
        if (v.searching)
            v.abortSearch = true;
        return false;
    }
    if (v.mode == kModeUnicode) {
        // The byte order mark can stand only at the start, so later blocks keep the answer found
        // there. FE FF means high byte first, and each pair is swapped: 00 41 becomes 41 00.
        if (position == 0 && v.bytesRead >= 2) {
            v.swapPairs = v.buffer[0] == 0xFE && v.buffer[1] == 0xFF;
            v.hasMark = v.swapPairs || (v.buffer[0] == 0xFF && v.buffer[1] == 0xFE);
        }
        if (v.swapPairs)
            SwapPairs(v);
    }
    v.windowPos = position;
    return true;
}

std::int64_t ReadViewedBytes(const TViewerFile& v, std::int64_t position, BYTE* out, std::size_t size)
{
    WORD error = 0;
    const FsHandle h = OpenViewed(ViewedPath(v), error);
    if (error != 0)
        return -1;
    // FsRead takes a 16-bit count, so larger requests go in pieces: 100000 bytes are read as 61440
    // and 38560.
    constexpr std::size_t kPiece = 0xF000;
    std::size_t done = 0;
    bool ok = true;
    FsSeek64(h, std::max<std::int64_t>(0, position), 0);
    ok = LastFileError == 0;
    while (ok && done < size) {
        WORD got = 0;
        FsRead(h, out + done, WORD(std::min(kPiece, size - done)), got);
        ok = LastFileError == 0;
        done += got;
        if (got == 0)
            break;
    }
    FsClose(h);
    if (!ok)
        return -1;
    // Pairs count from the first byte read, so position must be even to match the file's pairs. An
    // odd last byte stays as it is.
    if (v.mode == kModeUnicode && v.swapPairs)
        for (std::size_t i = 0; i + 1 < done; i += 2)
            std::swap(out[i], out[i + 1]);
    return std::int64_t(done);
}

// True when part of the wanted range lies outside the loaded window and the file has more to give.
// With 61440 bytes loaded from 0, position 61400 and length 100 need a read, unless the file ends
// at 61440.
bool NeedsRead(const TViewerFile& v, std::int64_t position, WORD length)
{
    if (position < v.windowPos)
        return true;
    const std::int64_t windowEnd = v.windowPos + v.bytesRead;
    return position + length > windowEnd && windowEnd < v.fileSize;
}

bool RereadFile(TViewerFile& v, std::int64_t top)
{
    const std::int64_t before = v.fileSize;
    // A size of 0 makes a successful read of any bytes measure the file again. The result compares
    // sizes only, so an edit that keeps the length reloads the block but returns false.
    v.fileSize = 0;
    if (v.mode == kModeHtml)
        FreeHtmlData(v);
    ViewerReadBlock(v, top);
    return v.fileSize != before;
}

void FreeHtmlData(TViewerFile& v)
{
    if (!v.htmlTextFile.empty())
        FsDeleteFile(v.htmlTextFile.c_str(), false);
    // The empty name makes ViewedPath point to the page again and ViewerReadBlock convert it anew.
    v.htmlTextFile.clear();
    v.links.Clear();
    v.anchors.Clear();
}

namespace {

void ShowText(TViewerFile& v, const std::string& text)
{
    // Text beyond one block is cut, as the buffer is all there is to scroll through.
    const std::size_t n = std::min<std::size_t>(text.size(), kViewerBlockSize);
    std::memcpy(v.buffer.data(), text.data(), n);
    v.bytesRead = WORD(n);
    v.fileSize = std::int64_t(n);
    v.windowPos = 0;
    v.offsetDigits = 8;
}

// The directory a quick-view entry stands for; empty when it stands for none that can be counted.
std::string DirectoryOfEntry(const TViewerFile& v)
{
    const std::string& name = v.currentName;
    std::string path = v.directory + "\\" + name;
    if (name == ".." || HasThreeBackslashes(path))
        return {};
    const bool endedWithSlash = path.back() == '\\';
    // For the parent entry the listed directory itself is counted. Another name ending in a
    // backslash loses it and must exist.
    if (name == "..\\" || name == ".\\.")
        path = v.directory;
    else if (endedWithSlash)
        path.pop_back();
    if (endedWithSlash && FsPathKind(path.c_str()) == 0)
        return {};
    return path;
}

}  // namespace

void ShowDirectoryInfo(TViewerFile& v)
{
    v.mode = kModeText;
    const std::string path = DirectoryOfEntry(v);
    std::int64_t bytes = 0, rounded = 0, unusedRounded = 0;
    DWORD files = 0, directories = 0;
    // An empty path skips both the cluster query and the count, and shows a question mark.
    const DWORD cluster = path.empty() ? 0 : FsClusterSize(path.c_str());
    if (path.empty() || !CountDirectoryTree(path.c_str(), "", bytes, files, directories, rounded, unusedRounded,
                                            cluster, 0, false)) {
        ShowText(v, "?");
        return;
    }
    std::string report;
    // Room for the path and the two line breaks after it; a path that fills the block leaves the
    // report a limit of 0.
    const std::size_t head = path.size() + 2;
    FormatOccupiedSpace(report, head < kViewerBlockSize ? kViewerBlockSize - head : 0, bytes, files, directories,
                        rounded, cluster, 0, 0, false);
    std::string raw = path + "\r\r" + report;
    std::string text;
    // Each single break character becomes a full line end, so the two after the path leave one
    // empty line.
    for (char c : raw) {
        if (c == '\n' || c == '\r')
            text += "\r\n";
        else
            text += c;
    }
    ShowText(v, text);
}

}  // namespace kvviewer
