// General helpers: plain functions on zero-terminated texts, paths and small numbers that every
// other unit calls. Nothing here allocates a result (but TokenList, the tokenizer's list form): a
// result is written into the caller's buffer or is a pointer into the caller's text.
//
// Sizes given to these functions ("size") are the most characters the result may hold; the buffer
// needs one byte more for the terminator. Work copies have fixed bounds: 259 characters for
// compares, 511 for mask and field lists, 1023 for environment expansion.
//
// Where marked DBCS-aware, a scan walks the text character by character (AnsiNext / AnsiPrev) when
// DbcsEnabled is set, so that a byte inside a multi-byte character is never taken for a separator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

// Set once by InitGeneralHelpers from GetSystemMetrics(SM_DBCSENABLED).
extern bool DbcsEnabled;

void InitGeneralHelpers();

// ---- scans and character edits ----

// First occurrence of ch (the character 0 finds the terminator); DBCS-aware.
LPSTR StrScanDbcs(LPCSTR text, char ch);
// Last occurrence of ch; an empty text gives nullptr; DBCS-aware.
LPSTR StrRScanDbcs(LPCSTR text, char ch);
// Just after the last occurrence of ch, or the text itself; with '\\' the name part of a path.
LPSTR AfterLastChar(LPCSTR text, char ch);
// Replaces every occurrence in place; true when something was replaced. DBCS-aware.
bool ReplaceChar(LPSTR text, char oldChar, char newChar);
void BackslashesToSlashes(LPSTR text);
// Removes trailing blanks (not tabs); DBCS-aware.
void TrimTrailingBlanks(LPSTR text);
// Only when the text starts with a double quote: that quote and the next one are removed.
void RemoveQuotes(LPSTR text);
// Removes the first "&" (a caption's accelerator mark).
void RemoveAmpersand(LPSTR text);
// Double quotes around the text, the result cut to size characters.
void QuoteText(LPSTR text, int size);
// Double quotes around a path in a 260-byte buffer, cut to 259 characters.
void QuotePath(LPSTR path);
// "[" + text + "]" when the text is shorter than min(size, 511), cut to that bound.
void AddBrackets(LPSTR text, int size);
// "A" to "Z" lowered; every other character unchanged.
char AsciiLowerChar(char ch);
// "a" to "z" raised; every other character unchanged.
char AsciiUpperChar(char ch);
// * / : < > ? and "|" become "_" in place; DBCS-aware ("\\" and double quotes stay).
void SanitizeFileName(LPSTR text);
// SanitizeFileName after the first two characters, only for paths longer than 2 (keeps "X:").
void SanitizeFilePath(LPSTR path);
// Copies source turning "\n" into CR LF, "\t" into TAB and "\\\\" into one backslash; any other
// backslash is copied as it is. dest needs strlen(source) + 1 bytes.
void ExpandEscapes(LPSTR dest, LPCSTR source);

// Tokenizer with one saved position: a non-null text restarts at its start; the delimiter found is
// overwritten with 0; consecutive delimiters give empty tokens; nullptr when no token is left.
LPSTR NextToken(LPSTR text, char delimiter);
LPSTR GetTokenPos();
void SetTokenPos(LPSTR position);
// Every token NextToken gives for a copy of text, in order, empty ones too (a text cut at its first
// zero byte); a tokenizing in progress goes on afterwards where it stood.
std::vector<std::string> TokenList(const std::string& text, char delimiter);

// ---- paths ----

bool IsUncPath(LPCSTR path);             // exactly two leading backslashes
bool IsTripleBackslashPath(LPCSTR path); // exactly three leading backslashes
bool IsUncServerPath(LPCSTR path);       // \\SERVER or \\SERVER\ only
bool IsRootPath(LPCSTR path);            // X:\ or \\SERVER\SHARE with at most a trailing "\"
bool IsAbsolutePath(LPCSTR path);        // a letter and ":", or a leading "\\"
bool IsConnectionPath(LPCSTR path);      // "0:" to "9:" (a connection slot)
bool IsConnectionDrive(LPCSTR path);
bool IsDotOrDotDot(LPCSTR name);
// A part of the path, between "\" or "/" separators, is "." or "..".
bool HasDotPart(const std::string& path);
bool IsRealSubdir(LPCSTR name, BYTE attributes);
// nul, prn, lpt<digit>, com<digit>, without case.
bool IsDosDeviceName(LPCSTR name);
// The text after the name part's last "." equals extension without case; an extension given with
// its leading "." is compared with the dot included. False for nullptr or a name without ".".
bool HasExtension(LPCSTR name, LPCSTR extension);
// X:\... cut after "X:\"; \\SERVER\SHARE\... cut after the "\" that ends the share.
void CutToRoot(LPSTR path);
// Appends "\" to a non-empty path not ending in one (DBCS-aware); the caller guarantees room.
void AddBackslash(LPSTR path);
// The same, appended only when the result stays within size characters.
void AddBackslashBounded(LPSTR path, int size);
void AddSlash(LPSTR text);
// "/" for a path holding a "/" (a remote path), else "\"; a triple-backslash path gets "\".
void AddPathSeparator(LPSTR path);
// Removes one trailing "\" (also from "X:\"), DBCS-aware.
void RemoveBackslash(LPSTR path);
void RemovePathSeparator(LPSTR path);
// For the first 1023 characters: every run of "\" and/or second becomes a single "\".
void NormalizeBackslashes(LPSTR text, char second);

// ---- compares (negative, 0 or positive; copies cut at 259 characters) ----

int CompareTextLower(LPCSTR a, LPCSTR b);
int CompareTextUpper(LPCSTR a, LPCSTR b);
// Fields separated by the character 31, compared field by field with CompareTextLower.
int CompareFieldsLower(LPCSTR a, LPCSTR b);
// Position of part in text without case (a pointer into text), or nullptr.
LPSTR StrPosNoCase(LPCSTR text, LPCSTR part);
int StrLCompNoCase(LPCSTR a, LPCSTR b, int n);

// ---- small numbers ----

std::int16_t IntMin(std::int16_t a, std::int16_t b);
std::int16_t IntMax(std::int16_t a, std::int16_t b);
int IntSign(long long v);
int BoolToInt(BYTE b);
// Clamped to +-2147483647 (not -2147483648).
LONG CompToLongint(std::int64_t v);
LONG RealToLongint(double v);
std::int64_t MakeComp64(DWORD low, DWORD high);
bool ULongGreater(DWORD a, DWORD b);
void SetFlagBits(DWORD& flags, DWORD mask, bool on);
bool TestFlagBits(DWORD flags, DWORD mask);
bool IsOdd64(std::int64_t v);
bool IsDigitChar(char ch);
bool IsHexDigit(char ch);
// An octal number field: blanks skipped, the digits 0 to 7 accumulate, the first other character
// ends it. Saturates instead of overflowing.
std::int64_t OctalStrToInt(LPCSTR text);
// 0.0 when the text is not a number.
double StrToRealSafe(LPCSTR text);
bool IsSingleByteSystem();

// ---- environment ----

// The value of the first entry of the DOS environment whose name equals name without case, or
// nullptr.
LPCSTR GetEnvironmentVar(LPCSTR name);
// Replaces %NAME% references in place, the result cut to size characters. An unknown or empty
// variable, or "%%", stops the expansion. Text that a value brought in is not expanded again, so
// a value that holds "%" references (or refers to itself) is inserted as it is.
void ExpandEnvironmentVars(LPSTR text, int size);
