// Listing parser: the recognisers of the known server layouts, the automatic detector and the
// column analysis. Every scan goes through At(), which answers '\0' past the end, so a line of any
// shape is read as if it were zero-terminated and nothing is read beyond it.
#include "remote/listparse.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <limits>

#include "foundation/datetime.h"
#include "foundation/generalmisc.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

char At(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }
char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsOneOf(char c, std::string_view set) { return c != '\0' && set.find(c) != npos; }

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

// Trailing white space goes while the text is longer than two characters.
std::string_view TrimRightWhite(std::string_view s)
{
    while (s.size() > 2 && IsWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

void StoreName(ListingEntry& entry, std::string_view name, std::size_t nameMax)
{
    entry.name.assign(name.substr(0, nameMax));
}

bool IsDotName(std::string_view n) { return n == "." || n == ".."; }

// Month names: index 1-36; entry 15 is "MÄR", also spelt in Latin-1.
constexpr std::array<std::string_view, 37> kMonths = {
    "",    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
    "",    "",    "M\xC3\x84R", "", "MAI", "", "", "", "", "OKT", "", "DEZ",
    "",    "FEV", "MRZ", "AVR", "", "JUI", "", "", "", "", "", ""};
constexpr std::string_view kMarLatin1 = "M\xC4R";

int MonthOfIndex(int i) { return ((i - 1) % 12) + 1; }

// Length of month i at position p of text, 0 when it does not stand there.
std::size_t MonthLengthAt(std::string_view text, std::size_t p, int i)
{
    const std::string_view rest = p < text.size() ? text.substr(p) : std::string_view{};
    if (!kMonths[i].empty() && rest.starts_with(kMonths[i]))
        return kMonths[i].size();
    if (i == 15 && rest.starts_with(kMarLatin1))
        return kMarLatin1.size();
    return 0;
}

// Next occurrence of month i at or after from; len gets its length. Searched with find rather
// than tried at every position: this runs for every month on every line of a listing.
std::size_t FindMonth(std::string_view text, std::size_t from, int i, std::size_t& len)
{
    if (kMonths[i].empty() || from >= text.size())
        return npos;
    std::size_t at = text.find(kMonths[i], from);
    len = kMonths[i].size();
    if (i == 15) {
        // Both spellings never start at the same place: the first found wins.
        const std::size_t latin1 = text.find(kMarLatin1, from);
        if (latin1 < at) {
            at = latin1;
            len = kMarLatin1.size();
        }
    }
    return at;
}

struct Today {
    int year, month, day;
};

Today CurrentDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    return {tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday};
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

// ReadListingNumber that also reports the delimiter it stepped over ('\0' at the end).
bool ReadNumberDelim(std::string_view s, std::size_t& p, std::int64_t& n, char& delim)
{
    std::size_t end = 0;
    std::int64_t v = 0;
    const bool ok = ReadDigits64(s, p, end, v);
    if (end == p || IsLetter(At(s, end)))
        return false;
    delim = At(s, end);
    p = end < s.size() ? end + 1 : end;
    if (ok)
        n = v;
    return ok;
}

bool ReadInt(std::string_view s, std::size_t& p, int& n, char& delim)
{
    std::int64_t v = 0;
    if (!ReadNumberDelim(s, p, v, delim) || v > std::numeric_limits<std::int32_t>::max())
        return false;
    n = static_cast<int>(v);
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

// The start of the last word; end gets where the line is cut (before " -> target").
std::size_t LastWordOfLine(std::string_view line, std::size_t& end)
{
    std::string_view s = TrimRightWhite(line);
    const auto lastWord = [](std::string_view t) {
        const std::size_t b = t.rfind(' ');
        return b == npos ? std::size_t{0} : b + 1;
    };
    std::size_t w = lastWord(s);
    std::size_t b = w;
    while (b > 0 && s[b - 1] == ' ')
        --b;
    if (b >= 2 && s[b - 2] == '-' && s[b - 1] == '>') {
        std::size_t cut = b - 2;
        while (cut > 0 && s[cut - 1] == ' ')
            --cut;
        s = s.substr(0, cut);
        w = lastWord(s);
    }
    end = s.size();
    return w;
}

std::int64_t SizeFromUnixColumns(std::string_view line)
{
    const auto skipWord = [&](std::size_t p) {
        while (At(line, p) != '\0' && At(line, p) != ' ')
            ++p;
        return SkipBlanks(line, p);
    };
    std::size_t p = skipWord(0);
    if (IsDigit(At(line, p)))
        p = skipWord(p);
    p = skipWord(skipWord(p));
    std::size_t end = 0;
    std::int64_t n = 0;
    if (IsDigit(At(line, p)) && ReadDigits64(line, p, end, n))
        return n;
    return -1;
}

// The digits that end text (after its trailing blanks), or -1.
std::int64_t TrailingNumber(std::string_view text, std::size_t& digitsStart)
{
    std::size_t e = text.size();
    while (e > 0 && text[e - 1] == ' ')
        --e;
    std::size_t b = e;
    while (b > 0 && IsDigit(text[b - 1]))
        --b;
    digitsStart = b;
    std::size_t end = 0;
    std::int64_t n = 0;
    if (b == e || !ReadDigits64(text, b, end, n))
        return -1;
    return n;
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

// The name start of a Unix line (after the date); nameEnd gets where " ->" cuts it.
std::size_t FindUnixNameStart(std::string_view line, int& linkKind, bool fullTimes, std::size_t& nameEnd)
{
    linkKind = 0;
    line = TrimRightWhite(line);
    const std::string copy = UpperCopy(line, 255);
    const std::string_view cv = copy;
    constexpr std::string_view seps = "\t ,-";
    std::size_t best = npos;
    bool bestDayFirst = false;
    for (int i = 1; i <= 36; ++i) {
        std::size_t len = 0;
        for (std::size_t pos = FindMonth(cv, 1, i, len); pos != npos; pos = FindMonth(cv, pos + 1, i, len)) {
            std::size_t mlen = 0;
            if (IsOneOf(At(cv, pos + len), seps))
                mlen = len;
            else if (IsOneOf(At(cv, pos + len + 1), seps))
                mlen = len + 1;
            if (mlen == 0 || !IsOneOf(cv[pos - 1], seps))
                continue;
            const bool dayFirst = pos >= 2 && cv[pos - 2] == '.';
            std::size_t q = pos + mlen;
            for (int k = 0; k < 3 && IsOneOf(At(cv, q), seps); ++k)
                ++q;
            if (!IsDigit(At(cv, q)))
                continue;
            if (!dayFirst) {
                int day = 0;
                char delim = 0;
                if (!ReadInt(cv, q, day, delim))
                    continue;
                q = SkipBlanks(cv, q);
            }
            if (q < best) {
                best = q;
                bestDayFirst = dayFirst;
            }
        }
    }
    (void)bestDayFirst;
    std::size_t p = npos;
    std::size_t dummyEnd = 0;
    const std::size_t lastWord = LastWordOfLine(line, dummyEnd);
    if (best != npos) {
        p = best;
        int h = 0, m = 0;
        char d1 = 0, d2 = 0;
        if (!ReadInt(line, p, h, d1)) {
            p = lastWord;
        } else if (d1 == ':' || (d1 == '.' && IsDigit(At(line, p)))) {
            if (!ReadInt(line, p, m, d2))
                p = lastWord;
            else if (fullTimes)
                p = std::min(p + 8, line.size());
        } else {
            const std::size_t afterYear = p;
            p = SkipBlanks(line, p);
            bool timeFollows = false;
            if (line.size() > p && line.size() - p > 5) {
                std::size_t q = p;
                if (ReadInt(line, q, h, d1) && h <= 24 && (d1 == ':' || (d1 == '.' && IsDigit(At(line, q)))) &&
                    ReadInt(line, q, m, d2) && m <= 59 && (d2 == '\t' || d2 == ' ')) {
                    timeFollows = true;
                    p = q;
                    if ((line.substr(p).starts_with("am") || line.substr(p).starts_with("pm")) && At(line, p + 2) == ' ')
                        p += 2;
                }
            }
            if (!timeFollows)
                p = afterYear;
        }
    } else {
        p = lastWord;
    }
    p = SkipBlanks(line, p);
    nameEnd = line.size();
    const std::size_t arrow = line.find(" ->", p);
    if (arrow != npos) {
        std::string_view target = line.substr(arrow + 3);
        const std::size_t slash = target.rfind('/');
        if (slash != npos)
            target = target.substr(slash + 1);
        if (target.starts_with(".."))
            target.remove_prefix(2);
        linkKind = target.find('.') != npos ? 1 : 2;
        nameEnd = arrow;
    }
    return std::min(p, nameEnd);
}

bool ContainsDirMarker(std::string_view s) { return s.find("<DIR>") != npos || s.find("<dir>") != npos; }

}  // namespace

std::string_view ListingMonthName(int index, bool latin1)
{
    if (index < 1 || index > 36)
        return {};
    if (index == 15 && latin1)
        return kMarLatin1;
    return kMonths[index];
}

int ListingMonthAt(std::string_view text, std::size_t& len)
{
    for (int i = 1; i <= 36; ++i) {
        len = MonthLengthAt(text, 0, i);
        if (len != 0)
            return MonthOfIndex(i);
    }
    len = 0;
    return 0;
}

bool ReadListingNumber64(std::string_view text, std::size_t& pos, std::int64_t& n)
{
    char delim = 0;
    return ReadNumberDelim(text, pos, n, delim);
}

bool ReadListingNumber(std::string_view text, std::size_t& pos, std::int32_t& n)
{
    int v = 0;
    char delim = 0;
    if (!ReadInt(text, pos, v, delim))
        return false;
    n = v;
    return true;
}

bool ParseRwxPermissions(std::string_view text, std::uint16_t& mode)
{
    mode = 0;
    constexpr std::string_view pattern = "RWXRWXRWX";
    if (text.size() < pattern.size())
        return false;
    std::uint16_t bits = 0;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const char c = text[k];
        const char u = Up(c);
        const std::uint16_t bit = static_cast<std::uint16_t>(0x100u >> k);
        if (c == '-')
            continue;
        if (u == pattern[k]) {
            bits |= bit;
        } else if (pattern[k] == 'X' && IsOneOf(u, "LST")) {
            if (c == 's' || c == 't')
                bits |= bit;
        } else if (pattern[k] == 'X' || IsOneOf(u, "LST") || c == '\0') {
            return false;
        }
    }
    mode = bits;
    return true;
}

std::size_t FindPermissionField(std::string_view line, std::uint16_t& mode)
{
    mode = 0;
    line = CutAtNul(line);
    if (line.find_first_not_of(" -") == npos || line.size() < 10)
        return npos;
    const std::size_t last = std::min<std::size_t>(line.size() - 10, 10);
    for (std::size_t i = 0; i <= last; ++i) {
        if (!IsOneOf(Up(line[i]), "-DLFBCP|"))
            continue;
        std::uint16_t m = 0;
        if (ParseRwxPermissions(line.substr(i + 1), m) || IsBracketRights(line.substr(i + 1))) {
            mode = m;
            return i;
        }
    }
    return npos;
}

int InferListingYear(int month, int day, int year, int todayMonth, int todayDay)
{
    if (month > todayMonth + 1 || (month == todayMonth + 1 && day > 2) || (month == todayMonth && day > todayDay + 2))
        return year - 1;
    return year;
}

int InferListingYear(int month, int day)
{
    const Today t = CurrentDay();
    return InferListingYear(month, day, t.year, t.month, t.day);
}

void ParseMonthNameDate(std::string_view line, std::uint32_t& dateTime, std::int64_t& size)
{
    dateTime = ListingDateUnknown;
    size = -1;
    line = CutAtNul(line);
    const std::string copy = UpperCopy(line, 511);
    const std::string_view cv = copy;
    constexpr std::string_view sep3 = "\t ,-/";
    constexpr std::string_view sep4 = "\t ,-./";

    std::size_t monthPos = npos, monthLen = 0;
    int month = 0;
    for (int i = 1; i <= 36 && monthPos == npos; ++i) {
        std::size_t len = 0;
        for (std::size_t pos = FindMonth(cv, 0, i, len); pos != npos; pos = FindMonth(cv, pos + 1, i, len)) {
            std::size_t mlen = 0;
            if (IsOneOf(At(cv, pos + len), sep3))
                mlen = len;
            else if (IsOneOf(At(cv, pos + len + 1), sep4))
                mlen = len + 1;
            else if (pos == 0)
                mlen = len;
            if (mlen == 0 || (pos > 0 && !IsOneOf(cv[pos - 1], sep3)))
                continue;
            std::size_t q = pos + mlen;
            for (int k = 0; k < 3 && IsOneOf(At(cv, q), sep4); ++k)
                ++q;
            if (!IsDigit(At(cv, q)))
                continue;
            monthPos = pos;
            monthLen = mlen;
            month = MonthOfIndex(i);
            break;
        }
    }
    if (monthPos == npos) {
        size = SizeFromUnixColumns(line);
        return;
    }

    // Before the month: the size, and for "15. Jan" the day.
    std::string_view head = cv.substr(0, monthPos > 0 ? monthPos - 1 : 0);
    bool dayFirst = false;
    int day = 0;
    if (!head.empty() && head.back() == '.') {
        dayFirst = true;
        std::size_t ds = 0;
        const std::int64_t d = TrailingNumber(head.substr(0, head.size() - 1), ds);
        day = (d < 0 || d > 31) ? 0 : static_cast<int>(d);
        head = head.substr(0, ds);
    }
    std::size_t sizeStart = 0;
    size = TrailingNumber(head, sizeStart);
    if (size < 0)
        size = SizeFromUnixColumns(line);

    std::size_t q = monthPos + monthLen;
    if (IsOneOf(At(cv, q), sep4))
        ++q;
    q = SkipBlanks(cv, q);
    const std::size_t afterMonth = q;
    if (!dayFirst) {
        std::size_t end = 0;
        std::int64_t d = -1;
        if (!ReadDigits64(cv, q, end, d) || IsLetter(At(cv, end)))
            d = -1;
        q = end;
        while (IsOneOf(At(cv, q), sep4))
            ++q;
        if ((d < 0 || d > 31) && size >= 1 && size <= 31) {
            day = static_cast<int>(size);
            std::size_t ds = 0;
            size = TrailingNumber(head.substr(0, sizeStart), ds);
            if (size < 0)
                size = SizeFromUnixColumns(line);
            q = afterMonth;
        } else {
            day = (d < 0 || d > 31) ? 0 : static_cast<int>(d);
        }
    }
    const std::string_view rest = cv.substr(std::min(q, cv.size()));
    const std::size_t blank = rest.find(' ');
    if (day == 0 || rest.empty() || blank == npos)
        return;
    const std::string_view field = rest.substr(0, blank);

    int year = 0, hour = 0, minute = 0, second = 0;
    bool timeKnown = false;
    if (field.find(':') != npos) {
        timeKnown = true;
        std::size_t p = 0;
        char d = 0;
        if (!ReadInt(field, p, hour, d))
            hour = 0;
        if (!ReadInt(field, p, minute, d))
            minute = 0;
        if (At(field, 5) == ':') {
            if (!ReadInt(field, p, second, d))
                second = 0;
            const std::string yearText(rest.substr(blank + 1, 4));
            std::size_t yp = 0;
            if (!ReadInt(yearText, yp, year, d))
                year = 0;
        }
        if (year == 0)
            year = InferListingYear(month, day);
    } else {
        std::size_t p = 0;
        char d = 0;
        if (!ReadInt(field, p, year, d))
            year = 0;
        year = WrittenListingYear(year, LeadingDigits(field));
        p = SkipBlanks(rest, blank);
        char d1 = 0, d2 = 0;
        if (ReadInt(rest, p, hour, d1) && (d1 == ':' || (d1 == '.' && IsDigit(At(rest, p)))) &&
            ReadInt(rest, p, minute, d2)) {
            timeKnown = true;
            const std::string_view after = rest.substr(std::min(p, rest.size()));
            if (after.starts_with("PM ") && hour < 12)
                hour += 12;
            else if (after.starts_with("AM ") && hour == 12)
                hour = 0;
        }
    }
    dateTime = PackListingDate(year, month, day, hour, minute, second, timeKnown);
}

bool ParseNumericDate(std::string_view text, std::size_t& pos, std::uint32_t& dateTime)
{
    text = CutAtNul(text);
    std::size_t p = pos;
    int n1 = 0;
    char d = 0;
    const bool haveN1 = ReadInt(text, p, n1, d);
    int month = 0;
    for (int i = 1; i <= 36; ++i)
        if (!kMonths[i].empty() && kMonths[i].size() == 3 && text.substr(std::min(p, text.size())).starts_with(kMonths[i]))
            month = MonthOfIndex(i);
    int day = 0;
    if (month != 0) {
        p = std::min(p + 4, text.size());
        if (!haveN1) {
            if (!ReadInt(text, p, day, d))
                return false;
        } else {
            day = n1;
        }
    } else {
        int n2 = 0;
        if (!ReadInt(text, p, n2, d))
            return false;
        if (haveN1 && n1 <= 12) {
            month = n1;
            day = n2;
        } else {
            day = n1;
            month = n2;
        }
    }
    int year = 0;
    if (!ReadInt(text, p, year, d))
        return false;
    if (year < 80)
        year += 2000;
    else if (year < 200)
        year += 1900;
    p = SkipBlanks(text, p);
    int hour = 0, minute = 0, second = 0;
    if (!ReadInt(text, p, hour, d))
        return false;
    const char a = Up(At(text, p + 2)), m = Up(At(text, p + 3));
    const bool ampm = (a == 'A' || a == 'P') && m == 'M';
    if (hour > 24)
        return false;
    if (ampm) {
        if (a == 'P')
            hour += 12;
        if (hour == 12 || hour == 24)
            hour -= 12;
        if (!IsDigit(At(text, p)) || !IsDigit(At(text, p + 1)))
            return false;
        minute = (text[p] - '0') * 10 + (text[p + 1] - '0');
        p += 4;
    } else {
        if (!ReadInt(text, p, minute, d))
            return false;
        if (d == ':' && IsDigit(At(text, p)) && !ReadInt(text, p, second, d))
            return false;
    }
    const std::uint32_t packed = PackListingDate(year, month, day, hour, minute, second, true);
    if (packed == ListingDateUnknown)
        return false;
    dateTime = packed;
    pos = p;
    return true;
}

void ParseUnixLine(std::string_view line, bool fullTimes, ListingEntry& entry, std::size_t nameMax)
{
    entry.attr = 0;
    entry.mode = 0;
    line = CutAtNul(line);
    if (StartsWithNoCase(line, "total"))
        return;
    const std::size_t field = FindPermissionField(line, entry.mode);
    if (field == npos)
        return;
    int linkKind = 0;
    std::size_t nameEnd = 0;
    const std::size_t nameStart = FindUnixNameStart(line, linkKind, fullTimes, nameEnd);
    const std::string_view name = line.substr(nameStart, nameEnd - nameStart);
    char type = Up(line[field]);
    if (type == 'L') {
        entry.attr |= ListingAttrLink;
        if (name.find('.') == npos && linkKind != 1)
            type = 'D';
    }
    if (type == 'D') {
        if (!IsDotName(name))
            entry.attr |= ListingAttrDir;
    } else if (type != 'F' && type != '-' && ContainsDirMarker(line)) {
        entry.attr |= ListingAttrDir;
    }
    StoreName(entry, name, nameMax);
    ParseMonthNameDate(line.substr(0, nameStart), entry.dateTime, entry.size);
    if (entry.attr & (ListingAttrDir | ListingAttrLink))
        entry.size = 0;
}

void ParseVmsLine(std::string_view line, ListingEntry& entry, std::size_t nameMax)
{
    entry.attr = 0;
    line = CutAtNul(line);
    const std::size_t semi = line.find(';');
    if (At(line, 0) == ' ' || semi == npos)
        return;
    std::size_t end = semi + 1;
    while (IsDigit(At(line, end)))
        ++end;
    std::string_view name = line.substr(0, end);
    const std::size_t bracket = name.find(']');
    if (bracket != npos)
        name = name.substr(bracket + 1);
    const std::size_t dir = name.find(".DIR");
    if (dir != npos) {
        name = name.substr(0, dir);
        entry.attr = ListingAttrDir;
    }
    StoreName(entry, name, nameMax);
    std::size_t p = SkipBlanks(line, end);
    std::int64_t blocks = 0;
    char delim = 0;
    if (!ReadNumberDelim(line, p, blocks, delim))
        return;
    if (entry.attr & ListingAttrDir)
        entry.size = 0;
    else if (blocks <= std::numeric_limits<std::int64_t>::max() / 512)
        entry.size = blocks * 512;
    if (delim == '/') {
        std::int64_t used = 0;
        (void)ReadNumberDelim(line, p, used, delim);
    }
    p = SkipBlanks(line, p);
    (void)ParseNumericDate(line, p, entry.dateTime);
}

void ParseDosLine(std::string_view line, ListingEntry& entry, std::size_t nameMax)
{
    entry.attr = 0;
    line = CutAtNul(line);
    const bool hasDate = line.size() >= 32;
    const std::string_view head = line.substr(0, 30);
    std::size_t nameEnd = 0;
    const std::size_t nameStart = LastWordOfLine(head, nameEnd);
    const std::string_view name = head.substr(nameStart, nameEnd - nameStart);
    if (head.starts_with("<dir>") || head.starts_with("<DIR>")) {
        if (IsDotName(name))
            return;
        entry.attr = ListingAttrDir;
        StoreName(entry, name, nameMax);
    } else {
        StoreName(entry, name, nameMax);
        std::size_t p = 0;
        std::int64_t n = 0;
        char d = 0;
        entry.size = (ReadNumberDelim(head, p, n, d) && (d == ' ' || d == '\0')) ? n : -1;
    }
    if (!hasDate)
        return;
    const std::string date = UpperCopy(line.substr(31), 1023);
    const std::string_view dv = date;
    int month = 0;
    std::size_t monthPos = npos;
    for (int i = 1; i <= 36 && month == 0; ++i) {
        std::size_t len = 0;
        monthPos = FindMonth(dv, 0, i, len);
        if (monthPos != npos)
            month = MonthOfIndex(i);
    }
    if (month == 0)
        return;
    std::size_t p = SkipBlanks(dv, monthPos + 4);
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, n = 0;
    char d = 0;
    if (!ReadInt(dv, p, day, d))
        return;
    p = SkipBlanks(dv, p);
    if (!ReadInt(dv, p, n, d))
        return;
    p = SkipBlanks(dv, p);
    if (n >= 1980) {
        year = n;
        if (!ReadInt(dv, p, hour, d))
            return;
    } else {
        hour = n;
    }
    if (!ReadInt(dv, p, minute, d))
        return;
    if (d == ':' && !ReadInt(dv, p, second, d))
        return;
    if (year == 0) {
        p = SkipBlanks(dv, p);
        if (!ReadInt(dv, p, year, d))
            return;
        if (year < 100)
            year += year < 80 ? 2000 : 1900;
    }
    entry.dateTime = PackListingDate(year, month, day, hour, minute, second, true);
}

void ParseWindowsNtLine(std::string_view line, ListingEntry& entry, std::size_t nameMax)
{
    line = CutAtNul(line);
    std::uint16_t mode = 0;
    if (FindPermissionField(line, mode) != npos) {
        ParseUnixLine(line, false, entry, nameMax);
        return;
    }
    std::size_t p = 0;
    if (!ParseNumericDate(line, p, entry.dateTime))
        return;
    std::string_view rest = line.substr(std::min(p, line.size()));
    std::size_t marker = rest.find("<DIR>");
    if (marker == npos)
        marker = rest.find("<dir>");
    if (marker != npos) {
        entry.attr = ListingAttrDir;
        entry.size = 0;
        rest = rest.substr(marker + 5);
    } else {
        std::size_t q = SkipBlanks(rest, 0);
        std::int64_t n = 0;
        if (ReadListingNumber64(rest, q, n))
            entry.size = n;
        rest = rest.substr(std::min(q, rest.size()));
    }
    rest = rest.substr(std::min(SkipBlanks(rest, 0), rest.size()));
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
        rest.remove_suffix(1);
    StoreName(entry, rest, nameMax);
}

void ParseFirstWordLine(std::string_view line, ListingEntry& entry, std::size_t nameMax)
{
    line = CutAtNul(line);
    if (line.find("<DIR>") != npos)
        entry.attr = ListingAttrDir;
    const std::string_view word = line.substr(0, line.find(' '));
    if (!IsDotName(word))
        StoreName(entry, word, nameMax);
}

void ParseWholeLineName(std::string_view line, ListingEntry& entry, std::size_t nameMax)
{
    line = CutAtNul(line);
    if (line.empty())
        return;
    if (line.back() == '/' || line.back() == '\\') {
        line.remove_suffix(1);
        if (IsDotName(line))
            return;
        entry.attr = ListingAttrDir;
    }
    StoreName(entry, line, nameMax);
}

void ParseBs2000Line(std::string_view line, ListingEntry& entry, std::size_t nameMax)
{
    line = CutAtNul(line);
    std::uint16_t mode = 0;
    if (FindPermissionField(line, mode) != npos) {
        ParseUnixLine(line, false, entry, nameMax);
        return;
    }
    entry.attr = 0;
    entry.dateTime = ListingDateNotGiven;
    entry.name.clear();
    std::size_t p = SkipBlanks(line, 0);
    std::int64_t blocks = 0;
    if (!ReadListingNumber64(line, p, blocks) || blocks > std::numeric_limits<std::int64_t>::max() / 2048)
        return;
    entry.size = blocks * 2048;
    const std::size_t c1 = line.find(':', p);
    const std::size_t c2 = c1 == npos ? npos : line.find(':', c1 + 1);
    const std::size_t dot = c2 == npos ? npos : line.find('.', c2 + 1);
    if (dot == npos)
        return;
    StoreName(entry, line.substr(dot + 1), nameMax);
}

void ParseSectorListLine(std::string_view line, ListingEntry& entry, std::size_t nameMax)
{
    line = CutAtNul(line);
    if (line.find(' ') == npos)
        return;
    std::size_t nameEnd = 0;
    const std::size_t nameStart = LastWordOfLine(line, nameEnd);
    std::size_t bytesStart = 0;
    const std::int64_t bytes = TrailingNumber(line.substr(0, nameStart), bytesStart);
    std::size_t p = SkipBlanks(line, line.find(' '));
    int fields[4] = {};
    for (int& f : fields) {
        char d = 0;
        if (!ReadInt(line, p, f, d))
            return;
        p = SkipBlanks(line, p);
    }
    if (fields[0] > 99)
        return;
    const int year = fields[0] >= 80 ? 1900 + fields[0] : 2000 + fields[0];
    entry.dateTime = PackListingDate(year, fields[1], fields[2], fields[3] / 100, fields[3] % 100, 0, true);
    if (Up(At(line, p)) == 'D' && p < nameStart) {
        entry.attr = ListingAttrDir;
        entry.size = 0;
    } else {
        entry.size = bytes < 0 ? 0 : bytes;
    }
    StoreName(entry, line.substr(nameStart, nameEnd - nameStart), nameMax);
}

namespace {

bool IsPair(char a, char b) { return (IsDigit(a) || a == ' ') && (IsDigit(b) || b == ' ') && !(a == ' ' && b == ' '); }

int ShapeAt(std::string_view w, std::size_t p, char s)
{
    if (At(w, p) != ' ' || !IsPair(At(w, p + 1), At(w, p + 2)) || At(w, p + 3) != s ||
        !IsPair(At(w, p + 4), At(w, p + 5)))
        return 0;
    const char c6 = At(w, p + 6);
    if (c6 == ' ')
        return 1;
    if (c6 == s && IsPair(At(w, p + 7), At(w, p + 8)) &&
        (At(w, p + 9) == ' ' || (IsDigit(At(w, p + 9)) && At(w, p + 10) == ' ')))
        return 2;
    if (c6 == ':' && IsPair(At(w, p + 7), At(w, p + 8)) && (Up(At(w, p + 9)) == 'A' || Up(At(w, p + 9)) == 'P') &&
        Up(At(w, p + 10)) == 'M')
        return 3;
    if ((Up(c6) == 'A' || Up(c6) == 'P') && Up(At(w, p + 7)) == 'M')
        return 4;
    return 0;
}

void BlankOut(std::string& w, std::size_t from, std::size_t count)
{
    for (std::size_t i = from; i < w.size() && i < from + count; ++i)
        w[i] = ' ';
}

}  // namespace

bool AnalyseListingColumns(std::string_view line, ListingColumns& cols)
{
    cols = ListingColumns{};
    line = CutAtNul(line);
    if (line.empty())
        return false;
    std::size_t nameEnd = 0;
    const std::size_t nameStart = LastWordOfLine(line, nameEnd);
    cols.nameOffset = static_cast<std::ptrdiff_t>(nameStart);
    std::string w = "   " + UpperCopy(line.substr(0, nameStart), 1019) + " ";

    // Month-name dates.
    for (int i = 1; i <= 36 && cols.dateKind == 0; ++i) {
        std::size_t len = 0;
        for (std::size_t pos = FindMonth(w, 0, i, len); pos != npos; pos = FindMonth(w, pos + 1, i, len)) {
            if (!IsOneOf(At(w, pos + len), " -/"))
                continue;
            std::size_t q = pos + len + 1;
            q = SkipBlanks(w, q);
            if (!IsDigit(At(w, q)))
                continue;
            while (IsDigit(At(w, q)))
                ++q;
            q = SkipBlanks(w, q);
            while (IsDigit(At(w, q)) || At(w, q) == ':')
                ++q;
            cols.dateKind = 3;
            cols.dateOffset = static_cast<std::ptrdiff_t>(pos) - 3;
            BlankOut(w, pos, q - pos);
            break;
        }
    }
    // Numeric dates, then times of day, whose digits must not read as sizes.
    if (cols.dateKind == 0) {
        for (const char s : {'-', '.', '/'}) {
            for (std::size_t j = w.find(s, 3); j != npos && cols.dateKind == 0; j = w.find(s, j + 1)) {
                const int kind = ShapeAt(w, j - 3, s);
                if (kind == 0)
                    continue;
                cols.dateKind = kind;
                cols.dateOffset = static_cast<std::ptrdiff_t>(j) - 5;
                if (kind == 1)
                    BlankOut(w, j - 3, 7);
                else if (kind == 2)
                    BlankOut(w, j - 3, 11);
            }
            if (cols.dateKind != 0)
                break;
        }
        for (std::size_t j = w.find(':', 3); j != npos; j = w.find(':', j + 1)) {
            if (ShapeAt(w, j - 3, ':') != 0) {
                BlankOut(w, j - 3, 6);
                break;
            }
        }
    }
    // The size: the largest run of digits; years are not sizes.
    if (cols.dateKind != 0) {
        const int lastYear = CurrentDay().year + 1;
        std::int64_t best = -2;
        for (std::size_t i = 1; i < w.size(); ++i) {
            if (w[i - 1] != ' ' || !(IsDigit(w[i]) || w[i] == ',' || w[i] == '\''))
                continue;
            std::size_t e = i;
            std::int64_t v = 0;
            bool ok = false, overflow = false;
            while (IsDigit(At(w, e)) || At(w, e) == ',' || At(w, e) == '\'') {
                if (IsDigit(w[e])) {
                    ok = true;
                    if (v > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
                        overflow = true;
                    else
                        v = v * 10 + (w[e] - '0');
                }
                ++e;
            }
            if (At(w, e) != ' ' && At(w, e) != '\0') {
                i = e;
                continue;
            }
            if (!ok || overflow)
                v = -1;
            else if (v >= 1980 && v <= lastYear)
                v = 0;
            if (v > best) {
                best = v;
                cols.sizeStart = static_cast<std::ptrdiff_t>(i) - 3;
            }
            i = e;
        }
    }
    const std::size_t dir = w.find("DIR");
    if (dir != npos && !IsLetter(At(w, dir + 3)) && !(dir > 0 && IsLetter(w[dir - 1])))
        cols.isDir = true;
    return true;
}

FtpHostType AutoDetectListingLine(std::string_view line, FtpHostType type, ListingEntry& entry, std::size_t nameMax)
{
    line = CutAtNul(line);
    if (StartsWithNoCase(line, "total"))
        return type;
    if (type != FtpHostType::Os400) {
        std::uint16_t mode = 0;
        const std::size_t semi = line.find(';');
        std::size_t p = semi == npos ? 0 : semi + 1;
        std::int32_t version = 0;
        if (FindPermissionField(line, mode) != npos) {
            type = FtpHostType::Unix;
            ParseUnixLine(line, false, entry, nameMax);
        } else if (semi != npos && ReadListingNumber(line, p, version) && version > 0) {
            type = FtpHostType::Vms;
            ParseVmsLine(line, entry, nameMax);
        } else if (!line.empty()) {
            entry.size = -1;
            entry.dateTime = ListingDateUnknown;
            ParseDosLine(line.substr(0, 1023), entry, nameMax);
            if (entry.size == -1 || entry.dateTime == ListingDateUnknown)
                entry.name.clear();
            else
                type = FtpHostType::DosStyle;
        }
    }
    if (!entry.name.empty())
        return type;
    entry = ListingEntry{};
    ListingColumns cols;
    if (!AnalyseListingColumns(line.substr(0, 1023), cols))
        return type;
    StoreName(entry, line.substr(static_cast<std::size_t>(cols.nameOffset)), nameMax);
    if (cols.dateOffset >= 0) {
        const std::size_t at = std::min(static_cast<std::size_t>(cols.dateOffset), line.size());
        if (cols.dateKind == 3) {
            ParseMonthNameDate(line.substr(at), entry.dateTime, entry.size);
        } else {
            std::size_t p = at;
            (void)ParseNumericDate(line, p, entry.dateTime);
        }
    }
    if (entry.dateTime == ListingDateUnknown && !(type == FtpHostType::Os400 && line.find("*MEM") != npos))
        entry.name.clear();
    if (entry.size == -1) {
        std::string_view run = line.substr(std::min(static_cast<std::size_t>(cols.sizeStart), line.size()));
        run = run.substr(0, run.find(' '));
        std::int64_t v = 0;
        bool any = false;
        for (const char c : run) {
            if (!IsDigit(c))
                continue;
            any = true;
            if (v > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
                any = false;
                break;
            }
            v = v * 10 + (c - '0');
        }
        entry.size = any ? v : -1;
    }
    if (cols.isDir) {
        entry.attr = ListingAttrDir;
        if (entry.size == -1)
            entry.size = 0;
    }
    return type;
}

void ParseListingLine(std::string_view line, FtpHostType& hostType, ListingEntry& entry, std::size_t nameMax)
{
    entry = ListingEntry{};
    line = CutAtNul(line);
    std::uint16_t mode = 0;
    if (hostType == FtpHostType::DosStyle && FindPermissionField(line, mode) != npos)
        hostType = FtpHostType::Unix;
    switch (hostType) {
    case FtpHostType::Unix:
    case FtpHostType::UnixFullTimes:
        ParseUnixLine(line, hostType == FtpHostType::UnixFullTimes, entry, nameMax);
        break;
    case FtpHostType::Vms: ParseVmsLine(line, entry, nameMax); break;
    case FtpHostType::DosStyle: ParseDosLine(line, entry, nameMax); break;
    case FtpHostType::Qvt: ParseWholeLineName(line, entry, nameMax); break;
    case FtpHostType::Ncsa:
    case FtpHostType::Chameleon: ParseFirstWordLine(line, entry, nameMax); break;
    case FtpHostType::WindowsNt: ParseWindowsNtLine(line, entry, nameMax); break;
    case FtpHostType::Bs2000: ParseBs2000Line(line, entry, nameMax); break;
    case FtpHostType::SectorList: ParseSectorListLine(line, entry, nameMax); break;
    default: hostType = AutoDetectListingLine(line, hostType, entry, nameMax); break;
    }
    if (!entry.name.empty() && entry.name.back() == '/') {
        entry.name.pop_back();
        entry.attr |= ListingAttrDir;
    }
    // "." and ".." name the folder itself and its parent, never an entry.
    if (IsDotName(entry.name))
        entry.name.clear();
}

// ---- column templates of user-defined server types ----

namespace {

constexpr std::int64_t kTemplateClamp = 2147483647;

bool IsNumberLetter(char c) { return IsOneOf(c, "YMDhmsS"); }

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

struct TemplateState {
    std::string_view cur;
    std::size_t l = 0;
    std::size_t t = 0;
    int fields[6] = {};  // year, month, day, hour, minute, second
    bool timeKnown = true;
    bool pm = false;
    bool vms = false;
    bool onNextLine = false;
    int matched = 0;
    int mismatch = 0;
};

bool LineHas(const TemplateState& s) { return s.l < s.cur.size(); }

void TemplateNumberField(std::string_view tmpl, TemplateState& s, ListingEntry& e, bool& approx)
{
    const char letter = tmpl[s.t];
    const std::size_t startT = s.t;
    std::int64_t unit = 1;
    std::string collected;
    const auto take = [&](char c) {
        if (c == ' ' || c == '\'' || c == ',' || Up(c) == 'B')
            return;
        if (Up(c) == 'K')
            unit = 1024;
        else if (Up(c) == 'M')
            unit = 1048576;
        else
            collected.push_back(c);
    };
    while (At(tmpl, s.t) == letter && LineHas(s)) {
        take(s.cur[s.l]);
        ++s.t;
        ++s.l;
    }
    if (At(tmpl, s.t) == '*') {
        ++s.t;
        while (LineHas(s)) {
            const char c = s.cur[s.l];
            if (!(IsDigit(c) || (c == ' ' && collected.empty()) || ((Up(c) == 'K' || Up(c) == 'M') && unit == 1)))
                break;
            take(c);
            ++s.l;
        }
    }
    double factor = 1;
    if (letter == 'S' && At(tmpl, s.t) == '=') {
        ++s.t;
        const std::size_t f = s.t;
        while (IsOneOf(At(tmpl, s.t), ",.0123456789"))
            ++s.t;
        double v = 0;
        if (s.t > f && ConvertDecimal(tmpl.substr(f, s.t - f), v))
            factor = v;
    }
    double value = 0;
    if (collected.empty() || !ConvertDecimal(collected, value)) {
        if (s.t == startT)
            ++s.t;
        ++s.mismatch;
        return;
    }
    ++s.matched;
    const double scaled = value * static_cast<double>(unit) * factor;
    const double clamped = std::min(std::max(scaled, -static_cast<double>(kTemplateClamp)), static_cast<double>(kTemplateClamp));
    const int v = static_cast<int>(clamped);
    switch (letter) {
    case 'Y':
        s.fields[0] = collected.size() == 4 || v > 9999 || v < -9999 ? v : (v >= 80 ? v + 1900 : v + 2000);
        break;
    case 'M': s.fields[1] = v; break;
    case 'D': s.fields[2] = v; break;
    case 'h': s.fields[3] = v; break;
    case 'm': s.fields[4] = v; break;
    case 's': s.fields[5] = v; break;
    default:
        e.size = scaled >= 9.0e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(scaled);
        if (static_cast<double>(unit) * factor > 1)
            approx = true;
        break;
    }
}

void TemplateMonthField(std::string_view tmpl, TemplateState& s)
{
    const bool own = At(tmpl, s.t + 3) == '=';
    if (tmpl.substr(s.t, 3) != "TTT" || s.cur.size() - s.l < 3 || (own && tmpl.size() - s.t < 40)) {
        ++s.t;
        ++s.mismatch;
        return;
    }
    const std::string_view text = s.cur.substr(s.l, 3);
    int month = 0;
    if (own) {
        const std::string_view names = tmpl.substr(s.t + 4, 36);
        for (int i = 0; i < 12 && month == 0; ++i)
            if (StartsWithNoCase(text, names.substr(static_cast<std::size_t>(i) * 3, 3)))
                month = i + 1;
    }
    if (month == 0) {
        const std::string upper = UpperCopy(text, 3);
        for (int i = 1; i <= 36 && month == 0; ++i)
            if (MonthLengthAt(upper, 0, i) == 3)
                month = MonthOfIndex(i);
    }
    if (month != 0) {
        s.fields[1] = month;
        ++s.matched;
    } else {
        ++s.mismatch;
    }
    s.t += own ? 40 : 3;
    s.l += 3;
}

void TemplateTimeOrYearField(std::string_view tmpl, TemplateState& s)
{
    if (tmpl.substr(s.t, 5) != "UUUUU") {
        ++s.t;
        ++s.mismatch;
        return;
    }
    const std::string_view f = s.cur.substr(s.l, 5);
    std::size_t d = 0;
    while (IsDigit(At(f, d)))
        ++d;
    std::size_t sep = f.find(':');
    if (sep == npos && d > 0 && IsOneOf(At(f, d), "',-;\xB4"))
        sep = d;
    bool ok = true;
    if (sep != npos) {
        std::size_t p = 0, end = 0;
        std::int64_t h = 0, m = 0;
        const std::string_view before = f.substr(0, sep), after = f.substr(sep + 1);
        p = SkipBlanks(before, 0);
        if (!ReadDigits64(before, p, end, h) || h > 99)
            ok = false, h = 0;
        p = SkipBlanks(after, 0);
        if (!ReadDigits64(after, p, end, m) || m > 99)
            ok = false, m = 0;
        s.fields[3] = static_cast<int>(h);
        s.fields[4] = static_cast<int>(m);
        s.fields[0] = InferListingYear(s.fields[1], s.fields[2]);
    } else {
        std::size_t p = SkipBlanks(f, 0), end = 0;
        std::int64_t y = 0;
        if (!ReadDigits64(f, p, end, y))
            y = 0;
        s.fields[0] = WrittenListingYear(y, LeadingDigits(f));
        s.timeKnown = false;
    }
    s.t += 5;
    s.l = std::min(s.l + 5, s.cur.size());
    if (ok)
        ++s.matched;
    else
        ++s.mismatch;
}

void TemplatePermissionField(std::string_view tmpl, TemplateState& s, ListingEntry& e)
{
    if (s.cur[s.l] == 'd')
        e.attr |= ListingAttrDir;
    const std::string_view rights = s.cur.substr(s.l + 1);
    std::uint16_t mode = 0;
    const bool ok = ParseRwxPermissions(rights, mode) || IsBracketRights(rights);
    e.mode = mode;
    while (At(tmpl, s.t) == 'p') {
        ++s.t;
        if (LineHas(s))
            ++s.l;
    }
    if (ok)
        ++s.matched;
    else
        ++s.mismatch;
}

void TemplateNameField(std::string_view tmpl, TemplateState& s, ListingEntry& e, std::size_t nameMax)
{
    std::size_t took = 0;
    const auto append = [&](char c) {
        if (e.name.size() < nameMax)
            e.name.push_back(c);
        ++took;
    };
    while ((At(tmpl, s.t) == 'n' || At(tmpl, s.t) == 'v') && LineHas(s)) {
        if (tmpl[s.t] == 'v')
            s.vms = true;
        append(s.cur[s.l]);
        ++s.t;
        ++s.l;
    }
    if (At(tmpl, s.t) == '*') {
        ++s.t;
        const bool toEnd = s.t >= tmpl.size() || tmpl[s.t] == '\\';
        while (LineHas(s) && (toEnd || s.cur[s.l] != ' ')) {
            append(s.cur[s.l]);
            ++s.l;
        }
    }
    if (took == 0)
        s.mismatch = 10;
}

void TrimNameEnd(std::string& name)
{
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
}

}  // namespace

int ParseTemplateListing(std::string_view line, std::string_view nextLine, std::string_view tmpl,
                         ListingEntry& entry, bool& sizeIsApproximate, std::size_t nameMax)
{
    entry = ListingEntry{};
    entry.size = 0;
    entry.dateTime = 0;
    sizeIsApproximate = false;
    TemplateState s;
    s.cur = CutAtNul(line);
    nextLine = CutAtNul(nextLine);
    tmpl = CutAtNul(tmpl);
    while (s.t < tmpl.size() && (LineHas(s) || tmpl[s.t] == '\\')) {
        const char c = tmpl[s.t];
        if (c == 'n' || c == 'v') {
            TemplateNameField(tmpl, s, entry, nameMax);
        } else if (IsNumberLetter(c)) {
            TemplateNumberField(tmpl, s, entry, sizeIsApproximate);
        } else if (c == 'T') {
            TemplateMonthField(tmpl, s);
        } else if (c == 'U') {
            TemplateTimeOrYearField(tmpl, s);
        } else if (c == 'p') {
            TemplatePermissionField(tmpl, s, entry);
        } else if (c == 'H') {
            if (Up(s.cur[s.l]) == 'P')
                s.pm = true;
            ++s.t;
            ++s.l;
        } else if (c == 'd') {
            const bool given = At(tmpl, s.t + 1) == '=' && s.t + 2 < tmpl.size();
            const char ch = s.cur[s.l];
            if (given ? ch == tmpl[s.t + 2] : (ch == 'd' || ch == 'D'))
                entry.attr |= ListingAttrDir;
            s.t += given ? 3 : 1;
            ++s.l;
        } else if (c == 'x') {
            if (s.cur[s.l] != ' ' && s.cur[s.l] != '\t')
                s.mismatch = 10;
            ++s.t;
            ++s.l;
        } else if (c == '!') {
            while (LineHas(s) && s.cur[s.l] != ' ' && s.cur[s.l] != '\t')
                ++s.l;
            ++s.t;
        } else if (c == '$') {
            while (LineHas(s) && (s.cur[s.l] == ' ' || s.cur[s.l] == '\t'))
                ++s.l;
            ++s.t;
        } else if (c == '.') {
            TrimNameEnd(entry.name);
            if (entry.name.size() < nameMax)
                entry.name.push_back('.');
            ++s.t;
            ++s.l;
        } else if (c == '\\') {
            s.cur = s.onNextLine ? std::string_view{} : nextLine;
            s.onNextLine = true;
            s.l = 0;
            ++s.t;
            if (s.cur.empty())
                break;
        } else {
            ++s.t;
            ++s.l;
        }
    }

    if (s.matched <= 3) {
        for (const char f : std::string_view("YMDhmsUSp"))
            if (tmpl.find(f) != npos)
                --s.matched;
        if (s.matched < 0) {
            entry.name.clear();
            return 10;
        }
    }
    int& hour = s.fields[3];
    if (s.pm && hour >= 1 && hour <= 11)
        hour += 12;
    else if (!s.pm && hour == 24)
        hour = 0;
    const int year = s.fields[0], month = s.fields[1], day = s.fields[2];
    // A year before the first an entry can hold gives that first date (PackListingDate).
    if (day <= 31 && month <= 12 && year > 0 && s.fields[4] <= 59 && s.fields[5] <= 59 && hour <= 23 && year <= 2107) {
        const std::uint32_t packed = PackListingDate(year, month, day, hour, s.fields[4], s.fields[5], s.timeKnown);
        entry.dateTime = packed == ListingDateUnknown ? 0 : packed;
    }

    std::string& name = entry.name;
    TrimNameEnd(name);
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
        TrimNameEnd(name);
    }
    if (!name.empty() && name.back() == '/') {
        name.pop_back();
        entry.attr |= ListingAttrDir;
    }
    if (s.vms) {
        const std::size_t dot = name.rfind('.');
        if (dot != npos && StartsWithNoCase(std::string_view(name).substr(dot), ".DIR")) {
            entry.attr |= ListingAttrDir;
            name.erase(dot, 4);
        }
        const std::size_t semi = name.rfind(';');
        if (semi != npos && name.compare(semi, npos, ";1") == 0)
            name.erase(semi);
    } else {
        const std::size_t arrow = name.find(" -> ");
        if (arrow != npos) {
            entry.attr |= ListingAttrLink;
            std::string_view target = std::string_view(name).substr(arrow + 4);
            const std::size_t slash = target.rfind('/');
            if (slash != npos)
                target = target.substr(slash + 1);
            if (target.starts_with(".."))
                target.remove_prefix(2);
            if (target.find('.') == npos)
                entry.attr |= ListingAttrDir;
            name.erase(arrow);
        }
    }
    if (entry.attr & ListingAttrDir)
        entry.size = 0;
    if (name.empty())
        s.mismatch += 10;
    return s.mismatch;
}

int ParseWithTemplates(std::string_view line, std::string_view nextLine, const std::vector<std::string>& templates,
                       ListingEntry& entry, bool& sizeIsApproximate, bool& usesNextLine, std::size_t nameMax)
{
    entry = ListingEntry{};
    sizeIsApproximate = false;
    usesNextLine = false;
    int best = -1, bestCount = 0;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        ListingEntry e;
        bool approx = false;
        const int count = ParseTemplateListing(line, nextLine, templates[i], e, approx, nameMax);
        sizeIsApproximate = sizeIsApproximate || approx;
        if (best < 0 || count < bestCount) {
            best = static_cast<int>(i);
            bestCount = count;
            entry = std::move(e);
        }
        if (count == 0)
            break;
    }
    if (best < 0 || bestCount >= 3) {
        entry = ListingEntry{};
        return -1;
    }
    usesNextLine = templates[static_cast<std::size_t>(best)].find('\\') != std::string::npos;
    return best;
}

// ---- web-proxy listing lines ----

namespace {

std::size_t FindNoCase(std::string_view s, std::string_view what, std::size_t from = 0)
{
    if (what.empty() || s.size() < what.size())
        return npos;
    for (std::size_t i = from; i + what.size() <= s.size(); ++i)
        if (StartsWithNoCase(s.substr(i), what))
            return i;
    return npos;
}

// Dot leaders, "&nbsp;" and square brackets become blanks.
std::string CleanProxyText(std::string_view text)
{
    std::string out(text);
    std::size_t last = npos;
    for (std::size_t p = out.find(". ."); p != npos; p = out.find(". .", p + 1)) {
        out[p] = ' ';
        last = p;
    }
    if (last != npos)
        out[last + 2] = ' ';
    for (std::size_t p = FindNoCase(out, "&nbsp;"); p != npos; p = FindNoCase(out, "&nbsp;", p + 1))
        out.replace(p, 6, " ");
    for (char& c : out)
        if (c == '[' || c == ']')
            c = ' ';
    return out;
}

}  // namespace

bool ParseHtmlListing(std::string_view line, std::string_view currentPath, std::string& name, bool& isDir,
                      bool& isLink, std::string& rest)
{
    name.clear();
    rest.clear();
    isDir = false;
    isLink = false;
    line = CutAtNul(line);
    currentPath = CutAtNul(currentPath);
    std::size_t r0 = 0;
    while (At(line, r0) == '\r' || At(line, r0) == '\n')
        ++r0;
    const std::string_view r = line.substr(r0);

    const std::size_t alt = FindNoCase(r, "alt=\"");
    if (alt != npos) {
        const std::size_t end = r.find('"', alt + 5);
        const std::string_view icon = r.substr(alt + 5, end == npos ? npos : end - alt - 5);
        isDir = FindNoCase(icon, "dir") != npos;
        isLink = FindNoCase(icon, "link") != npos;
    }
    if (!isDir && FindNoCase(r, "<img") != npos) {
        const std::size_t src = FindNoCase(r, "src=\"");
        if (src != npos) {
            const std::size_t end = r.find('"', src + 5);
            std::string_view image = r.substr(src + 5, end == npos ? npos : end - src - 5);
            const std::size_t slash = image.rfind('/');
            if (slash != npos)
                image = image.substr(slash + 1);
            isDir = FindNoCase(image, "dir") != npos;
        }
    }
    std::size_t link = FindNoCase(r, "a href=\"");
    std::size_t hrefAt = link == npos ? npos : link + 2;
    if (link == npos && StartsWithNoCase(r, "href=\"")) {
        link = 0;
        hrefAt = 0;
    }
    if (link == npos)
        return false;
    std::size_t tag = link;
    while (tag > 0 && r[tag] != '<')
        --tag;
    const std::size_t targetStart = hrefAt + 6;
    const std::size_t quote = r.find('"', targetStart);
    if (quote == npos || StartsWithNoCase(r.substr(targetStart), "http://")) {
        rest = CleanProxyText(r);
        return true;
    }
    std::string_view target = r.substr(targetStart, quote - targetStart);
    std::string_view path = target;
    if (StartsWithNoCase(target, "ftp://")) {
        const std::size_t slash = target.find('/', 6);
        if (slash == npos || slash + 1 == target.size())
            return false;
        path = target.substr(slash);
    }
    if (!path.empty() && path[0] == '/' && currentPath.starts_with(path))
        return false;
    if (!target.empty() && target.back() == '/') {
        isDir = true;
        target.remove_suffix(1);
    }
    const std::size_t lastSlash = target.rfind('/');
    std::string decoded(target.substr(lastSlash == npos ? 0 : lastSlash + 1).substr(0, ListingNameMax));
    UrlDecode(decoded.data());
    decoded.resize(std::strlen(decoded.c_str()));
    name = decoded;

    std::size_t after = quote + 1;
    for (int k = 0; k < 2; ++k) {
        // Case ignored: proxies write the end tag in either case.
        const std::size_t m = FindNoCase(r, "</A>", after);
        if (m == npos)
            break;
        if (m > 0 && r[m - 1] == '/')
            isDir = true;
        after = m + 4;
    }
    while (At(r, after) == ' ' || At(r, after) == '\t')
        ++after;
    std::size_t cut = tag;
    if (At(r, cut) != '<') {
        cut = r.find('<');
        if (cut == npos || cut > after)
            cut = tag;
    }
    std::string joined(r.substr(0, cut));
    joined.push_back(' ');
    joined.append(r.substr(std::min(after, r.size())));
    rest = CleanProxyText(joined);
    return true;
}

void ParseDirectoryLinkListing(std::string_view line, std::int64_t& size, std::uint32_t& dateTime, std::uint8_t& attr,
                               std::uint16_t& mode)
{
    attr = 0;
    mode = 0;
    line = CutAtNul(line);
    ParseMonthNameDate(line, dateTime, size);
    std::string text(line);
    for (std::size_t p = 1; p < text.size(); ++p) {
        const char u = text[p];
        if ((u != 'K' && u != 'M') || !(p + 1 == text.size() || text[p + 1] == ' ' || text[p + 1] == 'B'))
            continue;
        std::size_t e = p;
        if (e > 0 && text[e - 1] == ' ')
            --e;
        std::size_t b = e;
        while (b > 0 && (IsDigit(text[b - 1]) || text[b - 1] == '.'))
            --b;
        double v = 0;
        if (b == e || !ConvertDecimal(std::string_view(text).substr(b, e - b), v))
            continue;
        text.erase(b, e - b);
        const double scaled = v * (u == 'K' ? 1024.0 : 1048576.0);
        size = static_cast<std::int64_t>(std::min(scaled, static_cast<double>(kTemplateClamp)));
        break;
    }
    const std::string upper = UpperCopy(text, text.size());
    if (upper.find("DIRECTORY") != npos)
        attr |= ListingAttrDir;
    if (upper.find("LINK") != npos)
        attr |= ListingAttrLink;
}
