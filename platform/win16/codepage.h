// KERNEL, USER and KEYBOARD character services: the ANSI code page is UTF-8 (a DBCS-enabled
// system whose "double-byte" characters are whole UTF-8 sequences), the OEM code page is CP437.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win16/wintypes.h"

constexpr int SM_DBCSENABLED = 42;

// GetSystemMetrics: only the metrics the program asks for without a window; SM_DBCSENABLED is
// nonzero because UTF-8 text must be stepped by character.
int GetSystemMetrics(int index);

// Character stepping over UTF-8 sequences.
LPSTR AnsiNext(LPCSTR current);
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);

// Case mapping (Unicode simple case mapping, in place).
LPSTR AnsiUpper(LPSTR text);
LPSTR AnsiLower(LPSTR text);
UINT AnsiUpperBuff(LPSTR text, UINT length);
UINT AnsiLowerBuff(LPSTR text, UINT length);
BOOL IsCharAlphaNumeric(char32_t ch);

// ANSI (UTF-8) <-> OEM (CP437). Going to OEM, a character CP437 cannot hold becomes "_".
void AnsiToOem(LPCSTR ansi, LPSTR oem);
void OemToAnsi(LPCSTR oem, LPSTR ansi);
void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length);
void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length);

// wvsprintf / wsprintf: Windows' formatter (%s %i %d %u %x %X %c %l, widths, '-' and '0').
// The output buffer holds at most 1024 bytes, as on Windows.
int wvsprintf(LPSTR out, LPCSTR format, va_list args);
int wsprintf(LPSTR out, LPCSTR format, ...);

namespace kvwin {

// The length of the longest start of text that fits in room bytes without ending inside a UTF-8
// character: every cut of a text to a buffer's room goes through it. A byte that starts no
// well-formed sequence counts as a character of its own, as AnsiNext steps over it.
std::size_t Utf8FittingLength(std::string_view text, std::size_t room);

// The start of text cut to at most room bytes at a whole character (Utf8FittingLength).
inline std::string CutUtf8(std::string_view text, std::size_t room)
{
    return std::string(text.substr(0, Utf8FittingLength(text, room)));
}

// The same for a zero-terminated text, read no further than its zero.
inline std::string CutUtf8(LPCSTR text, std::size_t room)
{
    std::size_t n = 0;
    while (n < room + 4 && text[n] != '\0')
        ++n;
    return CutUtf8(std::string_view(text, n), room);
}

// The text with its ASCII letters lowered / raised; every other byte (those of UTF-8 sequences
// among them) stays.
std::string LowerText(std::string text);
std::string UpperText(std::string text);
// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);
// The text with every letter raised by the Unicode case mapping (AnsiUpperBuff).
std::string AnsiUpperText(std::string text);
// The text holds an ASCII capital and no ASCII small letter.
bool AllUpper(std::string_view text);

}  // namespace kvwin
