// The text helpers every listing reader shares: reading digits, months, blanks and the packed date
// from a line without ever reading past it.
#include "remote/listtext.h"

#include <algorithm>
#include <limits>

#include "foundation/datetime.h"

namespace listtext {

// A zero-terminated line ends at its first NUL.
std::string_view CutAtNul(std::string_view s)
{
    const std::size_t z = s.find('\0');
    return z == npos ? s : s.substr(0, z);
}

// Upper case byte for byte, so that offsets stay those of the line: ASCII, Latin-1 letters, and
// the second byte of a UTF-8 Latin-1 letter (so "Mär" matches "MÄR" in either spelling).
std::string UpperCopy(std::string_view s, std::size_t max)
{
    std::string out(s.substr(0, max));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        const bool afterC3 = i > 0 && static_cast<unsigned char>(s[i - 1]) == 0xC3;
        if (afterC3 && b >= 0xA0 && b <= 0xBE && b != 0xB7)
            out[i] = static_cast<char>(b - 0x20);
        else if (!afterC3 && b >= 0xE0 && b <= 0xFE && b != 0xF7)
            out[i] = static_cast<char>(b - 0x20);
        else
            out[i] = Up(out[i]);
    }
    return out;
}

std::size_t SkipBlanks(std::string_view s, std::size_t p)
{
    while (At(s, p) == ' ')
        ++p;
    return p;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Up(s[i]) != Up(prefix[i]))
            return false;
    return true;
}


// Length of month i at position p of text, 0 when it does not stand there.
std::size_t MonthLengthAt(std::string_view text, std::size_t p, int i)
{
    const std::string_view rest = p < text.size() ? text.substr(p) : std::string_view{};
    if (!kListingMonths[i].empty() && rest.starts_with(kListingMonths[i]))
        return kListingMonths[i].size();
    if (i == 15 && rest.starts_with(kListingMarLatin1))
        return kListingMarLatin1.size();
    return 0;
}

// Next occurrence of month i at or after from; len gets its length. Searched with find rather
// than tried at every position: this runs for every month on every line of a listing.
std::size_t FindMonth(std::string_view text, std::size_t from, int i, std::size_t& len)
{
    if (kListingMonths[i].empty() || from >= text.size())
        return npos;
    std::size_t at = text.find(kListingMonths[i], from);
    len = kListingMonths[i].size();
    if (i == 15) {
        // Both spellings never start at the same place: the first found wins.
        const std::size_t latin1 = text.find(kListingMarLatin1, from);
        if (latin1 < at) {
            at = latin1;
            len = kListingMarLatin1.size();
        }
    }
    return at;
}

// Digits at p; digitsEnd gets where they stop. False without digits or on overflow.
bool ReadDigits64(std::string_view s, std::size_t p, std::size_t& digitsEnd, std::int64_t& n)
{
    std::size_t q = p;
    std::int64_t v = 0;
    bool overflow = false;
    while (IsDigit(At(s, q))) {
        const int d = s[q] - '0';
        if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10)
            overflow = true;
        else
            v = v * 10 + d;
        ++q;
    }
    digitsEnd = q;
    if (q == p || overflow)
        return false;
    n = v;
    return true;
}

// The year a listing writes with this many digits: four digits are the year itself; one or two
// are windowed (80-99 the 1900s, 00-79 the 2000s); three count from 1900.
int WrittenListingYear(std::int64_t value, std::size_t digits)
{
    if (digits <= 2)
        return static_cast<int>(value) + (value < 80 ? 2000 : 1900);
    if (digits == 3)
        return static_cast<int>(value) + 1900;
    return static_cast<int>(std::min<std::int64_t>(value, 9999));
}

// How many digits stand at the start of text, after leading blanks.
std::size_t LeadingDigits(std::string_view text)
{
    std::size_t p = 0;
    while (At(text, p) == ' ')
        ++p;
    std::size_t q = p;
    while (IsDigit(At(text, q)))
        ++q;
    return q - p;
}

// The packed value, or unknown when a field is out of range.
std::uint32_t PackListingDate(int year, int month, int day, int hour, int minute, int second, bool timeKnown)
{
    if (year < 1980) {
        year = 1980;
        month = 1;
        day = 1;
    }
    if (year > 2107 || month < 1 || day < 1 || hour < 0 || minute < 0 || second < 0)
        return ListingDateUnknown;
    DosDateTimeRec rec{static_cast<WORD>(year), static_cast<WORD>(month), static_cast<WORD>(day),
                       static_cast<WORD>(timeKnown ? hour : 0), static_cast<WORD>(timeKnown ? minute : 0),
                       static_cast<WORD>(timeKnown ? second : 0)};
    DWORD packed = 0;
    if (!PackDosDateTime(rec, packed))
        return ListingDateUnknown;
    if (!timeKnown)
        packed = (packed & 0xFFFF0000u) | ListingNoTimeOfDay;
    return packed;
}

bool IsBracketRights(std::string_view s)
{
    const std::size_t p = SkipBlanks(s, 0);
    if (At(s, p) != '[')
        return false;
    for (std::size_t q = p + 1; q < s.size(); ++q) {
        if (s[q] == ' ')
            return false;
        if (s[q] == ']')
            return q - p >= 6;
    }
    return false;
}

// Digits with at most one '.' (a decimal value); false for anything else.
bool ConvertDecimal(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    double v = 0, scale = 0;
    bool digits = false;
    for (const char c : text) {
        if (IsDigit(c)) {
            digits = true;
            if (scale == 0)
                v = v * 10 + (c - '0');
            else {
                v += (c - '0') * scale;
                scale /= 10;
            }
        } else if ((c == '.' || c == ',') && scale == 0) {
            scale = 0.1;
        } else {
            return false;
        }
    }
    value = v;
    return digits;
}

}  // namespace listtext
