// The multi-rename tool's name builder: from one file's path, its place in the list and its
// date-time, the file's new name. Pure computation, shared by the window's preview and the run.
//
// Three stages in this order: the rename mask (ApplyRenameMask), search and replace
// (ApplySearchReplace) and the case of the whole name (ApplyNameCase). Names are UTF-8: ranges,
// counters and case steps count characters and never split one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win16/wintypes.h"

// What the window keeps for the builder.
struct RenameSettings {
    std::string Mask = "[N].[E]";  // name mask, "." and the extension mask when there is one
    std::string SearchFor;          // "|"-separated patterns, upper-cased before use
    std::string ReplaceWith;        // "|"-separated replacements; empty for "<Clear>"
    std::string Directory;          // the listed files' folder with its separator; a leading
                                    // digit means a remote connection slot
    std::string CounterLetters;     // a letter counter's start (A-Z, a-z); empty: numeric
    std::int32_t CounterStart = 1;
    std::int32_t CounterStep = 1;
    std::int32_t CounterDigits = 0;  // minimum width; 0 before the width box was changed
    int CaseMode = 0;  // 0 unchanged, 1 lower, 2 upper, 3 first letter upper, 4 each word
};

// A letter after one of these starts a word for the word capitals.
inline constexpr std::string_view NameWordSeparators = " !#$%&()+,-.;=@[]^_{}~";

// The longest new name, in bytes, and the longest result of search and replace.
inline constexpr std::size_t kRenameNameRoom = 259;
inline constexpr std::size_t kRenameReplaceRoom = 257;

// The new name and the target path of entryName (as the list gives it, maybe with a folder part)
// at its list position. False when the mask is broken or the new name is not a name a folder can
// hold (empty, "." or "..", a separator, a character Windows forbids or a control character).
[[nodiscard]] bool BuildNewName(const RenameSettings& settings, std::string_view entryName,
                                int position, DWORD dosDateTime, std::string& newName,
                                std::string& target);

// The mask applied to one path; false when the mask is broken (out is then not to be shown).
[[nodiscard]] bool ApplyRenameMask(const RenameSettings& settings, std::string_view path,
                                   int position, DWORD dosDateTime, std::string& out);
// Every search pattern with its replacement, one after the other, over the whole name.
void ApplySearchReplace(const RenameSettings& settings, std::string& name);
// The case conversion of the whole text, mode 0-4; keepExtension leaves an extension in lower
// case under mode 4.
void ApplyNameCase(std::string& text, int mode, bool keepExtension);
// The value in decimal, right-aligned in width and padded with "0"; a minus sign counts towards
// the width.
std::string FormatCounter(std::int32_t value, int width);
// The letters as a base-26 number ("A" is zero) with amount added; a carry past the first letter
// puts a new first letter in front. An amount of zero or less leaves them.
std::string AdvanceLetters(std::string letters, std::int64_t amount);
// The characters a range as written in a mask ("2-4", "3,2", "-2-", "2--2", "5") selects from
// source; false when the range has no readable number.
[[nodiscard]] bool CopyCharRange(std::string_view source, std::string_view range,
                                 std::string& out);
// The length of the range text at the start of mask (what CopyCharRange reads).
std::size_t RangeTextLength(std::string_view mask);
// A final name that a folder can hold: not empty, not "." or "..", no separator, no character
// Windows forbids in names and no control character.
bool IsUsableNewName(std::string_view name);
