// The text helpers every listing reader shares (the server-layout recognisers, the column
// templates and the web-proxy readers). Every scan goes through At(), which answers '\0' past the
// end, so a line of any shape is read as if it were zero-terminated and nothing is read beyond it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/listparse.h"

namespace listtext {

constexpr std::size_t npos = std::string_view::npos;

inline char At(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }
inline char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsOneOf(char c, std::string_view set) { return c != '\0' && set.find(c) != npos; }

// Month names: index 1-36 (English, German, French); entry 15 is "MÄR", also spelt in Latin-1.
inline constexpr std::array<std::string_view, 37> kListingMonths = {
    "",    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
    "",    "",    "M\xC3\x84R", "", "MAI", "", "", "", "", "OKT", "", "DEZ",
    "",    "FEV", "MRZ", "AVR", "", "JUI", "", "", "", "", "", ""};
inline constexpr std::string_view kListingMarLatin1 = "M\xC4R";

inline int MonthOfIndex(int i) { return ((i - 1) % 12) + 1; }

// A zero-terminated line ends at its first NUL.
std::string_view CutAtNul(std::string_view s);
// Upper case byte for byte, so that offsets stay those of the line: ASCII, Latin-1 letters, and
// the second byte of a UTF-8 Latin-1 letter (so "Mär" matches "MÄR" in either spelling).
std::string UpperCopy(std::string_view s, std::size_t max);
std::size_t SkipBlanks(std::string_view s, std::size_t p);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
// Length of month i at position p of text, 0 when it does not stand there.
std::size_t MonthLengthAt(std::string_view text, std::size_t p, int i);
// Next occurrence of month i at or after from; len gets its length.
std::size_t FindMonth(std::string_view text, std::size_t from, int i, std::size_t& len);
// Digits at p; digitsEnd gets where they stop. False without digits or on overflow.
bool ReadDigits64(std::string_view s, std::size_t p, std::size_t& digitsEnd, std::int64_t& n);
// The year a listing writes with this many digits: four digits are the year itself; one or two
// are windowed (80-99 the 1900s, 00-79 the 2000s); three count from 1900.
int WrittenListingYear(std::int64_t value, std::size_t digits);
// How many digits stand at the start of text, after leading blanks.
std::size_t LeadingDigits(std::string_view text);
// The packed value, or unknown when a field is out of range.
std::uint32_t PackListingDate(int year, int month, int day, int hour, int minute, int second, bool timeKnown);
// "[RWCEAFMS]"-style rights in brackets at the start of s (after blanks).
bool IsBracketRights(std::string_view s);
// Digits with at most one '.' or ',' (a decimal value); false for anything else.
bool ConvertDecimal(std::string_view text, double& value);

}  // namespace listtext
