// Reads one text file (a saved mail, a news article, a UUE file) from top to bottom and writes
// every encoded attachment it finds into the target folder: MIME parts in base64,
// quoted-printable or plain text (multipart messages and message/partial pieces over several
// files), UUE and XXE blocks (also over numbered files), yEnc single and multi-part posts with
// their CRC-32, and BinHex 4.0 data forks with their CRC-16.
//
// The text is outside input: a name found in it keeps only its last component, control
// characters and those Windows forbids become "_", and ".", ".." or a name the unpack gate
// refuses take the kind's default name. Every output is written under a private name in the
// target folder and replaces an existing file (the user agreed) only when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/enginequestions.h"

enum class DecodeResult : std::int16_t {
    Done = 0,
    CannotOpenInput = 1,
    NoOutputPath = 2,
    WriteError = 4,
    InvalidTarget = 5,
    Aborted = 6,
    NothingDecoded = 7,
    ChecksumError = 8,
    PartMissing = 9,
    IllegalCharacters = 10,
};

// The states of the line machine, also reported with every change.
enum class DecodeState : BYTE {
    Idle = 0,
    Seeking = 1,
    MimeHeaders = 2,
    BeginSeen = 3,
    MimeBody = 4,
    UueBody = 5,
    XxeBody = 6,
    BinHexBody = 7,
    Paused = 8,
    YencBody = 9,
    YencBetweenParts = 10,
};

// RFC 2047 encoded words in a name ("=?charset?B?...?=", "=?charset?Q?...?="); the charset is
// not read; a malformed word ends the name there.
std::string DecodeEncodedWords(std::string_view name);
// The value of a parameter searched anywhere in the line without case: up to the closing quote
// when it starts with one, else to the first blank or ";".
std::optional<std::string> HeaderParameter(std::string_view line, std::string_view key);
// CRC-16 of BinHex (polynomial 0x1021, start 0, two zero bytes fed at the end).
std::uint16_t BinHexCrc(std::uint16_t crc, BYTE b);

class TDecode {
public:
    std::string InputName;
    std::string OutputPath;
    std::function<void(DecodeState, const std::string& input, const std::string& output)> OnStatusMessage;

    [[nodiscard]] DecodeResult Execute(EngineRun& run);

    // The files written by the run (file names in the target folder), for the caller's report.
    std::vector<std::string> Written;

private:
    struct Run;
    friend DecodeResult DecodeTextForTests(std::string_view text, const std::string& outputPath, EngineRun& run);
};

// Decodes a text held in memory into a target folder (the fuzz target's entry): the same machine
// without numbered follow-up files.
DecodeResult DecodeTextForTests(std::string_view text, const std::string& outputPath, EngineRun& run);
