// Rebuilds one file from its parts: the part the user chose and every following part found by
// counting its name upward (data.001, data.002 ...; part1.uue ... part10.uue), in its folder, on
// the next disk or in a folder the user names. A split descriptor beside the parts gives the
// rebuilt file its name and the size and CRC-32 it is checked against.
//
// The rebuilt file is written under a private name in the target folder and takes its name only
// when complete: a file it replaces (the user agreed) is never lost to a failed or aborted run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <initializer_list>
#include <vector>

#include "foundation/enginequestions.h"
#include "tools/splitfile.h"

enum class CombineResult : std::int16_t {
    DoneNoDescriptor = -1,
    Done = 0,
    CannotOpenInput = 1,
    CannotCreateOutput = 2,
    ReadError = 3,
    WriteError = 4,
    InvalidTarget = 5,
    Aborted = 6,
    CrcDiffers = 7,
    SizeDiffers = 8,
};

// What a descriptor holds; a missing or unreadable value stays empty.
struct SplitDescriptor {
    std::optional<std::string> fileName;
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> crc;
};

// Reads the three keys anywhere in the text (case-sensitive), each value running to the next CR,
// LF or the end; values already in `into` stay when their key is missing.
void ParseSplitDescriptor(std::string_view text, SplitDescriptor& into);

// The names the next part may have, in the order they are tried.
std::string NextNameLastChar(std::string_view name);
std::string NextNameBeforePoint(std::string_view name);
std::string NextNameCounter(std::string_view name);
// The file first and the numbered files that follow it while they exist (at most 1000 in all),
// each found by the first of the steps that names an existing file, as a run reads them.
using NextNameStep = std::string (*)(std::string_view);
std::vector<std::string> NumberedFilesFrom(const std::string& first, std::initializer_list<NextNameStep> steps);

class TCombineFile {
public:
    std::string InputName;  // the current part; at first the one the user chose
    std::string OutputPath; // the target folder
    std::string FinalName;  // the rebuilt file's name (no folder), after Execute
    std::function<void(ToolState, const std::string& input, const std::string& output)> OnStatusMessage;

    [[nodiscard]] CombineResult Execute(EngineRun& run);

private:
    struct Run;
};
