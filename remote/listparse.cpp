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
#include "remote/listtext.h"

namespace {

using namespace listtext;

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Trailing white space goes while the text is longer than two characters.
std::string_view TrimRightWhite(std::string_view s)
{
    while (s.size() > 2 && IsWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

void StoreName(ListingEntry& entry, std::string_view name, std::size_t nameMax)
{
    // Every recogniser stores its name through here, so none exceeds nameMax. An entry whose name
    // stays empty counts as no entry.
    entry.name.assign(name.substr(0, nameMax));
}

bool IsDotName(std::string_view n) { return n == "." || n == ".."; }

struct Today {
    int year, month, day;
};

Today CurrentDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    // The C library counts years from 1900 and months from 0.
    return {tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday};
}

// ReadListingNumber that also reports the delimiter it stepped over ('\0' at the end).
bool ReadNumberDelim(std::string_view s, std::size_t& p, std::int64_t& n, char& delim)
{
    std::size_t end = 0;
    std::int64_t v = 0;
    const bool ok = ReadDigits64(s, p, end, v);
    // Digits that run into a letter are no number, and p then stays where it was. Otherwise p
    // moves behind the delimiter: on "10:45" it ends at the 4 with ':' in delim. If ReadDigits64
    // reports failure, p has still moved but n keeps its value.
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
    // The limit keeps the conversion to int exact. A number above it fails after p has moved, so a
    // caller that wants to try something else must keep the old position.
    if (!ReadNumberDelim(s, p, v, delim) || v > std::numeric_limits<std::int32_t>::max())
        return false;
    n = static_cast<int>(v);
    return true;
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
    // For "lnk -> /a/b" the last word is the target. The arrow before it moves the cut back to the
    // end of "lnk", whose start is returned. A target containing blanks is not recognised this
    // way.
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
    // The columns are mode, an optional link count, owner, group and size. In "-rw-r--r-- 1 root
    // sys 512" the 1 is skipped as the link count, then two words, which leaves 512. Anything but
    // digits in that place gives -1.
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
    // The start is handed back so that the caller can cut this number off and look for the one
    // before it.
    digitsStart = b;
    std::size_t end = 0;
    std::int64_t n = 0;
    if (b == e || !ReadDigits64(text, b, end, n))
        return -1;
    return n;
}

// The name start of a Unix line (after the date); nameEnd gets where " ->" cuts it.
std::size_t FindUnixNameStart(std::string_view line, int& linkKind, bool fullTimes, std::size_t& nameEnd)
{
    // Finds the end of the date, since the name begins right after it and may contain blanks.
    // Where no usable date exists, the last word of the line is taken as the name.
    linkKind = 0;
    line = TrimRightWhite(line);
    // Positions found in the upper-case copy are used on the line itself, so both must stay
    // aligned. Month names beyond the first 255 characters are not seen.
    const std::string copy = UpperCopy(line, 255);
    const std::string_view cv = copy;
    constexpr std::string_view seps = "\t ,-";
    std::size_t best = npos;
    bool bestDayFirst = false;
    for (int i = 1; i <= 36; ++i) {
        std::size_t len = 0;
        // The search starts at 1 because the character before the month is read and has to be a
        // separator.
        for (std::size_t pos = FindMonth(cv, 1, i, len); pos != npos; pos = FindMonth(cv, pos + 1, i, len)) {
            std::size_t mlen = 0;
            if (IsOneOf(At(cv, pos + len), seps))
                mlen = len;
            else if (IsOneOf(At(cv, pos + len + 1), seps))
                mlen = len + 1;
            if (mlen == 0 || !IsOneOf(cv[pos - 1], seps))
                continue;
            // In "15. Jan 10:45" the day came first, so the number after the month is already the
            // time or the year and must not be skipped as a day.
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
            // The earliest date in the line wins. A month inside the file name comes later and so
            // cannot displace the real one.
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
        // What follows the day is either a time or a year, told apart by the delimiter behind the
        // number.
        if (!ReadInt(line, p, h, d1)) {
            p = lastWord;
        } else if (d1 == ':' || (d1 == '.' && IsDigit(At(line, p)))) {
            if (!ReadInt(line, p, m, d2))
                p = lastWord;
            else if (fullTimes)
                p = std::min(p + 8, line.size());
        } else {
            // A time may stand behind the year, but the name may also begin with digits. The
            // position is kept so that a failed attempt gives those digits back to the name.
            const std::size_t afterYear = p;
            p = SkipBlanks(line, p);
            bool timeFollows = false;
            if (line.size() > p && line.size() - p > 5) {
                std::size_t q = p;
                // It counts as a time only with an hour up to 24, minutes up to 59 and a blank or
                // tab behind it. A name such as "10.45.log" fails on the last condition and stays
                // whole.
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
        // Leading dots of a relative target must not pass for the dot of a file extension. A dot
        // elsewhere in the last part makes linkKind 1, taken as a file; otherwise it is 2.
        if (target.starts_with(".."))
            target.remove_prefix(2);
        linkKind = target.find('.') != npos ? 1 : 2;
        nameEnd = arrow;
    }
    // The start is held at or before the cut, because the caller subtracts the two to get the
    // length.
    return std::min(p, nameEnd);
}

bool ContainsDirMarker(std::string_view s) { return s.find("<DIR>") != npos || s.find("<dir>") != npos; }

}  // namespace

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
        // The first place is the highest of nine bits, so the result reads as the usual octal
        // mode: "rwxr-xr-x" gives 0755.
        const std::uint16_t bit = static_cast<std::uint16_t>(0x100u >> k);
        if (c == '-')
            continue;
        if (u == pattern[k]) {
            bits |= bit;
        } else if (pattern[k] == 'X' && IsOneOf(u, "LST")) {
            // Small s and t stand for a special bit together with the execute right; the capitals
            // stand for the special bit alone and leave the execute bit clear.
            if (c == 's' || c == 't')
                bits |= bit;
        } else if (pattern[k] == 'X' || IsOneOf(u, "LST") || c == '\0') {
            // An unknown character is refused in an execute place. In a read or write place L, S,
            // T and a zero are refused, while others merely leave the bit clear.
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
    // A ruler made of dashes would pass as a plain file without rights, so it is ruled out first.
    // Ten characters are the type letter and nine rights.
    if (line.find_first_not_of(" -") == npos || line.size() < 10)
        return npos;
    // The field may start at offset 10 at the latest, which leaves room for a short prefix but
    // keeps most of the line out of the search.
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
    // A listing without a year means the most recent such date, with two days of tolerance. On 10
    // March, 12 March is still this year and 13 March is last year. The first two days of the next
    // month also count as this year.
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
    // Both results start as unknown, so a caller can test them separately: a line may well give a
    // size but no date.
    dateTime = ListingDateUnknown;
    size = -1;
    line = CutAtNul(line);
    const std::string copy = UpperCopy(line, 511);
    const std::string_view cv = copy;
    constexpr std::string_view sep3 = "\t ,-/";
    constexpr std::string_view sep4 = "\t ,-./";

    std::size_t monthPos = npos, monthLen = 0;
    int month = 0;
    // Here the first month name in table order wins, not the earliest in the line. ParseUnixLine
    // therefore passes only the text before the name.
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
    // For "512 15. JAN 2001" the head is "512 15.": 15 becomes the day, and the head shrinks to
    // "512 " so that the size is read from what is left.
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
        // No day after the month, but a small number before it: that number was the day. In "512
        // 15 JAN 2001" the first reading gives size 15 and day 2001. Now the day becomes 15, the
        // size is read again as 512, and q goes back so that 2001 is read as the year.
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
    // The field has to be followed by a blank. Text cut off right behind the year or time
    // therefore leaves the date unknown.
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
        // A colon at offset 5 means "10:45:30", and then the four characters after the blank are
        // the year. Without a readable year it is inferred from today's date.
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
            // Twelve-hour times: 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. The text is
            // upper case here, so the capitals suffice.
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
    // Works on a copy of the position; pos and dateTime change only once the whole date and time
    // have been read.
    std::size_t p = pos;
    int n1 = 0;
    char d = 0;
    const bool haveN1 = ReadInt(text, p, n1, d);
    int month = 0;
    for (int i = 1; i <= 36; ++i)
        if (!kListingMonths[i].empty() && kListingMonths[i].size() == 3 && text.substr(std::min(p, text.size())).starts_with(kListingMonths[i]))
            month = MonthOfIndex(i);
    int day = 0;
    if (month != 0) {
        // Three letters and their separator are skipped. In "12-JAN-2001" the 12 is already the
        // day; in "JAN-12-2001" it is read next.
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
        // The month is taken to come first unless that is impossible: "03-25-01" is 25 March,
        // "25.03.01" as well, but "05.06.01" is read as 6 May.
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
    // 79 becomes 2079 and 80 becomes 1980. A count from 1900 fits in as well: 101 becomes 2001.
    // Four digits stay as they are.
    if (year < 80)
        year += 2000;
    else if (year < 200)
        year += 1900;
    p = SkipBlanks(text, p);
    int hour = 0, minute = 0, second = 0;
    if (!ReadInt(text, p, hour, d))
        return false;
    // p is behind the hour and its delimiter, so in "09:45PM" the two minute digits come first and
    // the letters stand at p + 2 and p + 3.
    const char a = Up(At(text, p + 2)), m = Up(At(text, p + 3));
    const bool ampm = (a == 'A' || a == 'P') && m == 'M';
    if (hour > 24)
        return false;
    if (ampm) {
        if (a == 'P')
            hour += 12;
        // 12 PM has become 24 and goes back to 12; 12 AM goes to 0.
        if (hour == 12 || hour == 24)
            hour -= 12;
        // The minutes are read digit by digit because ReadInt refuses digits that are followed by
        // a letter, as in "45PM".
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
    // The summary line and lines without a rights field leave the name empty, and so yield no
    // entry.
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
        // A link does not say what it points to. With no dot in its name and none in the target it
        // is taken for a folder and gets both marks.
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
    // Only the text before the name is searched, so digits or a month within the name cannot be
    // taken for the size or the date.
    ParseMonthNameDate(line.substr(0, nameStart), entry.dateTime, entry.size);
    if (entry.attr & (ListingAttrDir | ListingAttrLink))
        entry.size = 0;
}

void ParseVmsLine(std::string_view line, ListingEntry& entry, std::size_t nameMax)
{
    entry.attr = 0;
    line = CutAtNul(line);
    const std::size_t semi = line.find(';');
    // An entry starts in the first column and has a version after a semicolon. Headings and
    // indented continuation lines lack one or the other.
    if (At(line, 0) == ' ' || semi == npos)
        return;
    std::size_t end = semi + 1;
    while (IsDigit(At(line, end)))
        ++end;
    // The version stays part of a file's name: "A.TXT;3" is stored whole. For a folder everything
    // from ".DIR" on goes, so "SUB.DIR;1" becomes "SUB".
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
    // With a long name the server may put the rest on another line; the name is then stored
    // without a size or date.
    if (!ReadNumberDelim(line, p, blocks, delim))
        return;
    if (entry.attr & ListingAttrDir)
        entry.size = 0;
    else if (blocks <= std::numeric_limits<std::int64_t>::max() / 512)
        entry.size = blocks * 512;
    // "12/15" gives two sizes; the first has been used, and the second is read just to get past
    // it.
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
    // Fixed columns: size or "<DIR>" and the name lie in the first 30 characters, the date from
    // offset 31 on.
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
        // A line that does not start with a plain number gets size -1, which AutoDetectListingLine
        // takes as a sign that this is another layout.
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
    // Skips a three-letter month and the character after it.
    std::size_t p = SkipBlanks(dv, monthPos + 4);
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, n = 0;
    char d = 0;
    if (!ReadInt(dv, p, day, d))
        return;
    p = SkipBlanks(dv, p);
    if (!ReadInt(dv, p, n, d))
        return;
    p = SkipBlanks(dv, p);
    // Two orders occur: "JAN 15 2001 10:45" has the year before the time, "JAN 15 10:45:30 2001"
    // after it. A number from 1980 on cannot be an hour, so it decides.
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
    // Such servers can be set to send Unix lines, so a rights field is looked for before the date.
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
        // The size is the number after the date. If there is none, q stays put and that text
        // becomes part of the name.
        std::size_t q = SkipBlanks(rest, 0);
        std::int64_t n = 0;
        if (ReadListingNumber64(rest, q, n))
            entry.size = n;
        rest = rest.substr(std::min(q, rest.size()));
    }
    // Everything that remains is the name, blanks included; only the leading blanks and the line
    // end go.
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
        // For "./" and "../" nothing is stored, which leaves the entry without a name.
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
    // The size counts blocks of 2048 bytes, so a number too large for the product is refused along
    // with unreadable ones.
    if (!ReadListingNumber64(line, p, blocks) || blocks > std::numeric_limits<std::int64_t>::max() / 2048)
        return;
    entry.size = blocks * 2048;
    // The name follows the first dot behind a prefix between two colons: "12 :CAT:$USR.FILE.TXT"
    // gives "FILE.TXT" and 12 * 2048 = 24576 bytes.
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
    // The byte count is the number directly before the name, so it is found from the right,
    // however many columns come between.
    const std::int64_t bytes = TrailingNumber(line.substr(0, nameStart), bytesStart);
    // After the first word come year, month, day and a time without a colon: "99 3 15 1045" is 15
    // March 1999, 10:45, from 1045 / 100 and 1045 % 100. If one of the four is missing, the line
    // gives no entry.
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
    // The D must stand before the name; otherwise a file whose name begins with D would become a
    // folder.
    if (Up(At(line, p)) == 'D' && p < nameStart) {
        entry.attr = ListingAttrDir;
        entry.size = 0;
    } else {
        entry.size = bytes < 0 ? 0 : bytes;
    }
    StoreName(entry, line.substr(nameStart, nameEnd - nameStart), nameMax);
}

namespace {

// Two places holding a number of one or two digits, padded with a blank: " 5", "5 " and "15" fit,
// two blanks do not.
bool IsPair(char a, char b) { return (IsDigit(a) || a == ' ') && (IsDigit(b) || b == ' ') && !(a == ' ' && b == ' '); }

int ShapeAt(std::string_view w, std::size_t p, char s)
{
    // p is the blank before the pattern. The result is 1 for two pairs, 2 for three pairs, 3 for
    // three pairs with AM or PM, 4 for two pairs with AM or PM, and 0 for no match.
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
    // Overwriting instead of erasing keeps the offsets of everything behind it valid.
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
    // The three blanks in front let a pattern at the start of the line have its leading blank and
    // keep j - 3 from going below zero. Offsets into w are three too high for the line, which is
    // why 3 is subtracted when they are stored.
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
            // The day and the year or time go as well, so that the search for the size does not
            // meet their digits.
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
                // The date starts two places before its first separator, and the padding takes off
                // three more: in "01-15-01" the separator is at 5 in w, which gives offset 0.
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
        // Below the -1 of an unusable run, so that even such a run sets sizeStart if nothing
        // better follows.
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
                    // Checked before multiplying, so that v stays within 64 bits. Commas and
                    // apostrophes are passed over as thousands marks: "1,234" gives 1234.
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
    // DIR must be a word by itself: "<DIR>" counts, "DIRECTORY" does not.
    if (dir != npos && !IsLetter(At(w, dir + 3)) && !(dir > 0 && IsLetter(w[dir - 1])))
        cols.isDir = true;
    return true;
}

FtpHostType AutoDetectListingLine(std::string_view line, FtpHostType type, ListingEntry& entry, std::size_t nameMax)
{
    line = CutAtNul(line);
    if (StartsWithNoCase(line, "total"))
        return type;
    // The layouts are tried from the most distinctive to the least. The type returned lets the
    // caller use that recogniser directly for the next lines; for Os400 just the column analysis
    // below applies.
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
            // Both values are set to unknown first, because ParseDosLine finds a name in nearly
            // any text. Only if it fills in size and date is the layout accepted; otherwise the
            // name is dropped.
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
    // The failed attempts may have left a size, date or mark behind, so the column analysis starts
    // from an empty entry.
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
    // Without a date the last word might come from any message text, so it is no entry. Os400
    // lines with "*MEM" are let through.
    if (entry.dateTime == ListingDateUnknown && !(type == FtpHostType::Os400 && line.find("*MEM") != npos))
        entry.name.clear();
    if (entry.size == -1) {
        // A negative sizeStart becomes a huge value in the conversion, which the limit turns into
        // the end of the line. The run is then empty and the size remains -1.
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
    // hostType is both input and result: a caller that passes the same variable for the next line
    // keeps a layout once it is detected. No state is held here between lines.
    entry = ListingEntry{};
    line = CutAtNul(line);
    std::uint16_t mode = 0;
    // A rights field does not occur in the other layout, so a wrongly chosen type is corrected for
    // this line and those after it.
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
    // Some servers mark folders with a slash at the end of the name. It goes before the test for
    // "." and "..", so "../" is dropped too.
    if (!entry.name.empty() && entry.name.back() == '/') {
        entry.name.pop_back();
        entry.attr |= ListingAttrDir;
    }
    // "." and ".." name the folder itself and its parent, never an entry.
    if (IsDotName(entry.name))
        entry.name.clear();
}
