// Cuts one file into numbered parts (name.001 to name.999) in a folder or across removable disks,
// and writes the split descriptor beside them: three lines "filename=", "size=" and "crc32=" (the
// whole input's CRC-32, 8 upper-case hexadecimal digits), CR LF line ends, that the combine tool
// reads to rebuild and check the file.
//
// The engine opens no dialog: the part that exists, the next disk and the disk that is not empty
// are asked through the run's engine questions; progress goes to the run. Every part is written
// under a private name in its folder and takes its name only when complete, so an existing file
// of that name is replaced only by a whole part.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/enginequestions.h"

// Execute's results; the command turns them into its messages.
enum class SplitResult : std::int16_t {
    Done = 0,
    CannotOpenInput = 1,
    NoOutputPath = 2,
    ReadError = 3,
    WriteError = 4,
    InvalidTarget = 5,
    Aborted = 6,
    TooManyParts = 7,
    TargetNotErased = 8,
};

// No limit in practice: the parts are then limited only by free space.
constexpr std::int64_t SplitNoLimit = 4611686014132420609LL;
// The working states reported with the status.
enum class ToolState : BYTE { Idle = 0, Working = 1 };

class TSplitFile {
public:
    std::string InputName;  // full path of the file to split
    std::string OutputPath; // the target folder
    std::int64_t BytesPerFile = SplitNoLimit;
    // Offer to erase a removable target before writing: the run asks (Yes erases, No lists the
    // disk again after the user changed it, Cancel gives up).
    bool WipeTarget = false;
    std::function<void(ToolState, const std::string& input, const std::string& output)> OnStatusMessage;

    [[nodiscard]] SplitResult Execute(EngineRun& run);

    // The part name of number n (1 to 999) or the descriptor (n = -1) for a part name's stem.
    static std::string NumberedName(const std::string& partName, int n);
    // The first part's name: the folder plus the input's name with its extension replaced.
    static std::string FirstPartName(const std::string& folder, const std::string& input);

private:
    struct Run;
};

// The descriptor text of an input.
std::string SplitDescriptorText(const std::string& fileName, std::uint64_t size, std::uint32_t crc);
// The split dialog's part size from its combo text (an entry of the size table, or a typed size:
// "K" and "M" multiply, a comma or a point is the decimal separator); automatic when it is no
// number. removableTarget chooses the automatic size.
std::int64_t SplitSizeFromText(const std::string& text, bool removableTarget);
