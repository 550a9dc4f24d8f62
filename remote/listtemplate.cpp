// Listing lines of user-defined server types, read through column templates: each template letter
// stands for a field of the line (date parts, size, permissions, name), any other character must
// stand in the line as it is; the template that fits with the fewest mismatches wins.
#include "remote/listtemplate.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/general.h"
#include "remote/listtext.h"

using namespace listtext;

namespace {

// Numeric fields that one reader handles: here S is the size and lower-case m and s are minutes
// and seconds, so case matters. T, U, H and p have readers of their own.
bool IsNumberLetter(char c) { return IsOneOf(c, "YMDhmsS"); }

// The reading position and results shared by the field readers. l is the offset in cur, t the
// offset in the template, and each reader moves both past what it used. A field nobody read stays
// 0; a year of 0 later means that no date is packed.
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

// Reads one run of the same letter, a line column per letter, then an optional '*' and, for S, an
// optional "=factor". The caller has made sure that a line character is there. Without a usable
// number the field keeps its old value and one mismatch is counted, though the columns stay
// consumed.
void TemplateNumberField(std::string_view tmpl, TemplateState& s, ListingEntry& e, bool& approx)
{
    const char letter = tmpl[s.t];
    const std::size_t startT = s.t;
    std::int64_t unit = 1;
    std::string collected;
    // Blanks, apostrophes, commas and B are dropped, so "1,234" collects 1234. K and M set the
    // unit: "1.5K" under SSSS collects "1.5" and gives 1536. Other characters are collected too,
    // which makes the conversion below fail on stray text.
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
    // '*' lets the number run on past its letters. Blanks are passed over only before the first
    // digit, so the blank after a number ends it, and a K or M is taken only while no unit is set.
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
    // A factor turns counted blocks into bytes: "S*=512" on a line with 3 gives 1536. A factor
    // that doesn't convert leaves 1, but its characters are skipped in the template all the same.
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
    const int v = RealToLongint(scaled);
    switch (letter) {
    case 'Y':
        // Four characters are the year as written. Shorter ones are windowed: 99 gives 1999 and 7
        // gives 2007, while a three-digit 124 counts from 1900 and gives 2024.
        s.fields[0] = collected.size() == 4 || v > 9999 || v < -9999 ? v : (v >= 80 ? v + 1900 : v + 2000);
        break;
    case 'M': s.fields[1] = v; break;
    case 'D': s.fields[2] = v; break;
    case 'h': s.fields[3] = v; break;
    case 'm': s.fields[4] = v; break;
    case 's': s.fields[5] = v; break;
    default:
        // The limit is tested before the cast because converting a double beyond the 64-bit range
        // is undefined.
        e.size = scaled >= 9.0e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(scaled);
        // A scaled size was rounded by the server, so 12K shown as 12288 is marked approximate.
        if (static_cast<double>(unit) * factor > 1)
            approx = true;
        break;
    }
}

// Reads a three-letter month for "TTT", or for "TTT=" followed by twelve names of three characters
// each, 40 template characters in all. If the line or the template is too short, only one T is
// passed, so a full TTT adds three mismatches, enough for ParseWithTemplates to reject the
// template.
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
    // The built-in names are tried even when the template brings its own. Only names of three
    // bytes count, because the field is three columns wide; OKT stands at index 22, which
    // MonthOfIndex turns into 10.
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

// Reads the five columns that hold either a time or a year. " 9:30" gives hour 9 and minute 30
// with an inferred year; " 2023" gives the year and marks the time of day as unknown.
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
    // Separators other than ':' count only directly after digits at the very start, as in "12-30";
    // with a leading blank only ':' is recognised.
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
        // The year is inferred from month and day, so their letters must stand before U in the
        // template.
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
    // The line may end inside the five columns; the offset must not pass its end.
    s.l = std::min(s.l + 5, s.cur.size());
    if (ok)
        ++s.matched;
    else
        ++s.mismatch;
}

// The first column tells a directory by 'd'; the rights are parsed from the text after it, either
// rwx style or in brackets. The number of p letters decides only how many columns are skipped, not
// how much text the parser gets to see.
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

// Appends to the name, so several runs of n or v in one template build it piece by piece.
// Characters beyond nameMax are dropped but still consumed, which keeps the later columns aligned.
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
        // At the end of the template or before a line break the name takes the rest of the line,
        // blanks included. Anywhere else it stops at the first blank so that the following fields
        // can be read.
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
    // The field readers index the line without a check of their own and rely on this condition. A
    // line break is let through on a used-up line, since it supplies new text.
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
            // "d=X" marks a directory when the column holds X, so "d=<" fits a column where
            // "<DIR>" starts. A plain d accepts d or D.
            const bool given = At(tmpl, s.t + 1) == '=' && s.t + 2 < tmpl.size();
            const char ch = s.cur[s.l];
            if (given ? ch == tmpl[s.t + 2] : (ch == 'd' || ch == 'D'))
                entry.attr |= ListingAttrDir;
            s.t += given ? 3 : 1;
            ++s.l;
        } else if (c == 'x') {
            // A column that must be blank: 10 puts the template beyond the limit of
            // ParseWithTemplates at once.
            if (s.cur[s.l] != ' ' && s.cur[s.l] != '\t')
                s.mismatch = 10;
            ++s.t;
            ++s.l;
        } else if (c == '!') {
            // '!' skips a word and '$' a run of blanks, either of which may be empty; "!$" thus
            // passes a column of varying width.
            while (LineHas(s) && s.cur[s.l] != ' ' && s.cur[s.l] != '\t')
                ++s.l;
            ++s.t;
        } else if (c == '$') {
            while (LineHas(s) && (s.cur[s.l] == ' ' || s.cur[s.l] == '\t'))
                ++s.l;
            ++s.t;
        } else if (c == '.') {
            // Joins a name and extension held in separate columns: "README   TXT" under
            // "nnnnnnnn.nnn" becomes README.TXT. The line character at this place is skipped
            // whatever it is.
            TrimNameEnd(entry.name);
            if (entry.name.size() < nameMax)
                entry.name.push_back('.');
            ++s.t;
            ++s.l;
        } else if (c == '\\') {
            // Only one following line is available, so a second break finds empty text and ends
            // the reading.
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

    // A short line ends the loop without counting the fields it never reached. With few matches,
    // each kind of field letter in the template is therefore set against them: five kinds and two
    // matches give -3, and the template is rejected.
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
    // 1 to 11 PM become 13 to 23 and 12 PM stays 12; an hour written as 24 becomes 0 of the same
    // date.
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
    // A final dot remains when the extension columns were blank.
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
        // The directory suffix goes before the version: "SUB.DIR;1" becomes "SUB;1" and then
        // "SUB". Versions other than 1 stay in the name.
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
            // The line doesn't say what a link points to, so a last path part without a dot is
            // taken for a directory: "cur -> ../v2" is one, "a -> ../x.txt" is not. target is a
            // view into name, so name may be cut only after the test.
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
    // This comes after the name handling because a slash, a .DIR suffix or a link can still set
    // the directory bit.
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
        // Each template fills a fresh entry, so nothing read by a poorer fit leaks into the
        // winner.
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
    // Judged by the template's text alone, even if the reading ended before it reached the break.
    usesNextLine = templates[static_cast<std::size_t>(best)].find('\\') != std::string::npos;
    return best;
}
