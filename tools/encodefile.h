// Turns one file into 7-bit text for mail and news: UUE, XXE or MIME base64, optionally cut into
// numbered parts of a fixed number of lines (MIME parts as message/partial). UUE and XXE end with
// the BSD sum ("sum -r") of the input, which the decoder checks.
//
// Lines hold 45 input bytes for UUE and XXE (61 characters) and 57 for base64 (76 characters),
// each ending with CR LF. Every output file is written under a private name in the target folder
// and takes its name only when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/enginequestions.h"
#include "tools/splitfile.h"

enum class TEncodeType : BYTE { UuEncode, XxEncode, MimeEncode };

enum class EncodeResult : std::int16_t {
    Done = 0,
    CannotOpenInput = 1,
    CannotCreateOutput = 2,
    WriteError = 4,
    InvalidTarget = 5,
    Aborted = 6,
};

// One line of UUE or XXE for up to 45 bytes (a length character and four characters per started
// group of three), without the line end; 0 bytes give the terminator line.
std::string UuLine(const BYTE* data, std::size_t count, bool xxe);
// Base64 (RFC 2045) of up to 57 bytes, "=" padded.
std::string Base64Line(const BYTE* data, std::size_t count);
// The BSD sum: for each byte rotate the 16-bit sum right by one bit, then add the byte.
std::uint16_t BsdSumUpdate(std::uint16_t sum, const BYTE* data, std::size_t count);
// The XXE alphabet, a character for each 6-bit value.
extern const char XxeAlphabet[65];

class TEncode {
public:
    std::string InputName;
    std::string OutputPath;
    std::int32_t LinesPerFile = 2147483647;
    TEncodeType EncodeType = TEncodeType::UuEncode;
    // State 0 idle, 1 MIME, 2 UUE, 3 XXE, and the output file's name.
    std::function<void(int state, const std::string& fileName)> OnStatusMessage;

    [[nodiscard]] EncodeResult Execute(EngineRun& run);

    // The name of the first output file for an input name, a kind and a number of parts.
    static std::string FirstOutputName(const std::string& inputFileName, TEncodeType type, std::uint64_t parts);

private:
    struct Run;
};
