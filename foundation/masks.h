// File masks: one syntax serves the whole program (a mask list):
//
//   include masks [ "|" exclude masks ]
//
// Masks are separated by ";" or blanks; a mask with blanks is written in double quotes; empty
// masks are ignored. A mask whose last character is "\" (or "\" and a closing double quote) is a
// directory mask and applies to directory names only. A list is taken as at most 511 characters.
//
// One mask is matched by MatchWildcard: "*" any run of characters, "?" one character, every other
// character itself, without case; a mask ending in ".*" also matches a name without a dot, and a
// mask ending in "." matches only names with as many dots as the mask has before that final dot.
#pragma once

#include "platform/win16/wintypes.h"

// FsApplyNameMask shows an all-capitals 8.3 source name in lower case after its first letter
// (README.TXT -> Readme.txt) while this is on; set from [Configuration] Small83Names.
extern bool Small83Names;

// Both taken as at most 259 characters.
bool MatchWildcard(LPCSTR mask, LPCSTR name);
// The next mask of a list: a non-null text starts at its beginning; the text is cut in place.
// Returns nullptr when the list has ended (position nullptr).
LPSTR NextMaskToken(LPSTR text, LPSTR& position);
// The mask's final "\" (also when a double quote follows it), or nullptr for a file mask.
LPSTR IsDirMask(LPCSTR mask);
// Number of "." in the text (DBCS-aware).
int CountDots(LPCSTR text);
// True when the include part's file masks take the name (no file mask there takes every name) and
// no file mask of the exclude part matches it; directory masks are not looked at.
bool MatchMaskList(LPCSTR maskList, LPCSTR fileName);
// The same with the directory masks only.
bool MatchDirMaskList(LPCSTR maskList, LPCSTR dirName);
// True when every directory component of a relative path (each part followed by "\") passes
// MatchDirMaskList; the file name at the end is not tested.
bool MatchPathDirMasks(LPCSTR maskList, LPCSTR relativePath);
// The DOS rename rule: the target name that mask gives for sourceName replaces the mask text
// (the buffer holds 260 bytes; the result is at most 259 characters).
void FsApplyNameMask(LPSTR mask, LPCSTR sourceName);
