// Checksum files: SFV (a name and its CRC-32 per line, after two comment lines) and MD5 (the
// digest, " *" and the name), written for a list of files and checked again later. Lists written
// by other tools (md5sum, md5sum --tag, rhash --sfv) are read as well.
//
// Only regular files are read: a line of a list may name a FIFO or a device, which would never
// end. A checksum file is written under a private name and replaces an existing one only when
// complete, so an aborted run leaves the old list as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/enginequestions.h"

// Length 8 or 32 and every character a hexadecimal digit.
bool IsHexDigest(std::string_view text);
// Splits one line of a checksum list (BSD "MD5 (name) = digest", SFV "name digest", md5sum
// "digest [*]name"); the digest comes back with a leading "$". False for comments, empty lines
// and lines without a name and a digest.
bool ParseChecksumLine(std::string_view line, std::string& digest, std::string& name);

enum class DigestResult { Ok, CannotOpen, ReadError, Aborted };

// The digest of a file as it is written in a list: MD5 as 32 lower-case digits, CRC-32 as 8
// upper-case digits. progress gets each block's byte count and answers true to stop.
DigestResult DigestOfFile(const std::string& path, bool md5, std::string& hex,
                          const std::function<bool(std::uint64_t)>& progress = {});

// The two comment lines an SFV file starts with, and one line of a list (CR LF ended).
std::string SfvHeader();
std::string ChecksumFileLine(bool md5, const std::string& hex, const std::string& name);

// Where a name of a list points: unchanged when it is absolute (a drive and colon, or "\\"),
// else below the list's folder.
std::string ChecksumTarget(const std::string& listPath, const std::string& name);

// What a check reports, line by line, and the files whose checksum is wrong.
struct VerifyReport {
    std::function<void(const std::string&)> addLine;
    std::function<void(const std::string&)> replaceLine;
    std::function<void(const std::string& name)> wrongFile;
    // Percent of all bytes; true to stop.
    std::function<bool(int percent)> progress;
    // The first pass, which adds up the bytes to check, shows it is alive: an empty line is added
    // first, and every ten lines of the lists that line becomes one dot longer (one dot again
    // after eighty). counting is asked each time (messages pumped; true to stop); counted comes
    // when the pass ends (the dots line is to go).
    std::function<bool()> counting;
    std::function<void()> counted;
};

struct VerifyCounts {
    int ok = 0, notFound = 0, readError = 0, wrong = 0, errors = 0;
    bool aborted = false;
    bool cannotOpenList = false;
    std::string failedList;
};

// Checks every file the lists name and reports each result.
VerifyCounts VerifyChecksumLists(const std::vector<std::string>& lists, const VerifyReport& report);

// Writes the checksum lines of files into one list or one list per file.
struct ChecksumJob {
    std::vector<std::string> inputs; // full paths
    std::vector<std::string> names;  // the names written for them
    std::vector<std::string> outputs; // one per input (separate files) or one for all
    bool separate = false;
    bool md5 = false;
};
enum class CreateResult { Done, Cancelled, CannotOpenInput, ReadError, WriteError, Aborted };
struct CreateOutcome {
    CreateResult result = CreateResult::Done;
    std::string file; // the input or output the result is about
};
CreateOutcome WriteChecksumFiles(const ChecksumJob& job, EngineRun& run);

// The job for entries of a panel (names as the panel lists them: plain, relative to the panel's
// folder in a branch view, absolute in a search result) and the list name the user gave (relative
// names lie in the panel's folder). One list per file takes the name part of listName as a mask
// ("*" is the file's base name); it goes beside an entry with an absolute path when listName was
// relative, and below the entry's own folder when listName is in the panel's folder.
ChecksumJob PlanChecksumJob(const std::string& panelDir, const std::vector<std::string>& entries,
                            const std::string& listName, bool separate, bool md5);
