// Numbered texts: every text the user sees has a number. LangStr gives the loaded language
// file's text for a number, else the built-in table's text, else (after a debug box) nothing.
//
// A language file is plain text: lines of a decimal number, "=" and the text, in ascending
// order of their numbers. It is read whole into memory (at most 65520 bytes) and searched in
// place; a quarter index keeps each search to about a quarter of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

// The largest part of a language file that is used.
constexpr std::uint32_t MaxLanguageFileSize = 65520;
// The number a quarter line gets when it holds no valid number.
constexpr int NoLanguageNumber = 32767;

struct LanguageFileState {
    std::string text;             // the file's first bytes (text.size() == size)
    std::uint32_t size = 0;       // 0 = no language file
    WORD loaded = 0;              // tested by the lookup; 0 = no language file
    WORD quarterOffset[3] = {0, 0, 0};
    std::int16_t quarterNumber[3] = {0, 0, 0};
    char languageCode[4] = {0, 0, 0, 0};
    bool rightToLeft = false;     // the file contains "righttoleft"
};

// The loaded language file (read-only for the rest of the program).
const LanguageFileState& LanguageFile();

// Reads [Configuration] LanguageIni and loads that file; no file (or one that cannot be opened)
// means the built-in texts are used.
void LoadLanguageFile();
void FreeLanguageFile();
// Loads the language file and chains FreeLanguageFile as an exit routine.
void InitLanguageUnit();
void BuildLanguageIndex();

// The language file's text of a number into buffer (room characters plus the terminator);
// false when no file is loaded or the number is absent.
bool LookupLanguageText(int number, char* buffer, int room);
bool FindLanguageText(int number, char* buffer, int room);
// The language file's text (at most 255 characters); empty when absent. No built-in fall-back.
std::string LookupLanguageString(int number);

// Decodes \n \r \t (either case), \\ and a backslash with three octal characters; any other
// backslash stays. The result is never longer than the source.
void DecodeTextEscapes(const char* source, char* destination);

// The text of a number (at most 255 characters). Each number's text has storage of its own that
// stays valid to the end of the program, so any number of look-ups can stand in one expression
// and none overwrites another. A language text whose format conversions differ from the built-in
// text's is not used; the built-in text stands in, so a language file cannot change what a
// format reads.
LPCSTR LangStr(WORD number);
// The parts of a text of several lines (header captions, menu items), split at its line feeds.
std::vector<std::string> SplitAtLf(const std::string& text);

// Whether two texts ask a formatter for the same arguments ("%%" asks none).
bool SameFormatConversions(const char* a, const char* b);

// The missing-number box ("Debug", exclamation icon), shown once per number. Tests and scripted
// runs replace it; an empty handler restores the box.
using MissingTextHandler = std::function<void(const std::string& message)>;
void SetMissingTextHandler(MissingTextHandler handler);
