// Comparing two files byte for byte: the engine that gives the verdict (identical, different,
// different with binary bytes) and the compare command's message box around it.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

class EngineProgress;

// The verdicts of CompareFileContents.
enum : int {
    cfIdentical = 0,
    cfDifferent = 1,
    cfDifferentBinary = 2,
    cfFirstMissing = -1,
    cfSecondMissing = -2,
    cfAborted = -3,
};

// The flags CompareFileContents reports beside its verdict.
constexpr WORD cfBothUtf16 = 0x0001;        // both files begin with a UTF-16 byte-order mark
constexpr WORD cfFirstBigEndian = 0x0002;   // the first file's mark is FE FF
constexpr WORD cfSecondBigEndian = 0x0004;  // the second file's mark is FE FF

// Block size of the comparison.
constexpr DWORD kCompareBlock = 32768;

// Compares two files (Windows paths) in blocks of 32 KB. With a progress, its percent is set every
// fourth block and its cancel stops the comparison; without one, Esc stops it while window is the
// active window (window 0: Esc at any time, looked at every 16th block). A difference in text files
// keeps reading to see whether binary bytes follow; a UTF-16 pair skips the binary test.
int CompareFileContents(const std::string& first, const std::string& second, HWND window,
                        EngineProgress* progress, bool characterWalk, WORD& flags);

// The compare command: the verdict in a box titled "Compare" over owner; then the first file
// (flags bit 0) and the second (bit 1) are deleted as temporary copies, whatever the verdict, but
// only when they lie inside the program's temporary folder.
void QuickCompareFiles(HWND owner, const std::string& first, const std::string& second, int flags);
