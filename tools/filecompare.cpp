/*
 * Reads two files in step, one block from each per pass, and keeps a running verdict until the
 * outcome can no longer change, both files end or the user cancels. CompareSide owns one file's
 * handle and block and releases them on every return path. CompareFileContents combines the two
 * sides and reports the verdict, with the byte-order marks in separate flags. QuickCompareFiles
 * wraps it with a progress window, turns the verdict into a message and afterwards removes the
 * copies it was told to delete.
 */
#include "tools/filecompare.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/watchlist.h"
#include "foundation/windowprogress.h"
#include "panels/fileopservices.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

constexpr WORD kTextLeftMissing = 1311;
constexpr WORD kTextRightMissing = 1312;
constexpr WORD kTextIdentical = 1313;
constexpr WORD kTextDifferent = 1337;
constexpr WORD kTextCompareCaption = 1338;

// One side of the comparison: its open file, the block read last and whether a read failed.
struct CompareSide {
    FsHandle handle = FsNoHandle;
    std::unique_ptr<unsigned char[]> block;
    DWORD count = 0;
    bool failed = false;

    ~CompareSide()
    {
        if (handle != FsNoHandle)
            FsClose(handle);
    }
    bool Open(const std::string& path, std::int64_t& size)
    {
        handle = FsOpen(path.c_str(), fmOpenRead | fmShareDenyNone);
        if (LastFileError != 0) {
            // Resets the handle so that the destructor does not close a file that was never
            // opened.
            handle = FsNoHandle;
            return false;
        }
        size = FsFileSize64(handle);
        return true;
    }
    void Read()
    {
        count = FsReadLong(handle, block.get(), kCompareBlock);
        failed = LastFileError != 0;
        if (failed)
            count = 0;
        // The block is allocated one byte larger than kCompareBlock, so this zero fits even after
        // a full read.
        block[count] = 0;
    }
    // The block begins with a UTF-16 byte-order mark; bigEndian for FE FF.
    bool HasUtf16Mark(bool& bigEndian) const
    {
        if (count < 2)
            return false;
        bigEndian = block[0] == 0xFE && block[1] == 0xFF;
        return bigEndian || (block[0] == 0xFF && block[1] == 0xFE);
    }
};

// Esc stops a comparison without a progress: while window is active, or (no window) when Esc
// went down, looked at every 16th block.
bool EscapeStops(HWND window, std::uint64_t block)
{
    // GetKeyState reflects the messages already taken from the queue, so they are processed first.
    // GetAsyncKeyState below needs no message processing.
    if (window != 0) {
        ProcessPendingMessages();
        return GetActiveWindow() == window && (GetKeyState(VK_ESCAPE) & 0x8000) != 0;
    }
    return block % 16 == 0 && (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

// The percent of bytes done of base, at most 100 (0 for an empty base).
int PercentOf(std::int64_t done, std::int64_t base)
{
    if (base <= 0)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(100, done * 100 / base));
}

}  // namespace

int CompareFileContents(const std::string& first, const std::string& second, HWND window,
                        EngineProgress* progress, bool characterWalk, WORD& flags)
{
    flags = 0;
    CompareSide a, b;
    // Allocation without exceptions: a null block ends the comparison as cfAborted, before either
    // file is opened.
    a.block.reset(new (std::nothrow) unsigned char[kCompareBlock + 1]);
    b.block.reset(new (std::nothrow) unsigned char[kCompareBlock + 1]);
    if (!a.block || !b.block)
        return cfAborted;
    std::int64_t sizeA = 0, sizeB = 0;
    if (!a.Open(first, sizeA))
        return cfFirstMissing;
    if (!b.Open(second, sizeB))
        return cfSecondMissing;
    const std::int64_t base = std::max(sizeA, sizeB);
    std::int64_t done = 0;
    bool identical = true, binary = false, utf16 = false, marksSeen = false, aborted = false;
    for (std::uint64_t i = 0;;) {
        a.Read();
        b.Read();
        const bool failed = a.failed || b.failed;
        // Marks can only stand at the very start, so they are looked for once. Both files must
        // have one; a mark in just one file leaves utf16 false and the binary test active.
        if (!marksSeen && !failed) {
            marksSeen = true;
            bool bigA = false, bigB = false;
            if (a.HasUtf16Mark(bigA) && b.HasUtf16Mark(bigB)) {
                utf16 = true;
                flags = static_cast<WORD>(cfBothUtf16 | (bigA ? cfFirstBigEndian : 0) | (bigB ? cfSecondBigEndian : 0));
            }
        }
        ++i;
        // The counts are compared first, so BuffersEqual sees two blocks of equal length. A failed
        // read counts as a difference.
        if (a.count != b.count || failed || !BuffersEqual(a.block.get(), b.block.get(), a.count))
            identical = false;
        done += a.count;
        // With characterWalk only the first block of each file is tested, so cfDifferentBinary
        // then depends on the first 32768 bytes alone.
        if (!binary && !utf16 && !failed) {
            if (!characterWalk)
                binary = HasBinaryBytes(a.block.get(), a.count) || HasBinaryBytes(b.block.get(), b.count);
            else if (i == 1)
                binary = HasBinaryBytesDbcs(a.block.get(), a.count) || HasBinaryBytesDbcs(b.block.get(), b.count);
        }
        if (progress != nullptr) {
            // Files of fewer than four blocks finish without a percent update or a look at the
            // cancel state.
            if (i % 4 == 0) {
                ProcessPendingMessages();
                progress->ShowPercent(PercentOf(done, base), false);
                aborted = progress->Cancelled();
            }
        } else {
            aborted = EscapeStops(window, i);
        }
        // A short block on both sides means both files have ended. Two equal files of exactly
        // 32768 bytes need a second pass, which reads 0 bytes.
        const bool fullBlock = a.count == kCompareBlock || b.count == kCompareBlock;
        // After a difference, reading goes on only while the files still look like text without
        // UTF-16 marks, because a later binary byte changes the verdict. Sizes 10 and 40000
        // therefore take two passes, with counts 10 and 32768, then 0 and 7232.
        if (aborted || !(identical || (!binary && !utf16)) || !fullBlock)
            break;
    }
    if (aborted)
        return cfAborted;
    // Equality wins over the binary finding, so identical binary files give cfIdentical.
    return identical ? cfIdentical : binary ? cfDifferentBinary : cfDifferent;
}

void QuickCompareFiles(HWND owner, const std::string& first, const std::string& second, int flags)
{
    WORD marks = 0;
    int verdict = cfFirstMissing;
    {
        // The inner block destroys the progress object before the message box opens. As a progress
        // is passed, the comparison does not use owner for its Esc test.
        ProgressWindowOnDemand progress(owner, 1);
        verdict = CompareFileContents(first, second, owner, &progress, DbcsEnabled, marks);
    }
    WORD text = 0;
    switch (verdict) {
    case cfIdentical: text = kTextIdentical; break;
    case cfFirstMissing: text = kTextLeftMissing; break;
    case cfSecondMissing: text = kTextRightMissing; break;
    case cfDifferent:
    case cfDifferentBinary: text = kTextDifferent; break;
    default: break;
    }
    // A cancelled comparison has no text and shows no box, yet the deletion below still runs.
    if (text != 0)
        MessageBox(owner, LangStr(text), LangStr(kTextCompareCaption), MB_OK);
    // Only temporary copies are deleted: a name from elsewhere stays whatever the flags say.
    const std::string* files[2] = {&first, &second};
    // Side 0 tests bit value 1 and side 1 bit value 2, so flags of 3 cover both files.
    for (int side = 0; side < 2; ++side) {
        const std::string& file = *files[side];
        if ((flags & (1 << side)) != 0 && !file.empty() && IsInsideTempFolder(file.c_str()))
            FsDeleteFile(file.c_str(), false);
    }
}
