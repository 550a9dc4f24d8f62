/*
 * Decides whether a file, directory or archive member meets a set of search criteria. SetMask, the
 * date setters and LoadSearchValues turn typed or saved text into the masks, flags and limits of a
 * TMatchFile. Matches and MatchesIn test the listing data first and open the contents only when
 * that leaves the answer open; FindTextInHandle then reads them block by block. TArchiveMemberTest
 * feeds the members of one archive through the same path and closes the kept archive handle at its
 * end. The clock override and the user's archive masks are process-wide and go back to their start
 * values in the global reset.
 */
#include "panels/matchfile.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "archive/arclist.h"
#include "archive/arctemp.h"
#include "archive/arctype.h"
#include "archive/unpackdispatch.h"
#include "foundation/filelist.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/masks.h"
#include "foundation/settings.h"
#include "foundation/textsearch.h"
#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"
#include "foundation/regularfile.h"

// ---- constants ----

namespace {

constexpr std::size_t TextRoom = 259;
// Bytes asked for in one read. A shorter read is taken as the end of the file.
constexpr std::size_t TextBlock = 16384;
// The highest date word. As the upper limit it lets every dated entry through, as the lower limit
// none.
constexpr DWORD NoDateLimit = 0xFFFFFFFFu;

// ---- process-wide state ----

MatchFileClock clockOverride = nullptr;
// SearchInFiles of [Configuration], read once per run; a single blank when it is empty.
bool userMasksRead = false;
std::string userMasks;

void ResetMatchFileState()
{
    clockOverride = nullptr;
    userMasksRead = false;
    userMasks.clear();
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetMatchFileState);

// ---- helpers ----

std::string Bounded(std::string text, std::size_t room = TextRoom)
{
    if (text.size() > room)
        text.resize(room);
    return text;
}

std::string LowerAnsi(std::string text)
{
    if (!text.empty())
        AnsiLowerBuff(text.data(), static_cast<UINT>(text.size()));
    return text;
}

DosDateTimeRec SystemNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm local {};
    localtime_r(&t, &local);
    return {static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
            static_cast<WORD>(local.tm_mday), static_cast<WORD>(local.tm_hour),
            static_cast<WORD>(local.tm_min), static_cast<WORD>(local.tm_sec)};
}

// Days since 1 January 1970 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    // An era is 400 years or 146097 days. The subtraction of 399 makes the division round down for
    // negative years too.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March: five months from March on always hold 153 days, which the
    // formula spreads over the months.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1 January 1970 in this count. That date gives era 4, year 369 of
    // the era and day 306, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take the leap days out again before dividing by 365. Day 0 has doe 135080, and
    // (135080 - 92 + 3 - 0) / 365 gives year 369 of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The "|"-separated fields of a flags text; consecutive separators give empty fields.
char DigitAt(const std::string& field, std::size_t index)
{
    // Past the end the result is neither '1' nor '0', so a short field switches nothing on and,
    // for the three-way states, forbids nothing either.
    return index < field.size() ? field[index] : '\0';
}

// A whole decimal integer, or nothing.
bool ParseInteger(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // value is written even when the text is refused: "12x" leaves 12 in it and returns false.
    // Callers that go on after a failure must set their default again.
    value = std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

// A decimal number (with "." or the [intl] separator) rounded half to even; 0 when it is none.
std::int64_t RoundedSize(std::string text)
{
    for (char& c : text)
        if (c == ',' || (DecimalSeparator[0] != '\0' && c == DecimalSeparator[0]))
            c = '.';
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The bound keeps the rounded value within 64 signed bits. Text with two separators, such as
    // "1,234,567", is not a number here and gives 0.
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 9.0e18)
        return 0;
    // The rounding mode belongs to the whole thread, so it is put back after use. Half to even
    // makes 2.5 into 2 and 3.5 into 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return static_cast<std::int64_t>(rounded);
}

std::string ReadSearchKey(const std::string& name, const char* suffix, std::size_t room)
{
    std::vector<char> value(room + 1, '\0');
    GetPrivateProfileString(SearchesSection, (name + suffix).c_str(), "", value.data(),
                            static_cast<int>(value.size()), SettingsFilePath);
    return value.data();
}

// The search of one block: the first hit at or after start, or -1.
long SearchBlock(const TMatchFile& m, const BYTE* buffer, std::size_t length, const BYTE* pattern,
                 std::size_t patternLength, std::size_t start)
{
    if (m.WholeWords)
        return m.CaseSensitive ? FindWordCase(buffer, pattern, length, patternLength, start)
                               : FindWord(buffer, pattern, length, patternLength, start, !m.DosCharset);
    return m.CaseSensitive ? FindTextCase(buffer, pattern, length, patternLength, start)
                           : FindTextEx(buffer, pattern, length, patternLength, start, !m.DosCharset, false, false);
}

bool MatchesName(const TMatchFile& m, const char* name)
{
    switch (m.MaskKind) {
    case MaskEveryName: return true;
    case MaskContains: return StrPosNoCase(name, m.NameMask.c_str()) != nullptr;
    // Wildcard masks and lists of exact names are both matched as mask lists.
    default: return MatchMaskList(m.NameMask.c_str(), name);
    }
}

bool MatchesDate(const TMatchFile& m, DWORD dateTime)
{
    if (m.DateMode == 0)
        return true;
    // Entries with one of these date words fail as soon as there is a date criterion, whatever its
    // limits are.
    if (dateTime == 0 || dateTime == 0xFFFFFFFFu || dateTime == 0xFFFFFFFEu)
        return false;
    if (m.FromDateTime > dateTime)
        return false;
    // Mode 1 tests only the lower limit; mode 2 tests both, each limit included.
    return m.DateMode != 2 || dateTime <= m.ToDateTime;
}

bool MatchesSizeAndStates(const TMatchFile& m, std::uint64_t size, BYTE attributes, bool compressed, bool encrypted)
{
    const auto s = static_cast<std::int64_t>(size);
    // SizeCompare 1 wants the exact size, 2 a larger and 3 a smaller one; 0 leaves the size
    // untested.
    if ((m.SizeCompare == 1 && s != m.SizeLimit) || (m.SizeCompare == 2 && s <= m.SizeLimit) ||
        (m.SizeCompare == 3 && s >= m.SizeLimit))
        return false;
    if (m.AttributesOn &&
        ((attributes & m.RequiredAttr) != m.RequiredAttr || (attributes & m.ExcludedAttr) != 0))
        return false;
    if ((m.MustBeCompressed && !compressed) || (m.MustNotBeCompressed && compressed))
        return false;
    if ((m.MustBeEncrypted && !encrypted) || (m.MustNotBeEncrypted && encrypted))
        return false;
    // A directory is never a candidate in a search for duplicates.
    return !(m.FindDuplicates && (attributes & faDirectory) != 0);
}

// The text criterion for an archive member: unpacked to the private file, searched, deleted.
bool MemberHasText(TMatchFile& m, const char* archivePath, const ArchiveSearchRecord& entry,
                   const char* tempFileName, bool& abort)
{
    if (!m.SearchArchives || entry.Type == 10 || entry.Type >= 10000 || (entry.Attr & faDirectory) != 0 ||
        (entry.Flags & (ArcFlagMultiVolume | ArcFlagContinued)) != 0 || tempFileName == nullptr ||
        *tempFileName == '\0')
        return false;
    std::string archive = Bounded(archivePath);
    HWND progress = 0;
    const UnpackResult result = UnpackArchiveFile(entry.Type, archive.data(), entry.Name, tempFileName, faArchive,
                                                  static_cast<std::uint64_t>(entry.HeaderOffset), progress, 27,
                                                  m.KeptArchiveHandle);
    // A member that cannot be unpacked is no match, even when NotContaining is set, because
    // nothing is known of its text. Result 5 ends the whole search through abort.
    bool found = false;
    if (result == 0)
        found = m.FindTextInFile(tempFileName, abort) >= 0;
    else if (result == 5)
        abort = true;
    // Done after failures as well, since each member is unpacked to the same file name.
    FsDeleteFile(tempFileName, false);
    return found;
}

}  // namespace

// ---- TMatchFile ----

void TMatchFile::SetMask(const std::string& textIn)
{
    std::string text = textIn;
    RawMaskList = false;
    RelativeDirMask = false;
    // A leading "<" marks a raw mask list: the rest is kept as typed, with no split into path and
    // mask and no choice of another kind.
    if (!text.empty() && text[0] == '<') {
        RawMaskList = true;
        text.erase(0, 1);
        StartPath.clear();
    }
    NameMask = Bounded(text);
    if (!RawMaskList) {
        // RemoveQuotes edits the characters in place, so the string has to take its length anew
        // from the terminator. A text with a blank keeps its quotes for now.
        if (NameMask.find(' ') == std::string::npos)
            RemoveQuotes(NameMask.data()), NameMask.resize(std::strlen(NameMask.c_str()));
        bool split = false;
        const std::size_t lastBack = NameMask.rfind('\\');
        if (lastBack != std::string::npos) {
            const std::size_t from = !NameMask.empty() && NameMask[0] == '"' ? 1 : 0;
            const std::string rest = NameMask.substr(from);
            const bool drive = rest.size() > 1 && rest[1] == ':';
            const bool unc = rest.rfind("\\\\", 0) == 0 && rest.rfind("\\\\\\\\", 0) != 0;
            // Only a drive or network path is split: "C:\src\*.cpp" gives the start path "C:\src\"
            // and the mask "*.cpp". A relative one such as "src\*.cpp" stays whole, for
            // MatchesDirectory and MatchesArchivePath to test.
            if (drive || unc) {
                StartPath = NameMask.substr(from, lastBack + 1 - from);
                NameMask.erase(0, lastBack + 1);
                split = true;
            } else {
                RelativeDirMask = true;
            }
        }
        if (!split)
            StartPath.clear();
    }
    // The order matters, because "*.*" also holds wildcards. Otherwise "*.c" is a wildcard mask,
    // "a.txt" a list of exact names, and "read" matches any name that contains it. A bare
    // "C:\src\" has left an empty mask here and so takes every name.
    if (RawMaskList)
        MaskKind = MaskList;
    else if (NameMask.empty() || NameMask == "*.*") {
        MaskKind = MaskEveryName;
        NameMask = "*.*";
    } else if (NameMask.find_first_of("*?") != std::string::npos)
        MaskKind = MaskWildcards;
    else if (NameMask.find('.') != std::string::npos)
        MaskKind = MaskList;
    else {
        MaskKind = MaskContains;
        RemoveQuotes(NameMask.data());
        NameMask.resize(std::strlen(NameMask.c_str()));
    }
}

void TMatchFile::SetDateLimit(bool isFrom, const std::string& text)
{
    const std::size_t blank = text.rfind(' ');
    const std::string datePart = blank == std::string::npos ? text : text.substr(0, blank);
    const std::string timePart = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    // An empty limit is an open one: 0 below, the highest word above.
    if (text.empty()) {
        (isFrom ? FromDateTime : ToDateTime) = isFrom ? 0 : NoDateLimit;
        return;
    }
    const LONG date = StrToDosDate(datePart.c_str());
    if (date == -1) {
        // Neither a from- nor a to-date that cannot be read lets a file through.
        (isFrom ? FromDateTime : ToDateTime) = isFrom ? NoDateLimit : 0;
        return;
    }
    // The date fills the high word and the time the low word, so limits compare as plain numbers.
    // An upper date without a time gets a full low word and thus takes in its whole day.
    DWORD value = static_cast<DWORD>(date);
    if (!timePart.empty())
        value += static_cast<DWORD>(StrToDosTime(timePart.c_str()));
    else if (!isFrom)
        value |= 0xFFFFu;
    (isFrom ? FromDateTime : ToDateTime) = value;
}

// Turns an age into a lower date limit, counted back from now. The unit is -1 for minutes, 0
// hours, 1 days, 2 weeks, 3 months and 4 years; a count that cannot be read is taken as 1.
void TMatchFile::SetNotOlderThan(const std::string& text, int unit)
{
    long n = 1;
    if (!ParseInteger(text, n))
        n = 1;
    // A count this large reaches, in any unit, before the first date an entry can hold (or, when
    // negative, past the last one); larger counts say no more and would overflow the arithmetic.
    constexpr long kCountReach = 1000000000;
    n = std::clamp(n, -kCountReach, kCountReach);
    // Stays 0 for months and years, which have no fixed length and are taken off the calendar date
    // further down.
    std::int64_t spanSeconds = 0;
    switch (unit) {
    case -1: spanSeconds = std::int64_t(n) * 60; break;
    case 0: spanSeconds = std::int64_t(n) * 3600; break;
    case 1: spanSeconds = std::int64_t(n) * 86400; break;
    case 2: spanSeconds = std::int64_t(n) * 7 * 86400; break;
    default: break;
    }
    const DosDateTimeRec now = clockOverride != nullptr ? clockOverride() : SystemNow();
    std::int64_t seconds = DaysFromCivil(now.Year, now.Month, now.Day) * 86400 + now.Hour * 3600 +
                           now.Min * 60 + now.Sec - spanSeconds;
    // Rounds down for times before 1970 as well: second -1 becomes day -1 with 86399 seconds left,
    // never a negative time of day.
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    seconds -= days * 86400;
    int year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    DosDateTimeRec rec {0, 0, 0, static_cast<WORD>(seconds / 3600), static_cast<WORD>(seconds / 60 % 60),
                        static_cast<WORD>(seconds % 60)};
    if (unit == 3) {
        long years = n / 12, months = n % 12;
        // Borrows a year when the month would fall to 0 or below. Five months back from March
        // 2024: 3 <= 5, so years is 1 and months is -7, which gives October 2023.
        if (static_cast<long>(month) <= months) {
            ++years;
            months -= 12;
        }
        year -= static_cast<int>(years);
        month = static_cast<unsigned>(static_cast<long>(month) - months);
    } else if (unit == 4) {
        year -= static_cast<int>(n);
    }
    // DOS dates run from 1980 to 2107, since the year is held as seven bits counted from 1980.
    if (year > 2107) {
        // A limit after the last date an entry can hold: no file is young enough.
        FromDateTime = NoDateLimit;
        DateMode = 1;
        return;
    }
    if (year < 1980) {
        year = 1980;
        // A span of minutes to weeks reaching before 1980 takes every dated file.
        if (unit < 3) {
            month = 1;
            day = 1;
            rec.Hour = rec.Min = rec.Sec = 0;
        }
    }
    // The day of month stays; a day the month does not have falls back to its last day.
    if (static_cast<int>(day) > DaysInMonth(year, static_cast<int>(month)))
        day = static_cast<unsigned>(DaysInMonth(year, static_cast<int>(month)));
    rec.Year = static_cast<WORD>(year);
    rec.Month = static_cast<WORD>(month);
    rec.Day = static_cast<WORD>(day);
    // From days upwards the limit is a midnight: one day back from 15:00 takes in all of
    // yesterday.
    if (unit >= 1)
        rec.Hour = rec.Min = rec.Sec = 0;
    // DOS times hold seconds in steps of two.
    rec.Sec &= ~1u;
    DWORD packed = 0;
    if (PackDosDateTime(rec, packed))
        FromDateTime = packed;
    // Mode 1 leaves any upper limit untested.
    DateMode = 1;
}

bool TMatchFile::LoadSearch(const std::string& name)
{
    // Each key is the search name with a suffix. A search that is not in the settings file yields
    // empty flags, which LoadSearchValues answers with false.
    return LoadSearchValues(ReadSearchKey(name, SearchForSuffix, 2047), ReadSearchKey(name, SearchTextSuffix, 2047),
                            ReadSearchKey(name, SearchFlagsSuffix, 2047));
}

bool TMatchFile::LoadSearchValues(const std::string& searchFor, const std::string& text, const std::string& flags)
{
    SetMask(searchFor);
    TextCriterion = !text.empty();
    TextPattern = Bounded(text);
    // The mask and text are already set at this point; the other criteria keep their former
    // values.
    if (flags.empty())
        return false;
    const std::vector<std::string> f = TokenList(flags, '|');
    // Fields count from 1, and one beyond the end of the text gives a null pointer, so shorter
    // flag texts remain readable.
    auto field = [&](std::size_t n) -> const std::string* { return n <= f.size() ? &f[n - 1] : nullptr; };
    SearchArchives = !f[0].empty() && f[0][0] == '1';
    MustBeCompressed = MustNotBeCompressed = MustBeEncrypted = MustNotBeEncrypted = Utf8Text = false;
    if (const std::string* o = field(2)) {
        WholeWords = DigitAt(*o, 0) == '1';
        CaseSensitive = DigitAt(*o, 1) == '1';
        DosCharset = DigitAt(*o, 2) == '1';
        NotContaining = DigitAt(*o, 3) == '1';
        // One digit holds three states: '1' demands compression, '0' forbids it, and any other
        // character or none leaves it open. Encryption works the same way.
        MustBeCompressed = DigitAt(*o, 5) == '1';
        MustNotBeCompressed = DigitAt(*o, 5) == '0';
        HexText = DigitAt(*o, 6) == '1';
        UnicodeText = DigitAt(*o, 7) == '1';
        RawMaskList = DigitAt(*o, 8) == '1';
        TextRegEx = DigitAt(*o, 9) == '1';
        MustBeEncrypted = DigitAt(*o, 10) == '1';
        MustNotBeEncrypted = DigitAt(*o, 10) == '0';
        Utf8Text = DigitAt(*o, 11) == '1';
        if (o->size() < 7)
            HexText = UnicodeText = false;
        if (o->size() < 9)
            RawMaskList = TextRegEx = false;
    }
    // Has to wait until the case digit has been read. The pattern is lowered once here, not for
    // each file.
    if (!CaseSensitive)
        TextPattern = LowerAnsi(TextPattern);
    DateMode = 0;
    if (const std::string* from = field(3)) {
        if (!from->empty())
            DateMode = 1;
        SetDateLimit(true, *from);
    }
    if (const std::string* to = field(4)) {
        // An upper date alone also gives mode 2; its empty lower field has set the lower limit to
        // 0.
        if (!to->empty())
            DateMode = 2;
        SetDateLimit(false, *to);
    }
    NotOlderText.clear();
    // Comes after the two fixed dates on purpose: a relative age replaces the lower limit and sets
    // the mode back to 1. Its text and unit are kept so that RefreshRelativeDate can count again
    // from a later now.
    if (field(5) != nullptr && field(6) != nullptr && !field(5)->empty()) {
        long unit = 0;
        if (!ParseInteger(*field(6), unit))
            unit = 0;
        NotOlderUnit = static_cast<std::int16_t>(unit);
        NotOlderText = *field(5);
        SetNotOlderThan(NotOlderText, NotOlderUnit);
    }
    const std::string* compare = field(7);
    // The stored digit is not the value used inside: '1' becomes 2 (larger), '2' becomes 3
    // (smaller), any other text 1 (equal), and an empty field 0.
    SizeCompare = compare == nullptr || compare->empty() ? 0 : (*compare)[0] == '1' ? 2 : (*compare)[0] == '2' ? 3 : 1;
    SizeLimit = field(8) != nullptr ? RoundedSize(*field(8)) : 0;
    // The number was rounded before the unit multiplies it, so "1.5" with unit "1" gives 2048.
    if (field(9) != nullptr && *field(9) == "1")
        SizeLimit *= 1024;
    else if (field(9) != nullptr && *field(9) == "2")
        SizeLimit *= 1024 * 1024;
    const std::string* attrs = field(10);
    // The bits gathered below count only when the field has exactly five characters. '1' requires
    // an attribute, '0' excludes it, and anything else ignores it.
    AttributesOn = attrs != nullptr && attrs->size() == 5;
    RequiredAttr = ExcludedAttr = 0;
    if (attrs != nullptr) {
        static constexpr BYTE bits[5] = {faArchive, faReadOnly, faHidden, faSysFile, faDirectory};
        for (std::size_t i = 0; i < 5; ++i) {
            const char digit = DigitAt(*attrs, i);
            if (digit == '1')
                RequiredAttr |= bits[i];
            else if (digit == '0')
                ExcludedAttr |= bits[i];
        }
    }
    if (const std::string* dup = field(11); dup != nullptr && dup->size() >= 2) {
        FindDuplicates = DigitAt(*dup, 0) == '1';
        DupSameContents = DigitAt(*dup, 1) == '1';
        // These two digits work the other way round: '1' switches the comparison off, and a
        // missing digit leaves it on.
        DupSameName = DigitAt(*dup, 2) != '1';
        DupSameSize = DigitAt(*dup, 3) != '1';
    }
    DepthLimit = -1;
    long depth = 0;
    // Anything unreadable or outside -1 to 32767, the range of the 16-bit field, leaves the limit
    // at -1.
    if (field(12) != nullptr && ParseInteger(*field(12), depth) && depth >= -1 && depth <= 32767)
        DepthLimit = static_cast<std::int16_t>(depth);
    return true;
}

bool TMatchFile::RefreshRelativeDate()
{
    if (NotOlderText.empty())
        return false;
    SetNotOlderThan(NotOlderText, NotOlderUnit);
    return true;
}

namespace {

// What the listing of an entry decides alone: false when a criterion of its name, date, size or
// states fails (or a directory meets a text criterion), true when there is no text to look for;
// nothing when the file's contents decide.
std::optional<bool> MatchesListed(const TMatchFile& m, const char* name, DWORD dateTime, std::uint64_t size,
                                  BYTE attributes, bool compressed, bool encrypted)
{
    // These tests need no file access, so they come before any contents are opened.
    if (!MatchesName(m, name) || !MatchesDate(m, dateTime) ||
        !MatchesSizeAndStates(m, size, attributes, compressed, encrypted))
        return false;
    if (!m.TextCriterion || m.TextPattern.empty())
        return true;
    if ((attributes & faDirectory) != 0)
        return false;
    return std::nullopt;
}

}  // namespace

bool TMatchFile::Matches(const char* dir, const char* name, DWORD dateTime, std::uint64_t size, BYTE attributes,
                         bool compressed, bool encrypted, const ArchiveSearchRecord* archiveEntry,
                         const char* tempFileName, bool& abort)
{
    // The condition asks whether the listing gave an answer at all; that answer may itself be
    // false.
    if (const std::optional<bool> listed = MatchesListed(*this, name, dateTime, size, attributes, compressed, encrypted))
        return *listed;
    // For an archive member, dir is the path of the archive and not a folder.
    if (archiveEntry != nullptr)
        return MemberHasText(*this, dir, *archiveEntry, tempFileName, abort);
    std::string path = Bounded(dir);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path = Bounded(path + name);
    // With SearchArchives on, an archive's own packed bytes are not searched for the text.
    if (SearchArchives && IsSearchableArchiveName(path))
        return false;
    return FindTextInFile(path, abort) >= 0;
}

bool TMatchFile::MatchesIn(int dirFd, const char* hostName, const char* name, DWORD time, std::uint64_t size,
                           BYTE attr, bool compressed, bool encrypted, bool& abort)
{
    if (const std::optional<bool> listed = MatchesListed(*this, name, time, size, attr, compressed, encrypted))
        return *listed;
    if (SearchArchives && IsSearchableArchiveName(name))
        return false;
    RegularInputFile file;
    // The mask was tested against name, but the file is opened by hostName relative to the
    // directory handle. A file that cannot be opened does not match, even with NotContaining.
    return file.OpenAt(dirFd, hostName) && FindTextInHandle(file.Handle(), abort) >= 0;
}

bool TMatchFile::MatchesEntryName(const char* name) const { return MatchesName(*this, name); }

bool TMatchFile::MatchesDirectory(const char* dirName)
{
    // Without a relative directory mask every directory passes, as does an empty name.
    if (!RelativeDirMask || dirName == nullptr || *dirName == '\0')
        return true;
    return MatchDirMaskList(NameMask.c_str(), dirName);
}

bool TMatchFile::MatchesArchivePath(const char* innerPath)
{
    if (!RelativeDirMask || innerPath == nullptr || *innerPath == '\0')
        return true;
    return MatchPathDirMasks(NameMask.c_str(), innerPath);
}

std::int64_t TMatchFile::FindTextInFile(const std::string& fileName, bool& abort)
{
    RegularInputFile file;
    if (!file.Open(fileName))
        return -1;
    return FindTextInHandle(file.Handle(), abort);
}

// The callers here look only at the sign: 0 or more is a match, -1 is none. NotContaining swaps
// the two, so a hit gives -1 and a file without the text gives 0.
std::int64_t TMatchFile::FindTextInHandle(FsHandle handle, bool& abort)
{
    std::vector<BYTE> pattern(TextPattern.begin(), TextPattern.end());
    if (HexText) {
        std::vector<BYTE> bytes(TextRoom + 1);
        std::size_t count = 0;
        // A text that does not parse as hex is searched for as it was typed.
        if (ParseHexSearchText(TextPattern.c_str(), bytes.data(), bytes.size(), count))
            pattern.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    }
    const std::size_t L = pattern.size();
    if (L == 0)
        return NotContaining ? -1 : 0;
    // Leaves room for the tail of the previous block in front of a full read.
    std::vector<BYTE> buffer(TextBlock + L);
    std::size_t carried = 0;
    std::int64_t base = 0;
    // Position 0 of a block may hold a whole-word hit: at the file's start, and after a hit that
    // was put off because it ended the previous block.
    bool boundaryOk = WholeWords;
    bool deferred = false;
    for (;;) {
        const DWORD got = FsReadLong(handle, buffer.data() + carried, TextBlock);
        const std::size_t read = LastFileError == 0 ? got : 0;
        const std::size_t length = carried + read;
        long hit = -1;
        deferred = false;
        if (length >= L) {
            std::size_t from = 0;
            for (;;) {
                hit = SearchBlock(*this, buffer.data(), length, pattern.data(), L, from);
                if (hit < 0 || !WholeWords)
                    break;
                if (hit == 0 && !boundaryOk) {
                    from = 1;
                    continue;
                }
                boundaryOk = false;
                // Whether a word ends here cannot be told without the next byte, so the decision
                // waits for another block or the end of the file.
                if (static_cast<std::size_t>(hit) == length - L) {
                    // Its right neighbour comes with the next block: found again there at 0.
                    boundaryOk = deferred = true;
                    hit = -1;
                }
                break;
            }
        }
        if (hit >= 0)
            return NotContaining ? -1 : base + hit;
        // The run's progress lets the interface go on and tells of a stop.
        if (Run != nullptr && Run->Cancelled())
            abort = true;
        // After a stop, -1 says nothing about the file; callers have to look at abort.
        if (abort)
            return -1;
        if (read < TextBlock)
            break;
        // The last L bytes move to the front, so a hit across the border is seen whole. With L = 5
        // the first block moves base to 16379, and a hit at index 3 of the next one lies at 16382.
        const std::size_t keep = length - L;
        std::memmove(buffer.data(), buffer.data() + keep, L);
        base += static_cast<std::int64_t>(keep);
        carried = L;
    }
    // Only a hit put off at the very end is one; the start-of-file boundary alone is none.
    const bool found = deferred;
    if (NotContaining)
        return found ? -1 : 0;
    return found ? base : -1;
}

// ---- TArchiveMemberTest ----

TArchiveMemberTest::TArchiveMemberTest(TMatchFile& criteria, std::string archivePath, std::int16_t archiveKind)
    : criteria_(criteria), archive_(std::move(archivePath)), kind_(archiveKind)
{
    criteria_.KeptArchiveHandle = FsNoHandle;
    if (!criteria_.TextCriterion || criteria_.TextPattern.empty())
        return;
    // For these two kinds the text criterion is dropped, so their members are judged by the
    // listing alone.
    if (kind_ == PackerRar || kind_ == PackerAce) {
        criteria_.TextCriterion = false;
        return;
    }
    // MemberHasText refuses every member while this is off. It also refuses when the file name
    // below stays empty, as it does without a usable temporary folder.
    criteria_.SearchArchives = true;
    const std::string folder = GetArchiveTempDir();
    if (!folder.empty() && folder.back() == '\\')
        tempFile_ = folder + "$SEARCH$.KD";
}

TArchiveMemberTest::~TArchiveMemberTest()
{
    // The handle is kept from one member to the next, so it is released only here, after the last
    // test.
    DoneUnpackArchive(kind_, criteria_.KeptArchiveHandle);
    criteria_.KeptArchiveHandle = FsNoHandle;
}

bool TArchiveMemberTest::Matches(const tfileitem& member, const char* name, bool& abort)
{
    ArchiveSearchRecord record;
    record.Type = kind_;
    std::snprintf(record.Name, sizeof record.Name, "%s", member.Name.c_str());
    record.DateTime = member.Time;
    record.Size = member.SizeLow;
    record.SizeHigh = member.SizeHigh;
    // For archive members, ReadOrder supplies the header offset that MemberHasText passes on to
    // the unpacker.
    record.HeaderOffset = member.ReadOrder;
    record.Attr = member.Attr;
    if ((member.ExtFlags & efEncrypted) != 0)
        record.Flags |= ArcFlagEncrypted;
    if ((member.ExtFlags & efMultiVolume) != 0)
        record.Flags |= ArcFlagMultiVolume;
    if ((member.ExtFlags & efContinued) != 0)
        record.Flags |= ArcFlagContinued;
    return criteria_.Matches(archive_.c_str(), name, member.Time, member.Size(), member.Attr,
                             (member.ExtFlags & efCompressed) != 0, (member.ExtFlags & efEncrypted) != 0, &record,
                             tempFile_.c_str(), abort);
}

// ---- free functions ----

std::unique_ptr<TMatchFile> CreateMatchFileFromText(const std::string& filter)
{
    // ">" introduces the name of a saved search and "<" a raw mask list. Any other filter gives
    // null, as does a saved search without flags.
    if (filter.empty() || (filter[0] != '>' && filter[0] != '<'))
        return nullptr;
    auto criteria = std::make_unique<TMatchFile>();
    if (filter[0] == '<') {
        // The "<" is passed along, because SetMask needs it to recognise a raw list.
        criteria->SetMask(filter);
        return criteria;
    }
    if (!criteria->LoadSearch(filter.substr(1)))
        return nullptr;
    return criteria;
}

bool IsUserArchiveName(const std::string& path)
{
    if (!userMasksRead) {
        char value[1025] = "";
        GetPrivateProfileString("Configuration", "SearchInFiles", "", value, sizeof value, SettingsFilePath);
        // A blank stands for "no masks", so an empty setting is remembered as well. A later change
        // of the setting is seen only after ResetMatchFileState.
        userMasks = value[0] != '\0' ? value : " ";
        userMasksRead = true;
    }
    if (userMasks == " ")
        return false;
    const std::size_t cut = path.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return MatchMaskList(userMasks.c_str(), name.c_str());
}

bool IsSearchableArchiveName(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    // A name without a dot is turned down before the user's masks are asked.
    if (dot == std::string::npos)
        return false;
    const std::string ext = LowerAnsi(Bounded(path.substr(dot + 1), 15));
    static constexpr const char* known[] = {"zip", "arj", "lzh", "rar", "gz", "tar", "jar"};
    for (const char* k : known)
        if (ext == k)
            return true;
    return IsUserArchiveName(path);
}

// Null returns to the system time.
void SetMatchFileClock(MatchFileClock clock) { clockOverride = clock; }
