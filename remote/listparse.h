// Listing parser: one line of a remote server's directory listing becomes one directory entry
// (name, size, packed date and time, directory and link flags, Unix permission bits).
//
// Servers answer LIST in layouts of their own. The recogniser is chosen by the server-type number
// the connection owns (FtpHostType); for an unknown type the automatic detector tries the known
// layouts and finally a column analysis, and decides the type on the first line it recognises.
//
// Layouts, with a sample line each:
//   Unix (1)            drwxr-xr-x   2 user  group   512 Jan  5 10:20 docs
//                       -rw-r--r--   1 u g 1234 Dec 30  2003 my file.txt
//                       lrwxrwxrwx   1 u g 7 Jan 5 10:20 lib -> usr/lib
//                       -rw-r--r--   1 u g 99 15. Jan 10:30 a
//   Unix, full times (20) -rw-r--r-- 1 u g 5 Jan 5 10:20:30 2004 a.txt
//   VMS (2)             FILE.TXT;3  12/20  20-DEC-2003 10:20:30
//   DOS style (3)       1234      README.TXT           Jan 05 2004  10:20  (date from column 31)
//                       <DIR>     TEMP                 Jan 05 2004  10:20
//   QVT (5)             whole line is the name; a trailing '/' or '\' marks a folder
//   NCSA, Chameleon (6, 7) first word is the name; "<DIR>" marks a folder
//   Windows NT (8)      12-31-03  10:30PM  <DIR>  Program Files
//                       01-02-04  09:15AM        1234 a b.txt
//   OS/400 (17)         column analysis only; "*MEM" lines are kept without a date
//   BS-2000 (18)        12 :ABC:$USER.FILE.TXT            (size in 2048-byte blocks)
//   sector list (19)    0  04 01 05 1020 d 512 SUB        (yy mm dd hhmm [d] bytes name)
//   anything else       automatic detection, then column analysis:
//                       45,678  12-20-03 10:30  report.pdf
//
// User-defined server types read their listings through column templates (remote/listtemplate.h);
// web proxies deliver HTML pages and "DIRECTORY"/"LINK" lists (remote/listhtml.h).
//
// Names are handed out as the listing gives them: keeping a name inside its target folder (one
// component, no control characters) is the transport base's check. The parser never reads past
// the text it is given, whatever the line holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The server families whose listing layout the parser knows. Any other number is read by
// automatic detection.
enum class FtpHostType : std::int16_t {
    Unknown = 0,
    Unix = 1,
    Vms = 2,
    DosStyle = 3,
    Mvs = 4,
    Qvt = 5,
    Ncsa = 6,
    Chameleon = 7,
    WindowsNt = 8,
    Os400 = 17,
    Bs2000 = 18,
    SectorList = 19,
    UnixFullTimes = 20,
};

// A packed DOS date-time: date in the high word, time in the low word.
constexpr std::uint32_t ListingDateUnknown = 0xFFFFFFFFu;
// The time word of an entry whose line gave a date but no time of day (hour 0, minute 60).
constexpr std::uint16_t ListingNoTimeOfDay = 0x0780;
// BS-2000 lines carry no date at all.
constexpr std::uint32_t ListingDateNotGiven = 0xFFFFFFFEu;

constexpr std::uint8_t ListingAttrDir = 0x10;
constexpr std::uint8_t ListingAttrLink = 0x40;

// What one listing line gives. An empty name means the line holds no entry (a header, a total
// line, "." or "..", a line no recogniser knows).
struct ListingEntry {
    std::string name;
    std::int64_t size = -1;                       // -1 unknown
    std::uint32_t dateTime = ListingDateUnknown;  // packed DOS date-time
    std::uint8_t attr = 0;                        // ListingAttrDir, ListingAttrLink
    std::uint16_t mode = 0;                       // Unix permission bits (0x100 owner read ... 0x001)
};

// The longest name the callers store (RemoteSearchRec's buffer less its terminator).
constexpr std::size_t ListingNameMax = 259;

// One listing line. hostType is the connection's server type; the detector and the Windows NT
// recogniser may change it, and the caller keeps the changed value for the next line.
// nameMax bounds the stored name.
void ParseListingLine(std::string_view line, FtpHostType& hostType, ListingEntry& entry,
                      std::size_t nameMax = ListingNameMax);

// ---- helpers the template and web-proxy readers share ----

// Decimal digits at pos; fails when there is none or a letter follows them. On success pos moves
// past the digits and the one delimiter after them (which may be the end).
bool ReadListingNumber(std::string_view text, std::size_t& pos, std::int32_t& n);
bool ReadListingNumber64(std::string_view text, std::size_t& pos, std::int64_t& n);
// The Unix permission field ("drwxr-xr-x", "-[RWCEAFMS]") within the first columns: its offset,
// or npos; mode gets the permission bits.
[[nodiscard]] std::size_t FindPermissionField(std::string_view line, std::uint16_t& mode);
// Nine "rwxrwxrwx" characters at the start of text.
bool ParseRwxPermissions(std::string_view text, std::uint16_t& mode);
// A month-name date ("Jan  5 10:20", "Dec 30  2003", "15. Jan 10:30") with the size before it.
void ParseMonthNameDate(std::string_view line, std::uint32_t& dateTime, std::int64_t& size);
// A numeric date with time ("12-31-03  10:30PM", "20-DEC-2003 10:20:30") at pos.
bool ParseNumericDate(std::string_view text, std::size_t& pos, std::uint32_t& dateTime);
// The year of a month and day listed without one: this year, or last year when that date lies
// more than two days ahead of today.
[[nodiscard]] int InferListingYear(int month, int day);
// The same against a given today.
[[nodiscard]] int InferListingYear(int month, int day, int year, int todayMonth, int todayDay);

// ---- the recognisers ----

// Automatic detection for an unknown type; returns the type decided.
FtpHostType AutoDetectListingLine(std::string_view line, FtpHostType type, ListingEntry& entry,
                                  std::size_t nameMax);

// The column analysis of a line no fixed layout knows.
struct ListingColumns {
    std::ptrdiff_t nameOffset = 0;
    std::ptrdiff_t sizeStart = 0;
    std::ptrdiff_t dateOffset = 0;
    int dateKind = 0;  // 0 none, 1-2 numeric, 3 month name, 4 with AM/PM
    bool isDir = false;
};
bool AnalyseListingColumns(std::string_view line, ListingColumns& cols);

void ParseUnixLine(std::string_view line, bool fullTimes, ListingEntry& entry, std::size_t nameMax);
void ParseVmsLine(std::string_view line, ListingEntry& entry, std::size_t nameMax);
void ParseDosLine(std::string_view line, ListingEntry& entry, std::size_t nameMax);
void ParseWindowsNtLine(std::string_view line, ListingEntry& entry, std::size_t nameMax);
void ParseFirstWordLine(std::string_view line, ListingEntry& entry, std::size_t nameMax);
void ParseWholeLineName(std::string_view line, ListingEntry& entry, std::size_t nameMax);
void ParseBs2000Line(std::string_view line, ListingEntry& entry, std::size_t nameMax);
void ParseSectorListLine(std::string_view line, ListingEntry& entry, std::size_t nameMax);
