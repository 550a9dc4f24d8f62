// The remaining general helpers: natural sort order, the replacement of the program's former
// name in texts, short paths for messages, Base64 and %XX decoding, the hexadecimal search-text
// parser, binary-content tests and small services.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win16/wintypes.h"

// ---- natural order ----

// Digit runs compare as numbers; blanks and tabs are skipped; texts equal that way are ordered by
// CompareTextLower. Both taken as at most 511 characters; with lower both are lowered first.
// Neither text is copied: characters are lowered one by one as the walk reaches them.
int NaturalCompare(LPCSTR a, LPCSTR b, bool lower);
int NaturalCompareNoCase(LPCSTR a, LPCSTR b);
// The same order for two texts given with their lengths (parts of longer names, as the file list
// compares them); with levels every "\" counts as the character 31, so that it sorts before every
// printable character.
int NaturalCompare(std::string_view a, std::string_view b, bool lower, bool levels);
// Compares the digit runs at a and b (leading zeros skipped): the shorter run is smaller, else the
// first differing digit decides. Both cursors end after their runs.
int CompareDigitRuns(LPCSTR& a, LPCSTR& b);

// ---- the program's name ----

// Replaces the program's former name by its current one in a text shown to the user, keeping an
// "&" accelerator on its letter; a text without the former name is left exactly as it was.
void ReplaceFormerName(LPSTR text, int size);
// Replaces the first occurrence of search (lower case) in work, found without case.
bool ReplaceTextOnce(std::string& work, LPCSTR search, LPCSTR replacement);

// ---- paths in messages ----

// Appends path to out, shortened for a message: whole up to 60 characters, else its head, "\...",
// and its last directory and name, else its first 60 characters and "..".
void ShortenPath(LPSTR out, LPCSTR path);
// wsprintf of a format with one text argument: the path shortened.
int FormatWithShortPath(LPSTR out, LPCSTR format, LPCSTR path);
// The first / last "\" or "/", or nullptr.
LPSTR FirstPathSeparator(LPCSTR path);
LPSTR LastPathSeparator(LPCSTR path);

// ---- paths as texts ----

// The path ending in "\": one is added unless it ends in one already (an empty path gives "\").
std::string PathWithBackslash(std::string path);
// The same for a path that is not empty; an empty one stays empty.
std::string NonEmptyPathWithBackslash(std::string path);

// ---- encodings ----

char Base64Char(int value);
// Four characters for up to three bytes, "=" for the missing ones.
void Base64EncodeGroup(const BYTE* bytes, int count, char out[4]);
std::string Base64Encode(const std::string& text);
// In place: "%%" becomes "%", "%" and two hexadecimal digits the byte they give, any other "%"
// stays; a decoded byte is not looked at again.
void UrlDecode(LPSTR text);
// Hexadecimal byte values, single digits as bytes, quoted parts ('...' or "...") as their
// characters. At most capacity bytes are written; true when at least one byte resulted and the
// digits came in pairs.
bool ParseHexSearchText(LPCSTR text, BYTE* bytes, std::size_t capacity, std::size_t& count);

// ---- binary content ----

// A byte below 7 is present; false for length 0.
bool HasBinaryBytes(const void* buffer, std::size_t length);
// The same test on the first byte of every character.
bool HasBinaryBytesDbcs(const void* text, std::size_t length);
bool IsBinaryData(const void* buffer, std::size_t length);
bool BuffersEqual(const void* a, const void* b, std::size_t length);

// ---- small services ----

// The cursor last set by SetMouseCursor, 0 for the standard arrow; other windows re-apply it
// while it is not 0.
extern HANDLE CurrentCursor;
// Shows a standard cursor (IDC_WAIT, IDC_ARROW ...) and remembers it.
void SetMouseCursor(WORD cursorId);
// "%ix%i (%ix%i)" of the screen size and the dialog base units: the settings section under which
// window positions are kept per screen. out: 64 bytes.
void GetScreenSizeSection(LPSTR out);

// An archive entry's name from the OEM character set to ANSI; a name from NTFS (ZIP host system
// 11) is copied unchanged on a DBCS-enabled system. dest needs 3 x strlen(source) + 1 bytes.
void ArchiveNameToAnsi(BYTE hostSystem, LPCSTR source, LPSTR dest);
// No program is treated as taking quoted long file names.
bool IsLongNameProgram(LPCSTR program);
// The index of the list box's item whose rectangle holds the client point (x in the low, y in
// the high 16 bits); -1 when none, or when the point's 32-bit value is negative.
int ListBoxItemFromPoint(HWND listBox, LPARAM point);
// The program file's folder, with its trailing "\", within size characters.
void GetProgramDir(LPSTR out, int size);
// Deletes a key of the registration database with all its subkeys (the database deletes only
// keys without subkeys); the key itself is deleted also when it cannot be opened. An empty
// subkey does nothing.
void DeleteRegKeyTree(DWORD root, LPCSTR subKey);

// Reverses itself: every character but LF becomes ((x - 32) XOR key) + 32. For the texts that
// the program's file formats keep in this form; it hides nothing from anyone who looks.
LPSTR ScrambleText(LPSTR text);
