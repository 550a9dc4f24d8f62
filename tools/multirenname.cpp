/*
 * Turns an entry's path, its list position and its date into a new name and a full target path.
 * BuildNewName drives the work: the mask is expanded first, then search and replace runs on the
 * result, then the case mode, and the finished name is checked before the target is put together.
 * The mask walk passes its read position, bracket flag and case state by reference, so each token
 * continues where the last one stopped. Text is handled as whole UTF-8 characters, while the
 * length limits cut the written text. A false result means a broken mask or an unusable name.
 */
#include "tools/multirenname.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "platform/win16/codepage.h"

// ---- Constants -----------------------------------------------------------------------------

namespace {

// Written outside brackets, these make the mask broken (they cannot stand in a name).
constexpr std::string_view kMaskForbidden = "\"*/:<>?\\|";
// What a final name may not hold: the separators and the characters Windows refuses in names.
constexpr std::string_view kNameForbidden = "\"*/:<>?\\|";
// An open span runs to the end.
constexpr long kRangeEnd = 999;

// Set by the tokens U, L, F and n. The state outlives the closing bracket, so it also converts
// literal mask text until another token changes it.
enum class CaseState { Unchanged, Upper, Lower, WordCapitals };

// ---- UTF-8 characters ----------------------------------------------------------------------

// The bytes of the character at the start of text: a whole UTF-8 sequence, or one byte that
// starts none.
std::size_t CharLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    // Stray continuation bytes and invalid leads count as one byte. Non-empty text therefore gives
    // at least 1, which the loops that step by this length need in order to end.
    std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    // A sequence cut off at the end of the text is taken byte by byte.
    if (n > text.size())
        return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// The pieces are views into text, so the string behind them must outlive the result. Joined
// together they give the text back byte for byte.
std::vector<std::string_view> SplitChars(std::string_view text)
{
    std::vector<std::string_view> chars;
    while (!text.empty()) {
        const std::size_t n = CharLength(text);
        chars.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return chars;
}

std::string_view LastChar(std::string_view text)
{
    const std::vector<std::string_view> chars = SplitChars(text);
    return chars.empty() ? std::string_view{} : chars.back();
}

std::string Upper(std::string text)
{
    // AnsiUpper converts in place, so the text is taken by value and the caller's string stays as
    // it was.
    if (!text.empty())
        AnsiUpper(text.data());
    return text;
}

std::string Lower(std::string text)
{
    if (!text.empty())
        AnsiLower(text.data());
    return text;
}

// A multi-byte character is not looked up, since the separators are compared as single bytes.
bool IsWordSeparator(std::string_view ch)
{
    return ch.size() == 1 && NameWordSeparators.find(ch[0]) != std::string_view::npos;
}

// Appends what still fits of piece (whole characters only); returns what was written.
std::string AppendFitting(std::string& out, std::string_view piece, std::size_t room)
{
    // The comparison comes first because the unsigned subtraction would wrap to a huge room if out
    // were already longer.
    const std::size_t left = out.size() < room ? room - out.size() : 0;
    std::string written = kvwin::CutUtf8(piece, left);
    out += written;
    return written;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Digits at pos as a number (at most nine: more is unreadable); false without digits.
bool ReadNumber(std::string_view text, std::size_t& pos, long& value)
{
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        // Nine digits fit a 32-bit long. On a tenth digit the function fails with pos still inside
        // the run, so a caller that carries on must skip the remaining digits itself.
        if (pos - start >= 9)
            return false;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start;
}

// ---- The parts of a path -------------------------------------------------------------------

struct PathParts {
    std::string folder;      // without its trailing separator
    std::string name;        // without extension
    std::string extension;   // without its dot
    std::string parent;      // token P
    std::string grandparent; // token G
    bool remote = false;
};

// "C:\Music\Album\song.mp3" gives folder "C:\Music\Album", name "song", extension "mp3", parent
// "Album" and grandparent "Music". For "C:\song.mp3" the folder is "C:", which holds no separator,
// so parent and grandparent stay empty.
PathParts SplitRenamePath(std::string_view path)
{
    PathParts parts;
    // One slash anywhere makes the path remote, and backslashes then no longer separate folders.
    parts.remote = path.find('/') != std::string_view::npos;
    const char separator = parts.remote ? '/' : '\\';
    std::size_t cut = path.rfind(separator);
    // A drive-relative path such as "C:song.txt" has no backslash, so the colon marks the cut.
    if (!parts.remote && cut == std::string_view::npos)
        cut = path.rfind(':');
    std::string_view file = cut == std::string_view::npos ? path : path.substr(cut + 1);
    parts.folder = std::string(cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut));
    // Here the colon belongs to the folder, giving "C:" where the plain cut would leave "C".
    if (!parts.remote && cut != std::string_view::npos && path[cut] == ':')
        parts.folder = std::string(path.substr(0, cut + 1));
    // The last dot decides: "a.tar.gz" has the extension "gz", and ".profile" has an empty name
    // and the extension "profile".
    const std::size_t dot = file.rfind('.');
    parts.name = std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
    parts.extension = std::string(dot == std::string_view::npos ? std::string_view{} : file.substr(dot + 1));
    const std::size_t p = parts.folder.rfind(separator);
    if (p != std::string::npos) {
        parts.parent = parts.folder.substr(p + 1);
        const std::string up = parts.folder.substr(0, p);
        const std::size_t g = up.rfind(separator);
        if (g != std::string::npos)
            parts.grandparent = up.substr(g + 1);
    }
    return parts;
}

// ---- Date and time tokens ------------------------------------------------------------------

std::string TwoDigits(unsigned value)
{
    // Higher digits are dropped, so the result is two characters for any value.
    const char text[3] = {static_cast<char>('0' + value / 10 % 10),
                          static_cast<char>('0' + value % 10), 0};
    return text;
}

std::string DateTimeToken(char token, DWORD dt)
{
    // The DOS format packs the date into the high word and the time into the low one, with years
    // counted from 1980 and seconds stored halved. 0x58C56BB5 is 2024-06-05 13:29:42.
    const unsigned year = ((dt >> 25) & 0x7F) + 1980, month = (dt >> 21) & 0x0F,
                   day = (dt >> 16) & 0x1F, hour = (dt >> 11) & 0x1F, minute = (dt >> 5) & 0x3F,
                   second = (dt & 0x1F) * 2;
    switch (token) {
    case 'Y': return std::to_string(year);
    case 'y': return TwoDigits(year % 100);
    case 'M': return TwoDigits(month);
    case 'D': return TwoDigits(day);
    case 'h': return TwoDigits(hour);
    case 'm': return TwoDigits(minute);
    case 's': return TwoDigits(second);
    case 't': {
        // The same time reads 13.29.42 with the dots and 132942 without.
        const char* sep = FsWin32Available() ? "." : "";
        return TwoDigits(hour) + sep + TwoDigits(minute) + sep + TwoDigits(second);
    }
    default: {  // 'd'
        char text[32] = {};
        FormatDosDate(dt, text, true);
        std::string date = text;
        // A slash cannot stand in a name; IsUsableNewName would refuse the result.
        for (char& c : date)
            if (c == '/')
                c = '-';
        return date;
    }
    }
}

// ---- The counter ---------------------------------------------------------------------------

// An extended counter behind "C": start, step and width of its own. pos stands behind the "C".
std::string ExtendedCounter(std::string_view mask, std::size_t& pos, int position)
{
    // The parts come in a fixed order, each optional: letters or a signed start, then a signed
    // step, then a colon and the width. "10+5:3" at position 2 gives 10 + 2 * 5 = 20, written
    // "020"; "aa+2" at position 3 moves "aa" on by 6 to "ag".
    std::string letters;
    long start = 1;
    if (pos < mask.size() && IsAsciiLetter(mask[pos])) {
        while (pos < mask.size() && IsAsciiLetter(mask[pos]))
            letters += mask[pos++];
    } else if (pos < mask.size() && (mask[pos] == '-' || IsDigit(mask[pos]))) {
        // A minus directly behind the C belongs to the start, while a plus there is left for the
        // step and keeps the start at 1.
        const bool negative = mask[pos] == '-';
        if (negative)
            ++pos;
        long value = 0;
        if (ReadNumber(mask, pos, value))
            start = negative ? -value : value;
        // ReadNumber stops inside a run of ten or more digits. The rest is skipped so that it is
        // not taken for a range token, and the default start stays.
        while (pos < mask.size() && IsDigit(mask[pos]))  // an unreadable run
            ++pos;
    }
    long step = 1;
    if (pos < mask.size() && (mask[pos] == '+' || mask[pos] == '-')) {
        const bool negative = mask[pos++] == '-';
        long value = 0;
        if (ReadNumber(mask, pos, value))
            step = negative ? -value : value;
        while (pos < mask.size() && IsDigit(mask[pos]))
            ++pos;
    }
    long width = 1;
    if (pos < mask.size() && mask[pos] == ':') {
        ++pos;
        long value = 0;
        if (ReadNumber(mask, pos, value))
            width = value;
        while (pos < mask.size() && IsDigit(mask[pos]))
            ++pos;
    }
    // Letters ignore the width, and a negative step leaves them at their start because
    // AdvanceLetters moves forward only.
    if (!letters.empty())
        return AdvanceLetters(letters, static_cast<std::int64_t>(position) * step);
    return FormatCounter(static_cast<std::int32_t>(start + static_cast<long>(position) * step),
                         static_cast<int>(width));
}

// Letters win over the numeric start when both are set. Position 0 gives the start value itself.
std::string PlainCounter(const RenameSettings& settings, int position)
{
    if (!settings.CounterLetters.empty())
        return AdvanceLetters(settings.CounterLetters,
                              static_cast<std::int64_t>(position) * settings.CounterStep);
    // Counted in 64 bits: a huge step wraps like the 32-bit counter instead of overflowing.
    const std::int64_t value = std::int64_t{settings.CounterStart} +
                               std::int64_t{position} * settings.CounterStep;
    return FormatCounter(static_cast<std::int32_t>(value), settings.CounterDigits);
}

// ---- The mask's steps ----------------------------------------------------------------------

// Writes one step's text into out, converted by the case state.
void WriteStep(std::string& out, std::string_view text, CaseState state)
{
    std::string piece(text);
    switch (state) {
    case CaseState::Unchanged: break;
    case CaseState::Upper: piece = Upper(piece); break;
    case CaseState::Lower: piece = Lower(piece); break;
    case CaseState::WordCapitals: {
        // Mode 4 treats the piece as a text of its own and capitalizes its first character.
        // Whether that character really starts a word depends on what out already ends with, so it
        // is set again below: after a letter, "SONG" becomes "song".
        ApplyNameCase(piece, 4, false);
        const std::size_t n = CharLength(piece);
        if (n > 0) {
            const bool startsWord = out.empty() || IsWordSeparator(LastChar(out));
            const std::string first = piece.substr(0, n);
            piece = (startsWord ? Upper(first) : Lower(first)) + piece.substr(n);
        }
        break;
    }
    }
    // Text beyond the room is dropped without an error, so an overlong mask gives a cut name.
    AppendFitting(out, piece, kRenameNameRoom);
}

// A range behind N, E, P or G (or a bare one) at pos; false when it has no readable number.
bool WriteRange(std::string& out, std::string_view source, std::string_view mask,
                std::size_t& pos, CaseState state)
{
    // The length is measured on the mask alone, so that pos can move behind the whole range once
    // it has been copied. On failure pos stays put, and the mask counts as broken.
    const std::size_t length = RangeTextLength(mask.substr(pos));
    std::string piece;
    if (!CopyCharRange(source, mask.substr(pos, length), piece))
        return false;
    pos += length;
    WriteStep(out, piece, state);
    return true;
}

// One token inside brackets at pos (pos moves behind what it read); false when it is an error.
bool EvaluateToken(const RenameSettings& settings, const PathParts& parts, std::string_view path,
                   int position, DWORD dt, std::string_view mask, std::size_t& pos,
                   bool& inBrackets, CaseState& state, std::string& out)
{
    const char token = mask[pos++];
    // Looked up before the token is handled; just the name, extension, parent and grandparent
    // tokens use it, through the lambda below.
    const bool rangeFollows =
        pos < mask.size() && (IsDigit(mask[pos]) || mask[pos] == '-');
    auto part = [&](const std::string& text) {
        if (rangeFollows)
            return WriteRange(out, text, mask, pos, state);
        WriteStep(out, text, state);
        return true;
    };
    switch (token) {
    // Blanks and semicolons write nothing; they keep a token apart from the one before it.
    case ' ':
    case ';': return true;
    case 'N': return part(parts.name);
    case 'E': return part(parts.extension);
    case 'P': return part(parts.parent);
    case 'G': return part(parts.grandparent);
    case 'C': {
        // Letters behind C are read as a letter counter, so "[CN]" counts from "N". "[C;N]" gives
        // the plain counter followed by the name.
        const bool extended = pos < mask.size() &&
                              (mask[pos] == '+' || mask[pos] == '-' || mask[pos] == ':' ||
                               IsDigit(mask[pos]) || IsAsciiLetter(mask[pos]));
        // Both counters return finished text, which still passes through the case state like other
        // tokens.
        WriteStep(out, extended ? ExtendedCounter(mask, pos, position)
                                : PlainCounter(settings, position),
                  state);
        return true;
    }
    case 'Y': case 'y': case 'M': case 'D': case 'h': case 'm': case 's': case 'd': case 't':
        WriteStep(out, DateTimeToken(token, dt), state);
        return true;
    case 'U': state = CaseState::Upper; return true;
    case 'L': state = CaseState::Lower; return true;
    case 'F': state = CaseState::WordCapitals; return true;
    case 'n': state = CaseState::Unchanged; return true;
    // An opening bracket inside brackets is literal: "[[]" writes "[".
    case '[': WriteStep(out, "[", state); return true;
    case ']':
        // A doubled closing bracket writes one and stays inside, so "[]]]" writes "]" and then
        // closes.
        if (pos < mask.size() && mask[pos] == ']') {
            ++pos;
            WriteStep(out, "]", state);
        } else {
            inBrackets = false;
        }
        return true;
    default:
        if (IsDigit(token) || token == '-') {
            // The character just read is the range's own first digit or minus, so it is given
            // back. The range then counts over the full path of a local entry, but over the folder
            // alone for a remote one.
            --pos;
            const std::string whole = parts.remote ? parts.folder : std::string(path);
            return WriteRange(out, whole, mask, pos, state);
        }
        return false;
    }
}

// ---- Search and replace --------------------------------------------------------------------

using Chars = std::vector<std::string_view>;

// The end of the shortest match of pattern[pi..] at text[ti..]; -1 without one. Each (pi, ti)
// is worked out once (memo), so patterns with many stars take polynomial time.
long MatchEnd(const Chars& pattern, std::size_t pi, const Chars& upper, std::size_t ti,
              std::vector<long>& memo)
{
    // In memo, -2 means not worked out yet and -1 means no match. The reference stays valid
    // through the recursion because the vector is not resized.
    long& known = memo[pi * (upper.size() + 1) + ti];
    if (known != -2)
        return known;
    long end = -1;
    if (pi == pattern.size()) {
        end = static_cast<long>(ti);
    } else if (pattern[pi] == "*") {
        // A star at the end takes the rest of the text.
        if (pi + 1 == pattern.size()) {
            end = static_cast<long>(upper.size());
        } else {
            // Trying the nearest positions first makes the match the shortest: "A*C" on "ABCABC"
            // ends at 3, not at 6.
            for (std::size_t k = ti; k <= upper.size() && end < 0; ++k)
                end = MatchEnd(pattern, pi + 1, upper, k, memo);
        }
    } else if (ti < upper.size() && (pattern[pi] == "?" || pattern[pi] == upper[ti])) {
        end = MatchEnd(pattern, pi + 1, upper, ti + 1, memo);
    }
    known = end;
    return end;
}

// The replacement for a match starting at start, aligned with the text by position.
std::string ReplacementFor(const Chars& replacement, const Chars& text, std::size_t start)
{
    std::string written;
    bool wildcardsDone = false;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const std::string_view r = replacement[i];
        if (r != "?" && r != "*") {
            written += r;
            continue;
        }
        // Past the end of the text, or after a star has copied the rest, further wildcards write
        // nothing, while literal characters are still added.
        if (wildcardsDone || start + i >= text.size()) {
            wildcardsDone = true;
            continue;
        }
        if (r == "?") {
            written += text[start + i];
        } else {
            for (std::size_t k = start + i; k < text.size(); ++k)
                written += text[k];
            wildcardsDone = true;
        }
    }
    return written;
}

// The pattern must arrive in upper case, as ApplySearchReplace passes it. The name is compared in
// upper case but copied from its original characters, so unmatched text keeps its case.
std::string ReplaceOnePair(const std::string& name, const std::string& pattern,
                           const std::string& replacement)
{
    if (pattern.empty())
        return name;
    // Held in a variable because the views in upper point into it.
    const std::string upperName = Upper(name);
    const Chars text = SplitChars(name);
    Chars upper = SplitChars(upperName);
    // Both lists are read with the same index, so they must have the same number of characters.
    if (upper.size() != text.size())  // a case mapping that changed the character count
        upper = text;
    const Chars pat = SplitChars(pattern), rep = SplitChars(replacement);
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        long end = -1;
        // A question mark or an equal first character opens a match; other positions are passed
        // over without building a memo.
        if (pat[0] == "?" || pat[0] == upper[i]) {
            std::vector<long> memo((pat.size() + 1) * (upper.size() + 1), -2);
            end = MatchEnd(pat, 0, upper, i, memo);
        }
        // The match must take at least one character, or the loop would not move on. The search
        // resumes behind it, so inserted text is not searched again for this pair.
        if (end >= 0 && static_cast<std::size_t>(end) > i) {
            result += ReplacementFor(rep, text, i);
            i = static_cast<std::size_t>(end);
        } else {
            result += text[i];
            ++i;
        }
    }
    return result;
}

}  // namespace

// ---- Public functions ----------------------------------------------------------------------

std::string FormatCounter(std::int32_t value, int width)
{
    // The sign is split off so that zeros go between it and the digits. Negating in 64 bits also
    // covers the lowest 32-bit value, whose positive counterpart does not fit 32 bits.
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -static_cast<std::int64_t>(value)
                                                 : static_cast<std::int64_t>(value));
    // No name holds more than its room, so neither does the padding (a mask may ask for any width).
    const int room = std::min<int>(width, static_cast<int>(kRenameNameRoom)) - (negative ? 1 : 0);
    if (static_cast<int>(digits.size()) < room)
        digits.insert(0, static_cast<std::size_t>(room) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string AdvanceLetters(std::string letters, std::int64_t amount)
{
    // Zero or negative amounts return the letters unchanged. The arithmetic below expects ASCII
    // letters.
    if (amount <= 0 || letters.empty())
        return letters;
    const bool lowerFirst = letters[0] >= 'a' && letters[0] <= 'z';
    std::size_t i = letters.size();
    // Adds in base 26 from the right, with "a" as the digit 0. "az" plus 1 overflows its last
    // letter to "a" and carries 1 into the first, giving "ba".
    while (amount > 0) {
        if (i == 0) {
            // The new front letter is a zero digit that the carry then raises, so "z" plus 1 gives
            // "ba" rather than "aa". It takes the case of the first letter.
            letters.insert(0, 1, lowerFirst ? 'a' : 'A');
            i = 1;
        }
        --i;
        const char base = letters[i] >= 'a' && letters[i] <= 'z' ? 'a' : 'A';
        int digit = letters[i] - base + static_cast<int>(amount % 26);
        amount /= 26;
        if (digit >= 26) {
            digit -= 26;
            ++amount;
        }
        letters[i] = static_cast<char>(base + digit);
    }
    return letters;
}

std::size_t RangeTextLength(std::string_view mask)
{
    // Measures the longest text shaped like a range without checking its numbers, which
    // CopyCharRange does: "2-5N" gives 3. A lone minus also has a length, but is refused there.
    std::size_t pos = 0;
    if (pos < mask.size() && mask[pos] == '-')
        ++pos;
    while (pos < mask.size() && IsDigit(mask[pos]))
        ++pos;
    if (pos < mask.size() && (mask[pos] == '-' || mask[pos] == ',')) {
        ++pos;
        if (pos < mask.size() && mask[pos] == '-')
            ++pos;
        while (pos < mask.size() && IsDigit(mask[pos]))
            ++pos;
    }
    return pos;
}

// On "abcdef", "2" gives "b", "2-4" and "2,3" both give "bcd", and "2-" runs to the end. Positions
// count characters from 1, not bytes.
bool CopyCharRange(std::string_view source, std::string_view range, std::string& out)
{
    out.clear();
    std::size_t pos = 0;
    const bool fromEnd = pos < range.size() && range[pos] == '-';
    if (fromEnd)
        ++pos;
    long a = 0;
    if (!ReadNumber(range, pos, a))
        return false;
    enum { Single, Span, Count } kind = Single;
    if (pos < range.size() && range[pos] == '-')
        kind = Span;
    else if (pos < range.size() && range[pos] == ',')
        kind = Count;
    // Stays in force when no number follows the minus or comma, which leaves the range open.
    long b = kRangeEnd;
    bool bWritten = false, bFromEnd = false;
    if (kind != Single) {
        ++pos;
        if (pos < range.size() && range[pos] == '-') {
            bFromEnd = true;
            ++pos;
        }
        if (pos < range.size() && IsDigit(range[pos])) {
            if (!ReadNumber(range, pos, b))
                return false;
            bWritten = true;
        }
    }
    const Chars chars = SplitChars(source);
    const long length = static_cast<long>(chars.size());
    if (kind == Span && bFromEnd && bWritten)
        b = length - b + 1;
    if (fromEnd) {
        // Counted back from the end, 1 is the last character: "-3" on "abcdef" becomes 6 - 3 + 1 =
        // 4, the "d".
        a = length - a + 1;
        if (bWritten)
            b = length - b + 1;
    }
    // A start before the first character moves to it. This comes before b is worked out from a, so
    // "0,3" still gives three characters.
    if (a < 1)
        a = 1;
    if (kind == Single)
        b = a;
    else if (kind == Count)
        b = a + b - 1;
    // The end is capped by the source length, and a start beyond it gives an empty text that still
    // counts as success.
    for (long k = a; k <= b && k <= length; ++k)
        out += chars[static_cast<std::size_t>(k - 1)];
    return true;
}

bool ApplyRenameMask(const RenameSettings& settings, std::string_view path, int position,
                     DWORD dosDateTime, std::string& out)
{
    // With a counter starting at 1 and two digits, "[N]_[C].[E]" turns "D:\x\song.mp3" at position
    // 0 into "song_01.mp3". On failure out keeps what was written up to the broken place.
    out.clear();
    const PathParts parts = SplitRenamePath(path);
    const std::string_view mask = settings.Mask;
    bool inBrackets = false;
    CaseState state = CaseState::Unchanged;
    std::size_t pos = 0;
    while (pos < mask.size()) {
        if (inBrackets) {
            if (!EvaluateToken(settings, parts, path, position, dosDateTime, mask, pos,
                               inBrackets, state, out))
                return false;
            continue;
        }
        // Literal text is taken a whole character at a time, so the case conversion in WriteStep
        // does not see half a sequence.
        const std::size_t n = CharLength(mask.substr(pos));
        const std::string_view ch = mask.substr(pos, n);
        pos += n;
        if (ch == "[") {
            inBrackets = true;
            continue;
        }
        // Outside brackets a closing bracket has nothing to close and breaks the mask.
        if (ch == "]")
            return false;
        WriteStep(out, ch, state);
        if (ch.size() == 1 && kMaskForbidden.find(ch[0]) != std::string_view::npos)
            return false;
    }
    // For an entry without extension, "[N].[E]" leaves a dot at the end; one such dot is removed.
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    return true;
}

void ApplySearchReplace(const RenameSettings& settings, std::string& name)
{
    // The patterns are raised to upper case to suit ReplaceOnePair; the replacements keep their
    // case.
    const std::vector<std::string> patterns = TokenList(Upper(settings.SearchFor), '|');
    const std::vector<std::string> replacements = TokenList(settings.ReplaceWith, '|');
    // Pairs run in order, each on the result of the one before. A pattern without a partner
    // deletes its matches: "a|b" with "x" turns "bar" into "bxr" and then "xr".
    for (std::size_t k = 0; k < patterns.size(); ++k)
        name = ReplaceOnePair(name, patterns[k], k < replacements.size() ? replacements[k] : "");
    name = kvwin::CutUtf8(name, kRenameReplaceRoom);
}

void ApplyNameCase(std::string& text, int mode, bool keepExtension)
{
    // Mode 1 is lower case, 2 upper case, 3 a capital at the start and 4 a capital on each word;
    // other values leave the text alone. The keepExtension flag matters to mode 4 alone, so mode 2
    // raises the extension as well.
    if (mode < 1 || mode > 4)
        return;
    if (mode == 2) {
        text = Upper(text);
        return;
    }
    // Modes 3 and 4 start from lower case too, so capitals inside a word are lost.
    text = Lower(text);
    if (mode == 1)
        return;
    if (mode == 3) {
        const std::size_t n = CharLength(text);
        text = Upper(text.substr(0, n)) + text.substr(n);
        return;
    }
    std::size_t extensionStart = text.size();
    const std::size_t dot = text.rfind('.');
    // A dot in first place starts no extension, so the text behind it is treated as part of the
    // name.
    if (keepExtension && dot != std::string::npos && dot > 0)
        extensionStart = dot + 1;
    std::string result;
    bool startsWord = true;
    for (std::string_view ch : SplitChars(text)) {
        const bool inExtension = result.size() >= extensionStart;
        result += startsWord && !inExtension ? Upper(std::string(ch)) : std::string(ch);
        startsWord = IsWordSeparator(ch);
    }
    text = result;
}

bool IsUsableNewName(std::string_view name)
{
    // The two dot names stand for the folder itself and its parent.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
            kNameForbidden.find(c) != std::string_view::npos)
            return false;
    return true;
}

bool BuildNewName(const RenameSettings& settings, std::string_view entryName, int position,
                  DWORD dosDateTime, std::string& newName, std::string& target)
{
    // An entry name that is already full goes with an empty directory, and the path then supplies
    // the folder for both the mask and the target.
    const std::string path = EntryFullName(settings.Directory, std::string(entryName));
    if (!ApplyRenameMask(settings, path, position, dosDateTime, newName))
        return false;
    ApplySearchReplace(settings, newName);
    // The case mode comes after the replacements, so it also converts the text they inserted.
    ApplyNameCase(newName, settings.CaseMode, true);
    // On a false result newName holds the refused text, and target is left untouched.
    if (!IsUsableNewName(newName))
        return false;
    // The same slash test as in SplitRenamePath picks the separator. The folder part is copied
    // with its separator, so the entry stays in its own folder.
    const std::size_t cut = path.find('/') != std::string::npos ? path.rfind('/') : path.rfind('\\');
    target = (cut == std::string::npos ? std::string{} : path.substr(0, cut + 1)) + newName;
    return true;
}
